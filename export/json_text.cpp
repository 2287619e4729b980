#include "export/json_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/byte_words.h"

namespace yomido::exporter {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// What a byte of UTF-8 text is to a JSON string: 0 written as it is, 1 to
// be escaped, 2 to 4 the first byte of a sequence of that length, 5 no
// first byte, 6 the first of three bytes whose tails need no range check
// (not E0, whose next excludes overlong forms, nor ED, surrogates).
constexpr uint8_t PLAIN_THREE = 6;
constexpr std::array<uint8_t, 256> byte_classes() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool escaped = c < 0x20 || c == '"' || c == '\\';
    t[c] = escaped ? 1 : c < 0x80 ? 0 : c < 0xC2 ? 5 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 5;
    if (t[c] == 3 && c != 0xE0 && c != 0xED) t[c] = PLAIN_THREE;
  }
  return t;
}
constexpr std::array<uint8_t, 256> JSON_CLASS = byte_classes();

bool is_tail(std::string_view s, size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
  if (k >= s.size()) return false;
  auto b = static_cast<unsigned char>(s[k]);
  return b >= low && b <= high;
}

// The length of the well-formed sequence of `length` bytes at s[i]: no
// overlong forms, no surrogates, nothing past U+10FFFF; 0 when it is not one.
size_t sequence_length(std::string_view s, size_t i, unsigned length) {
  auto lead = static_cast<unsigned char>(s[i]);
  if (length == 2) return is_tail(s, i + 1) ? 2 : 0;
  if (length == 3) {
    unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return is_tail(s, i + 1, low, high) && is_tail(s, i + 2) ? 3 : 0;
  }
  unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
  return is_tail(s, i + 1, low, high) && is_tail(s, i + 2) && is_tail(s, i + 3) ? 4 : 0;
}

void append_escape(std::string& out, unsigned char c) {
  static const char HEX[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  out += "\\u00";
  out += HEX[c >> 4];
  out += HEX[c & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view utf8) {
  out += '"';
  append_json_content(out, utf8);
  out += '"';
}

namespace {

// Four bytes read as a word, the first the lowest, on any machine.
uint32_t word_at(const unsigned char* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  return word;
}

// The bytes of the eight at `p` that are not ASCII written as it is
// (0x80 and up, under 0x20, a quote, a backslash), each its high bit, the
// first byte's the lowest; bits above the first may be set falsely, so
// only the lowest counts.
uint64_t escaped_bytes(const unsigned char* p) {
  uint64_t word = eight_bytes_at(p);
  uint64_t control = (word - 0x20 * BYTE_ONES) & ~word & BYTE_HIGHS;
  return (word & BYTE_HIGHS) | control | bytes_equal(word, '"') | bytes_equal(word, '\\');
}

// Past the ASCII from `p` on that needs no escape, eight bytes at a time.
const unsigned char* skip_ascii(const unsigned char* p, const unsigned char* end) {
  for (; end - p >= 8; p += 8) {
    if (uint64_t escaped = escaped_bytes(p)) return p + (std::countr_zero(escaped) >> 3);
  }
  while (p < end && JSON_CLASS[*p] == 0) ++p;
  return p;
}

// The first byte from `p` on that may not be written as it is: past ASCII
// that needs no escape and characters of three bytes (Japanese text) that
// need none of the checks for overlong forms and surrogates, their two
// tails checked at once.
const unsigned char* skip_plain(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    unsigned kind = JSON_CLASS[*p];
    if (kind == 0) {
      p = skip_ascii(p, end);
    } else if (kind == PLAIN_THREE && end - p >= 4 && (word_at(p) & 0xC0C000u) == 0x808000u) {
      p += 3;
    } else {
      break;
    }
  }
  return p;
}

}  // namespace

bool append_json_content(std::string& out, std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* end = bytes + utf8.size();
  size_t plain = 0;  // the start of the bytes not yet written
  for (size_t i = 0;;) {
    i = static_cast<size_t>(skip_plain(bytes + i, end) - bytes);
    if (i >= utf8.size()) break;
    unsigned c = bytes[i];
    unsigned kind = JSON_CLASS[c];
    if (kind == PLAIN_THREE) kind = 3;
    size_t length = kind >= 2 && kind <= 4 ? sequence_length(utf8, i, kind) : 0;
    if (length > 0) {
      i += length;
      continue;
    }
    out.append(utf8.data() + plain, i - plain);
    if (kind == 1) append_escape(out, static_cast<unsigned char>(c));
    else out += REPLACEMENT;
    plain = ++i;
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
  return plain == 0;
}

bool ends_whole(std::string_view utf8) {
  // A first byte among the last three with fewer bytes after it than
  // its sequence takes.
  size_t size = utf8.size();
  for (size_t back = 1; back <= std::min<size_t>(3, size); ++back) {
    unsigned kind = JSON_CLASS[static_cast<unsigned char>(utf8[size - back])];
    if (kind == PLAIN_THREE) kind = 3;
    if (kind >= 2 && kind <= 4 && kind > back) return false;
  }
  return true;
}

void append_json_markup(std::string& out, std::string_view ascii) {
  for (size_t quote; (quote = ascii.find('"')) != std::string_view::npos; ascii.remove_prefix(quote + 1)) {
    out.append(ascii.data(), quote);
    out += "\\\"";
  }
  out += ascii;
}

void append_json_number(std::string& out, int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void append_json_key(std::string& out, std::string_view name) {
  if (!out.empty() && out.back() != '{' && out.back() != '[') out += ',';
  out += '"';
  out += name;
  out += "\":";
}

}  // namespace yomido::exporter
