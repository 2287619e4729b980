/*
 * Reads an image's width and height from its BMP, JPEG or PNG header, without decoding pixels.
 * image_size picks the format by the leading bytes, and the reader for it checks the data's length
 * before calling le or be, which check no bounds themselves. Sizes then pass through sized, so an
 * unknown format, a short header and a size out of range all come back as nullopt.
 */
#include "export/image_size.h"

#include <cstdlib>

namespace yomido::exporter {
namespace {

uint32_t le(const std::vector<uint8_t>& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | d[at + static_cast<size_t>(k)];
  return v;
}

uint32_t be(const std::vector<uint8_t>& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | d[at + static_cast<size_t>(k)];
  return v;
}

std::optional<ImageSize> sized(int64_t width, int64_t height) {
  // The 64-bit parameters keep a large unsigned 32-bit value positive, so it fails the upper limit
  // before the narrowing to int.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return std::nullopt;
  return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// BITMAPINFOHEADER and later: 32-bit width and height (the height negative
// for rows top down); the old OS/2 header of 12 bytes: 16-bit ones.
std::optional<ImageSize> bmp_size(const std::vector<uint8_t>& d) {
  if (d.size() < 26) return std::nullopt;
  if (le(d, 14, 4) == 12) return sized(le(d, 18, 2), le(d, 20, 2));
  auto height = static_cast<int32_t>(le(d, 22, 4));
  // Widened before abs, since the lowest 32-bit value has no positive counterpart in 32 bits; a
  // height of -480 gives 480.
  return sized(static_cast<int32_t>(le(d, 18, 4)), std::abs(static_cast<int64_t>(height)));
}

// The first start-of-frame segment (C0-CF but for C4, C8 and CC, which are
// tables) holds the height, then the width.
std::optional<ImageSize> jpeg_size(const std::vector<uint8_t>& d) {
  size_t i = 2;
  while (i + 4 <= d.size()) {
    if (d[i] != 0xFF) return std::nullopt;
    uint8_t marker = d[i + 1];
    // A marker may be preceded by extra FF bytes; moving on by one lets the last of them pair with
    // the marker.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone, with no length field to skip by.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      i += 2;
      continue;
    }
    uint32_t length = be(d, i + 2, 2);
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || i + 9 > d.size()) return std::nullopt;
      return sized(be(d, i + 7, 2), be(d, i + 5, 2));
    }
    // The length counts its own two bytes but not the marker's: a length of 16 moves on by 18.
    if (length < 2) return std::nullopt;
    i += 2 + length;
  }
  return std::nullopt;
}

std::optional<ImageSize> png_size(const std::vector<uint8_t>& d) {
  // The 8-byte signature and the first chunk's 4-byte length and 4-byte type put the width at 16
  // and the height at 20.
  if (d.size() < 24) return std::nullopt;
  return sized(be(d, 16, 4), be(d, 20, 4));
}

}  // namespace

std::optional<ImageSize> image_size(const std::vector<uint8_t>& data) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return bmp_size(data);
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return jpeg_size(data);
  if (data.size() >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return png_size(data);
  return std::nullopt;
}

}  // namespace yomido::exporter
