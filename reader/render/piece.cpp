/*
 * Appends text to a piece within its fixed capacity, cutting what does not fit; formatted text
 * goes through the same append.
 */
#include "reader/render/piece.h"

#include <cstdarg>
#include <cstdio>

namespace yomido {
namespace {

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

void Piece::append(std::string_view text) {
  size_t room = CAPACITY - text_.size();
  if (text.size() <= room) {
    text_ += text;
    return;
  }
  size_t cut = 0;
  // Steps from the start because a trail byte can look like a lead byte. With room 3, two
  // double-byte characters keep only the first.
  while (cut < room) {
    size_t step = is_lead_byte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
    if (cut + step > room) break;
    cut += step;
  }
  text_.append(text.substr(0, cut));
}

void Piece::printf(const char* format, ...) {
  char buffer[CAPACITY + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the untruncated length, so 600 becomes 511.
  size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : CAPACITY;
  append(std::string_view(buffer, length));
}

void Piece::replace_last(char c) {
  if (!text_.empty()) text_.back() = c;
}

}  // namespace yomido
