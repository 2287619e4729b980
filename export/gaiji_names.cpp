#include "export/gaiji_names.h"

#include <cstdio>
#include <stdexcept>

namespace yomido::exporter {

// The map format is read by the library's gaiji maps once they exist; until
// then a map given is refused rather than silently left unused.
void GaijiNames::load_map(const std::string& path) {
  throw std::runtime_error(path + ": gaiji maps are not supported by this build");
}

std::optional<std::string> GaijiNames::replacement(const Node& gaiji) const {
  if (!gaiji.text.empty()) return gaiji.text;
  return std::nullopt;
}

std::string GaijiNames::text(const Node& gaiji) const {
  return replacement(gaiji).value_or(gaiji_code_text(gaiji.code, gaiji.full_width));
}

std::string gaiji_code_text(uint16_t code, bool full_width) {
  char out[16];
  std::snprintf(out, sizeof out, "{%c:%04X}", full_width ? 'z' : 'h', code);
  return out;
}

}  // namespace yomido::exporter
