/*
 * Turns the bytes of a gaiji map into two hash tables, one from code to entry and one from
 * characters back to code, and answers lookups in both directions. load_gaiji_map reads the file
 * up to a size cap and hands the bytes to GaijiMap::parse, which settles the encoding once for the
 * whole file, cuts it into lines and passes them to add_line as UTF-8. add_line makes its checks
 * before it touches the tables, so a refused line leaves nothing behind. Both tables share one
 * key, the width in bit 16 above the 16-bit code, and longest_text_ limits how far match_at has to
 * look.
 */
#include "reader/gaiji/gaiji_map.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/codeconv.h"
#include "platform/files.h"

namespace yomido {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The text before the next blank, taken off the front of s.
std::string_view take_field(std::string_view& s) {
  size_t end = 0;
  while (end < s.size() && !is_blank(s[end])) ++end;
  std::string_view field = s.substr(0, end);
  // The blanks after the field go too, so what is left starts with the next field or is empty.
  s.remove_prefix(end);
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return field;
}

// A comment starts with "#" at the start of the line or after a blank, so
// that a replacement such as "C#" keeps its sign.
std::string_view without_comment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // In "C# # note" the first sign follows a C and stays; the second follows a blank and cuts the
    // line there.
    if (line[i] == '#' && (i == 0 || is_blank(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<uint32_t> parse_hex(std::string_view digits, size_t max_digits) {
  // The cap on digits also keeps value from overflowing: callers allow 4 or 6, and 8 would still
  // fit in 32 bits.
  if (digits.empty() || digits.size() > max_digits) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value;
}

// Takes a code point that parse_value has already checked, as nothing here refuses surrogates or
// values above 0x10FFFF. U+00E0 takes the second branch and gives the bytes C3 A0.
void append_utf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Control characters would reach the console as such (escape sequences
// among them); a map may not write them.
bool is_control(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// "u00E0" or "u0061,u0301" as UTF-8; nullopt when it is not such a value.
std::optional<std::string> parse_value(std::string_view field) {
  std::string text;
  size_t count = 0;
  for (;;) {
    size_t comma = field.find(',');
    std::string_view part = field.substr(0, comma);
    // An empty part fails here, so a leading, doubled or trailing comma makes the whole value bad.
    if (part.size() < 2 || (part[0] != 'u' && part[0] != 'U')) return std::nullopt;
    std::optional<uint32_t> cp = parse_hex(part.substr(1), 6);
    if (!cp || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF) || is_control(*cp)) return std::nullopt;
    if (++count > GaijiMap::MAX_VALUE_CHARACTERS) return std::nullopt;
    append_utf8(*cp, text);
    if (comma == std::string_view::npos) return text;
    field.remove_prefix(comma + 1);
  }
}

// Trusts the lead byte and checks nothing after it. A stray continuation byte counts as 1, so a
// caller stepping through text moves on in any case.
size_t utf8_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp;
    // C0 and C1 could only begin overlong forms, and F5 upwards only values beyond 0x10FFFF, so
    // they are no lead bytes here.
    if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1Fu;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0Fu;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07u;
    else return false;
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3Fu);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, an overlong form, and ED
    // A0 80 to the surrogate 0xD800.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n;
  }
  return true;
}

std::optional<std::string> GaijiMap::add_line(std::string_view line) {
  line = trimmed(without_comment(line));
  if (line.empty()) return std::nullopt;
  std::string_view code_field = take_field(line);
  // The letter is cut off before the digits are parsed, so hA121 gives 0xA121. The line is trimmed
  // and not empty, so code_field has at least the one character read next.
  std::optional<uint32_t> code = code_field.size() == 5 ? parse_hex(code_field.substr(1), 4) : std::nullopt;
  char letter = code_field[0];
  bool is_letter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  // This comes before the letter is told apart, so a code of another character set is skipped
  // silently only when its four digits are well formed.
  if (!code || !is_letter) return "not a code such as hA121 or zB021: " + std::string(code_field);
  GaijiWidth width;
  if (letter == 'h' || letter == 'H') width = GaijiWidth::half;
  else if (letter == 'z' || letter == 'Z') width = GaijiWidth::full;
  else return std::nullopt;  // a code of another character set

  std::string_view value_field = take_field(line);
  if (value_field.empty()) return std::string("no value after the code");
  GaijiMapEntry entry;
  if (value_field != "-") {
    std::optional<std::string> text = parse_value(value_field);
    if (!text) return "not a value such as u00E0 or u0061,u0301 (or -): " + std::string(value_field);
    entry.text = std::move(*text);
  }
  // The replacement is the rest of the line up to a tab; it may hold spaces.
  size_t tab = line.find('\t');
  std::string_view replacement = trimmed(line.substr(0, tab));
  // A tab with only blanks behind it is accepted; "a", a tab and "b" is refused.
  if (tab != std::string_view::npos && !trimmed(line.substr(tab)).empty())
    return std::string("more fields than code, value and replacement");
  if (replacement.size() > MAX_REPLACEMENT_BYTES) return std::string("replacement text too long");
  for (char c : replacement) {
    // Without the cast, the bytes of non-ASCII characters would be negative where char is signed,
    // and would count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::string("control character in the replacement");
  }
  entry.replacement = std::string(replacement);

  uint32_t key = key_of(width, static_cast<uint16_t>(*code));
  if (entries_.count(key)) return "code " + std::string(code_field) + " given again; the first line holds";
  // This has to come before entry is moved into entries_. emplace keeps an existing key, so when
  // two codes give the same characters both get an entry, but match_at answers with the first.
  if (!entry.text.empty()) {
    by_text_.emplace(entry.text, key);
    longest_text_ = std::max(longest_text_, entry.text.size());
  }
  entries_.emplace(key, std::move(entry));
  return std::nullopt;
}

GaijiMap GaijiMap::parse(std::string_view bytes, std::vector<MapDiagnostic>& diagnostics) {
  GaijiMap map;
  // Judged on all the bytes at once: a single malformed sequence anywhere makes every line go
  // through the CP932 converter.
  const bool utf8 = is_valid_utf8(bytes);
  // Left in place, the byte order mark would become part of the first line's code field and that
  // line would be refused.
  if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  ExactConverter from_sjis("UTF-8", "CP932");
  size_t number = 0;
  while (!bytes.empty()) {
    // Counted before any line is skipped, so the numbers in the diagnostics match those of the
    // file.
    ++number;
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Measured on the bytes as they stand in the file, before conversion can change their number.
    if (line.size() > MAX_LINE_BYTES) {
      diagnostics.push_back({number, "line longer than " + std::to_string(MAX_LINE_BYTES) + " bytes"});
      continue;
    }
    std::string converted;
    if (!utf8) {
      std::optional<std::string> text = from_sjis.convert(line);
      if (!text) {
        diagnostics.push_back({number, "neither UTF-8 nor Shift-JIS text"});
        continue;
      }
      converted = std::move(*text);
      // line now points into converted, which lives only for this round; add_line copies what it
      // keeps.
      line = converted;
    }
    if (std::optional<std::string> problem = map.add_line(line)) diagnostics.push_back({number, *problem});
  }
  return map;
}

// The result points into the map's own table, so it must not outlive the map.
const GaijiMapEntry* GaijiMap::find(GaijiWidth width, uint16_t code) const {
  auto found = entries_.find(key_of(width, code));
  return found == entries_.end() ? nullptr : &found->second;
}

std::optional<GaijiMap::Match> GaijiMap::match_at(std::string_view utf8) const {
  // The character boundaries within the longest text, tried longest first.
  std::vector<size_t> ends;
  // The last boundary may lie beyond longest_text_; that prefix is simply not found. With "a" and
  // U+0301 as the longest text, 3 bytes, the boundaries in that text are 1 and 3, and 3 is tried
  // first.
  for (size_t at = 0; at < utf8.size() && at < longest_text_;) {
    at = std::min(utf8.size(), at + utf8_length(static_cast<unsigned char>(utf8[at])));
    ends.push_back(at);
  }
  for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
    auto found = by_text_.find(std::string(utf8.substr(0, *end)));
    // The cast drops the width bit: key 0x1B021 gives full width and code 0xB021.
    if (found != by_text_.end()) return Match{width_of(found->second), static_cast<uint16_t>(found->second), *end};
  }
  return std::nullopt;
}

MapLoad load_gaiji_map(const std::string& path, bool on_disc) {
  MapLoad load;
  std::unique_ptr<ReadFile> file;
  if (on_disc) {
    file = open_dos_file(path);
  } else {
    int fd = open_exact_fd(path);
    if (fd >= 0) file = std::make_unique<ReadFile>(fd);
  }
  if (!file) {
    load.error = std::strerror(errno);
    load.unopened = true;
    return load;
  }
  std::string bytes;
  unsigned char chunk[8192];
  // Reading goes on at exactly the limit, so that a file of just 4 MB passes and a longer one is
  // noticed, at most one chunk beyond it.
  while (bytes.size() <= GaijiMap::MAX_FILE_BYTES) {
    size_t n = file->read(chunk, sizeof chunk);
    if (n == 0) break;
    bytes.append(reinterpret_cast<const char*>(chunk), n);
  }
  if (bytes.size() > GaijiMap::MAX_FILE_BYTES) {
    load.error = "larger than " + std::to_string(GaijiMap::MAX_FILE_BYTES / (1024 * 1024)) + " MB";
    return load;
  }
  // Bad lines do not fail the load: the map is set even when it is empty, and the diagnostics
  // stand beside it.
  load.map = GaijiMap::parse(bytes, load.diagnostics);
  return load;
}

}  // namespace yomido
