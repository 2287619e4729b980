/*
 * Chooses what a gaiji node is written as: its own text when it is mapped or has any, else its
 * code, such as {h:A121}. replacement leaves the second case to its caller; text and append_text
 * fill it in.
 */
#include "export/gaiji_names.h"

#include <cstdio>

namespace yomido::exporter {

std::optional<std::string> GaijiNames::replacement(const Node& gaiji) const {
  // A map's "-" maps to nothing: mapped, with no text.
  if (gaiji.mapped || !gaiji.text.empty()) return gaiji.text;
  return std::nullopt;
}

std::string GaijiNames::text(const Node& gaiji) const {
  return replacement(gaiji).value_or(gaiji_code_text(gaiji.code, gaiji.full_width));
}

void GaijiNames::append_text(std::string& out, const Node& gaiji) const {
  if (gaiji.mapped || !gaiji.text.empty()) out += gaiji.text;
  else out += gaiji_code_text(gaiji.code, gaiji.full_width);
}

std::string gaiji_code_text(uint16_t code, bool full_width) {
  // The longest result, such as {z:FFFF}, takes 8 characters and the terminating null.
  char out[16];
  std::snprintf(out, sizeof out, "{%c:%04X}", full_width ? 'z' : 'h', code);
  return out;
}

}  // namespace yomido::exporter
