// The renderer's piece: the text that one step writes (a character, an
// English word, the text of one control code), held in a 512-byte buffer.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace yomido {

class Piece {
 public:
  // Bytes of text a piece holds (the 512th byte of the buffer ends it).
  static constexpr size_t CAPACITY = 511;

  // Appends what fits; text that would pass the bound is cut there, never
  // inside a double-byte character.
  void append(std::string_view text) {
    if (text.size() > CAPACITY - size_) return append_cut(text);
    std::memcpy(text_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  void append(char c) {
    if (size_ < CAPACITY) text_[size_++] = c;
  }
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A number in decimal, as "%ld" writes it.
  void append_number(long n) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    append(std::string_view(digits, static_cast<size_t>(end - digits)));
  }
  // Replaces the last byte (nothing when empty).
  void replace_last(char c) {
    if (size_ > 0) text_[size_ - 1] = c;
  }

  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ >= CAPACITY; }
  size_t size() const { return size_; }
  std::string_view text() const { return std::string_view(text_, size_); }

 private:
  void append_cut(std::string_view text);

  char text_[CAPACITY + 1];
  size_t size_ = 0;
};

}  // namespace yomido
