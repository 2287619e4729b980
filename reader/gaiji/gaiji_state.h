// State of the gaiji subsystem: the two replacement tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace yomido {

// A loaded .DMP table: its bytes as read.
struct GaijiTable {
  std::vector<uint8_t> bytes;
};

struct GaijiState {
  // Null is the empty gaiji table (the end record alone).
  std::unique_ptr<GaijiTable> full_gaiji_table;
  std::unique_ptr<GaijiTable> half_gaiji_table;
};

}  // namespace yomido
