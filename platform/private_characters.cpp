/*
 * Numbers each new text by its place in texts_, from which text_of inverts the code.
 */
#include "platform/private_characters.h"

namespace yomido {

std::optional<uint16_t> PrivateCharacters::placeholder(const std::string& console_text) {
  auto known = slots_.find(console_text);
  size_t slot;
  if (known != slots_.end()) {
    slot = known->second;
  } else {
    if (full()) return std::nullopt;
    slot = texts_.size();
    texts_.push_back(console_text);
    slots_.emplace(console_text, static_cast<uint16_t>(slot));
  }
  auto lead = static_cast<uint8_t>(FIRST_LEAD + slot / 188);
  auto cell = static_cast<unsigned>(slot % 188);
  // Trail 7F is skipped: cell 62 gives 7E, cell 63 gives 80, and cell 187 gives FC.
  auto trail = static_cast<uint8_t>(cell < 0x3F ? 0x40 + cell : 0x41 + cell);
  return static_cast<uint16_t>(lead << 8 | trail);
}

}  // namespace yomido
