#include "export/json_text.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace yomido::exporter {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// What a byte of UTF-8 text is to a JSON string: 0 written as it is, 1 to
// be escaped, 2 to 4 the first byte of a sequence of that length, 5 no
// first byte.
constexpr std::array<uint8_t, 256> byte_classes() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool escaped = c < 0x20 || c == '"' || c == '\\';
    t[c] = escaped ? 1 : c < 0x80 ? 0 : c < 0xC2 ? 5 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 5;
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

void append_json_content(std::string& out, std::string_view utf8) {
  const std::array<uint8_t, 256>& classes = JSON_CLASS;
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t plain = 0;  // the start of the bytes not yet written
  for (size_t i = 0; i < utf8.size();) {
    unsigned c = bytes[i];
    unsigned kind = classes[c];
    if (kind == 0) {
      ++i;
      continue;
    }
    // The common case first: a character of three bytes that needs none of
    // the checks for overlong forms and surrogates.
    bool plain_three = c >= 0xE1 && c <= 0xEF && c != 0xED && i + 2 < utf8.size() &&
                       (bytes[i + 1] & 0xC0) == 0x80 && (bytes[i + 2] & 0xC0) == 0x80;
    size_t length = plain_three ? 3 : kind >= 2 && kind <= 4 ? sequence_length(utf8, i, kind) : 0;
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
