/*
 * Turns the text of settings into stored values: numbers through one parser that needs only a
 * terminating null to stop, paths through a cut to MAX_PATH_TEXT bytes.
 */
#include "reader/core/settings.h"

namespace yomido {
namespace {

bool is_ascii_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int32_t parse_number(const char* text, const char** stop) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (is_ascii_space(*p)) ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  uint32_t value = 0;  // wraps modulo 2^32
  if (*p == '0') {
    ++p;
    // A bare 0x is consumed whole and gives 0; 08 gives 0 with the stop at the 8, which is no
    // octal digit.
    if (*p == 'x' || *p == 'X') {
      ++p;
      for (int d; (d = hex_digit(*p)) >= 0; ++p) value = value * 16 + static_cast<uint32_t>(d);
    } else {
      for (; *p >= '0' && *p <= '7'; ++p) value = value * 8 + (*p - '0');
    }
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  }
  if (stop) *stop = reinterpret_cast<const char*>(p);
  // Negated while still unsigned, so -2147483648 involves no signed overflow: 0x80000000 is its
  // own negative.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t parse_number(const std::string& text, size_t* stop) {
  const char* end = nullptr;
  int32_t value = parse_number(text.c_str(), &end);
  if (stop) *stop = static_cast<size_t>(end - text.c_str());
  return value;
}

void normalise_drive_path(std::string& path, bool no_backslash) {
  if (!no_backslash) {
    for (char& c : path)
      if (c == '\\') c = '/';
  }
  // An empty path comes out as "/", no longer empty. One of 600 bytes without a final slash is cut
  // to 510, and the slash then makes 511.
  if (path.empty() || path.back() != '/') {
    // The normalised path keeps within the 511-byte store, "/" included.
    if (path.size() >= MAX_PATH_TEXT) path.resize(MAX_PATH_TEXT - 1);
    path += '/';
  }
}

std::string cut_path_text(const std::string& text) {
  return text.size() > MAX_PATH_TEXT ? text.substr(0, MAX_PATH_TEXT) : text;
}

}  // namespace yomido
