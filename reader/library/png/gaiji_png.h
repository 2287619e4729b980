// A gaiji bitmap as a PNG image: the set dots opaque black, the rest
// transparent, so that a page or a viewer can colour it as text. A library
// of its own beside libyomido (yomido_png), so that the library needs no
// libpng.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "yomido/yomido.h"

namespace yomido {

// The largest side of a bitmap that is encoded, in dots.
constexpr int GAIJI_PNG_MOST = 256;

// nullopt when the bitmap is empty, larger than GAIJI_PNG_MOST dots a side,
// shorter than its size says, or libpng fails.
std::optional<std::vector<uint8_t>> gaiji_png(const Bitmap& bitmap);

}  // namespace yomido
