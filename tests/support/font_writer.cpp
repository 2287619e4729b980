#include "tests/support/font_writer.h"

namespace yomido::test {

namespace {
constexpr size_t BLOCK = 1024;
constexpr size_t HEADER = 2048;
}  // namespace

std::string GaijiFont::bitmap(const Glyph& glyph) const {
  std::string out(row_bytes() * height, '\0');
  for (size_t y = 0; y < height && y < glyph.size(); ++y) {
    const std::string& row = glyph[y];
    for (size_t x = 0; x < width && x < row.size(); ++x) {
      if (row[x] == 'O' || row[x] == '#') out[y * row_bytes() + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  }
  return out;
}

std::string GaijiFont::bytes() const {
  Bytes area;
  area.zeros(8).u8(width).u8(height).u16(first_code).u16(count.value_or(static_cast<unsigned>(glyphs.size())));
  area.zeros(HEADER - area.size());
  // A character that would not fit in what is left of its block starts the
  // next one, by the same rule the reader applies after every character.
  size_t need = width * height / 8;
  for (const Glyph& g : glyphs) {
    area.raw(bitmap(g));
    size_t p = area.size() % BLOCK;
    if (p + need > BLOCK) area.zeros(BLOCK - p);
  }
  return area.data;
}

int32_t add_font(BookImage& book, unsigned id, const GaijiFont& font) {
  return book.add_part(id, font.bytes());
}

}  // namespace yomido::test
