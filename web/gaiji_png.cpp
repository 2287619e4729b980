/*
 * Expands a one-bit gaiji bitmap into grey-and-alpha pixels, then has libpng's simplified API
 * encode them twice: once to learn the size, once into the string returned.
 */
#include "web/gaiji_png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace yomido::web {

std::optional<std::string> gaiji_png(const Bitmap& bitmap) {
  // Rows are padded to whole bytes: 17 dots take 3.
  const int stride = (bitmap.width + 7) / 8;
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > 256 || bitmap.height > 256 ||
      bitmap.bits.size() < static_cast<size_t>(stride) * static_cast<size_t>(bitmap.height)) {
    return std::nullopt;
  }
  // Grey and alpha, two bytes a pixel.
  std::vector<uint8_t> pixels(static_cast<size_t>(bitmap.width) * bitmap.height * 2, 0);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // Only the alpha byte is set; the grey byte before it stays 0, black.
      if (bitmap.pixel(x, y)) pixels[(static_cast<size_t>(y) * bitmap.width + x) * 2 + 1] = 0xFF;
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = static_cast<png_uint_32>(bitmap.height);
  image.format = PNG_FORMAT_GA;
  png_alloc_size_t size = 0;
  // A libpng macro that takes the addresses itself, hence no & here.
  if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr)) return std::nullopt;
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // The write has set size to the bytes it produced.
  png.resize(size);
  return png;
}

}  // namespace yomido::web
