// The pixel size of a picture as its own header gives it (BMP, JPEG, PNG).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace yomido::exporter {

struct ImageSize {
  int width = 0;
  int height = 0;
};

// nullopt when the data is none of those forms or its header is cut or
// gives no size.
std::optional<ImageSize> image_size(const std::vector<uint8_t>& data);

}  // namespace yomido::exporter
