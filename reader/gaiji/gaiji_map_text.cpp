#include "reader/gaiji/gaiji_map_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/codeconv.h"

namespace yomido {
namespace {

// Which forms a text of the map has: the program's Shift-JIS, the console's
// own bytes (none on a Shift-JIS console), and whether the first reaches
// the console as the second.
class Writable {
 public:
  explicit Writable(const std::string& console)
      : console_(console), to_sjis_("CP932", "UTF-8"), to_console_(console.empty() ? "CP932" : console, "UTF-8"),
        sjis_to_console_(console.empty() ? "CP932" : console, "CP932") {}

  std::optional<std::string> sjis(const std::string& utf8) { return to_sjis_.convert(utf8); }
  std::optional<std::string> console(const std::string& utf8) {
    if (console_.empty()) return std::nullopt;
    return to_console_.convert(utf8);
  }
  // Whether Shift-JIS text reaches the console as those very characters
  // (CP932 sends some characters to others, such as U+2212 to U+FF0D).
  bool same_on_console(const std::string& sjis, const std::string& console_bytes) {
    if (console_.empty()) return true;
    std::optional<std::string> through = sjis_to_console_.convert(sjis);
    return through && *through == console_bytes;
  }

 private:
  std::string console_;
  ExactConverter to_sjis_, to_console_, sjis_to_console_;
};

// Whether the key conversion cannot take the characters as JIS X 0208 ones:
// Shift-JIS lacks them, or has them only in CP932's own rows (the NEC
// special characters of row 13, lead byte 0x87, and the IBM extensions
// from lead byte 0xED on).
bool beyond_jis(ExactConverter& to_sjis, std::string_view utf8) {
  std::optional<std::string> sjis = to_sjis.convert(utf8);
  if (!sjis) return true;
  if (sjis->size() != 2) return false;
  auto lead = static_cast<unsigned char>((*sjis)[0]);
  return lead == 0x87 || lead >= 0xED;
}

size_t character_length(std::string_view utf8) {
  auto lead = static_cast<unsigned char>(utf8[0]);
  size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, utf8.size());
}

}  // namespace

std::optional<std::string> with_gaiji_codes(const GaijiMap& map, std::string_view utf8) {
  ExactConverter to_sjis("CP932", "UTF-8");
  std::string out;
  bool replaced = false;
  while (!utf8.empty()) {
    std::optional<GaijiMap::Match> match = map.match_at(utf8);
    if (match && beyond_jis(to_sjis, utf8.substr(0, match->length))) {
      char code[8];
      std::snprintf(code, sizeof code, "[%04X]", match->code);
      out += code;
      utf8.remove_prefix(match->length);
      replaced = true;
      continue;
    }
    size_t n = character_length(utf8);
    out.append(utf8.substr(0, n));
    utf8.remove_prefix(n);
  }
  if (!replaced) return std::nullopt;
  return out;
}

GaijiMapText::GaijiMapText(const GaijiMap& map, const std::string& console_code) {
  Writable writable(console_code);
  const bool sjis_console = console_code.empty();
  map.for_each([&](GaijiWidth width, uint16_t code, const GaijiMapEntry& entry) {
    Text text;
    std::optional<std::string> replacement;
    if (!entry.replacement.empty()) replacement = writable.sjis(entry.replacement);
    bool placed = false;
    if (!entry.text.empty()) {
      std::optional<std::string> sjis = writable.sjis(entry.text);
      std::optional<std::string> console = writable.console(entry.text);
      if (sjis && (sjis_console || (console && writable.same_on_console(*sjis, *console)))) {
        text.sjis = sjis;
        placed = true;
      } else if (console) {
        text.console = *console;
        text.sjis = replacement;
        placed = true;
      }
    }
    if (!placed) {
      if (replacement) text.sjis = replacement;
      else if (entry.text.empty()) text.sjis = std::string();
      else return;  // the bracketed code stays
    }
    texts_.emplace(key_of(width, code), std::move(text));
  });
}

bool GaijiMapText::append(GaijiWidth width, uint16_t code, PrivateCharacters& characters, std::string& out) const {
  auto found = texts_.find(key_of(width, code));
  if (found == texts_.end()) return false;
  const Text& text = found->second;
  if (!text.console.empty()) {
    if (std::optional<uint16_t> placeholder = characters.placeholder(text.console)) {
      out += static_cast<char>(*placeholder >> 8);
      out += static_cast<char>(*placeholder & 0xFF);
      return true;
    }
  }
  if (!text.sjis) return false;
  out += *text.sjis;
  return true;
}

}  // namespace yomido
