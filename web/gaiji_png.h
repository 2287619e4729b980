// A gaiji bitmap as a PNG image: the set dots opaque black, the rest
// transparent, so that the page can colour it for light and dark.
#pragma once

#include <optional>
#include <string>

#include "yomido/yomido.h"

namespace yomido::web {

// nullopt when libpng cannot encode it (an empty or oversized bitmap).
std::optional<std::string> gaiji_png(const Bitmap& bitmap);

}  // namespace yomido::web
