// State of the text renderer.
#pragma once

#include <cstdint>
#include <vector>

namespace yomido {

inline constexpr uint16_t TA_SMALL = 0x01;
inline constexpr uint16_t TA_SUPERSCRIPT = 0x02;
inline constexpr uint16_t TA_SUBSCRIPT = 0x04;
inline constexpr uint16_t TA_BF = 0x08;
inline constexpr uint16_t TA_IT = 0x10;

struct RenderState {
  uint16_t text_attributes = 0;  // never reset during a run
  std::vector<int32_t> shown;    // positions already shown in this command
  // The attribute set of the last colour sequence written; none at start,
  // so that the first one is always written.
  uint16_t last_attributes = 0xFFFF;
};

}  // namespace yomido
