// A gaiji bitmap as a PNG image: set dots opaque black, the rest
// transparent, so that a viewer may colour it as text.
#pragma once

#include <cstdint>
#include <vector>

#include "yomido/yomido.h"

namespace yomido::exporter {

// Throws std::runtime_error when the bitmap is empty or libpng fails.
std::vector<uint8_t> bitmap_png(const Bitmap& bitmap);

}  // namespace yomido::exporter
