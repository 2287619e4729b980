// Gaiji font areas for test books: a 2048-byte header (width, height, first
// code, count), then the bitmaps in 1024-byte blocks that no character
// crosses. Usable as an index of a book or as a file of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/book_writer.h"

namespace yomido::test {

// One character: its rows, top first. In a row 'O' or '#' is a set pixel,
// anything else a clear one; a short row or a missing row is clear.
using Glyph = std::vector<std::string>;

struct GaijiFont {
  unsigned width = 16;
  unsigned height = 16;
  unsigned first_code = 0xA121;
  // The count written in the header; by default the number of glyphs.
  std::optional<unsigned> count;
  std::vector<Glyph> glyphs;

  // Bytes of one row of a glyph, most significant bit leftmost.
  size_t row_bytes() const { return (width + 7) / 8; }
  // The glyph's bitmap: height rows of row_bytes() bytes.
  std::string bitmap(const Glyph& glyph) const;
  // The whole area. Its length is what the characters fill, not padded to a
  // page; a book pads it when it is added as a part.
  std::string bytes() const;
};

// Adds the font as the part with that ID (0xF1 to 0xF4 name the fonts);
// returns its start page.
int32_t add_font(BookImage& book, unsigned id, const GaijiFont& font);

// A glyph drawn from a pattern: pixel (x, y) is set when set(x, y) says so.
template <typename F>
Glyph make_glyph(unsigned width, unsigned height, F set) {
  Glyph g(height, std::string(width, ' '));
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      if (set(x, y)) g[y][x] = 'O';
  return g;
}

}  // namespace yomido::test
