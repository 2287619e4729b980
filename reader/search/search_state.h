// State of the keyword search kept across commands.
#pragma once

#include <optional>
#include <string>

namespace yomido {

struct SearchState {
  // The keys of the last keyword search; unset before the first.
  std::optional<std::string> search_key;
  std::optional<std::string> normal_key;
};

}  // namespace yomido
