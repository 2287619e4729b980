// What a gaiji of an entry is written as: the character or text that a
// loaded table or gaiji map gives it, or the code itself as {h:XXXX} /
// {z:XXXX}. The map itself is the library's: the book reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "yomido/yomido.h"

namespace yomido::exporter {

class GaijiNames {
 public:
  // The text a gaiji node stands for, when a table or map gives one (it may
  // be empty: a map's "-" drops the character); nullopt when none does.
  std::optional<std::string> replacement(const Node& gaiji) const;
  // The replacement, or the code as {h:XXXX} / {z:XXXX}.
  std::string text(const Node& gaiji) const;
  void append_text(std::string& out, const Node& gaiji) const;
};

// {h:XXXX} or {z:XXXX}.
std::string gaiji_code_text(uint16_t code, bool full_width);

}  // namespace yomido::exporter
