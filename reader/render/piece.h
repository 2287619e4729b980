// The renderer's piece: the text that one step writes (a character, an
// English word, the text of one control code), held in a 512-byte buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yomido {

class Piece {
 public:
  // Bytes of text a piece holds (the 512th byte of the buffer ends it).
  static constexpr size_t CAPACITY = 511;

  // Appends what fits; text that would pass the bound is cut there, never
  // inside a double-byte character.
  void append(std::string_view text);
  void append(char c) { append(std::string_view(&c, 1)); }
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Replaces the last byte (nothing when empty).
  void replace_last(char c);

  void clear() { text_.clear(); }
  bool empty() const { return text_.empty(); }
  bool full() const { return text_.size() >= CAPACITY; }
  size_t size() const { return text_.size(); }
  std::string_view text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace yomido
