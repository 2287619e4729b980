// What a gaiji of an entry is written as: the replacement text of a loaded
// table or map, or the code itself as {h:XXXX} / {z:XXXX}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "yomido/yomido.h"

namespace yomido::exporter {

class GaijiNames {
 public:
  // Loads a gaiji map file (--gaiji-map). Throws std::runtime_error with the
  // reason when it cannot be used.
  void load_map(const std::string& path);

  // The text a gaiji node stands for, when a table or map gives one (it may
  // be empty: a map's "-" drops the character); nullopt when none does.
  std::optional<std::string> replacement(const Node& gaiji) const;
  // The replacement, or the code as {h:XXXX} / {z:XXXX}.
  std::string text(const Node& gaiji) const;
};

// {h:XXXX} or {z:XXXX}.
std::string gaiji_code_text(uint16_t code, bool full_width);

}  // namespace yomido::exporter
