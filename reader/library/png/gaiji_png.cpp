/*
 * Encodes in memory: once the bitmap's size is checked, libpng writes row by row through append
 * into one vector, returned only after the image is ended. A libpng error jumps back into
 * gaiji_png, which frees the structs and gives nullopt.
 */
#include "reader/library/png/gaiji_png.h"

#include <png.h>

namespace yomido {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Given because libpng's default flush would take the vector's pointer for a FILE.
void no_flush(png_structp) {}

}  // namespace

std::optional<std::vector<uint8_t>> gaiji_png(const Bitmap& bitmap) {
  // Rows are padded to whole bytes: 9 dots take (9 + 7) / 8 = 2.
  size_t row_bytes = static_cast<size_t>((bitmap.width + 7) / 8);
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > GAIJI_PNG_MOST || bitmap.height > GAIJI_PNG_MOST ||
      bitmap.bits.size() < row_bytes * static_cast<size_t>(bitmap.height)) {
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  // Grey and alpha, 8 bits each: two bytes a dot.
  std::vector<png_byte> row(static_cast<size_t>(bitmap.width) * 2);
  // Errors below land here; out and row are built earlier, so the jump skips no destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, append, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width), static_cast<png_uint_32>(bitmap.height), 8,
               PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // Grey stays 0; alpha alone carries the shape.
      row[static_cast<size_t>(x) * 2] = 0;
      row[static_cast<size_t>(x) * 2 + 1] = bitmap.pixel(x, y) ? 0xFF : 0x00;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace yomido
