// JIS X 0208 codes as the Shift-JIS the program writes.
#pragma once

#include <cstdint>

namespace yomido {

// A code of 0x2121..0x7E7E, compared as a signed 16-bit number: what is
// converted as a JIS X 0208 character.
constexpr bool is_jis_character(uint16_t code) {
  auto signed_code = static_cast<int16_t>(code);
  return signed_code >= 0x2121 && signed_code <= 0x7E7E;
}

// 0 gives two blanks (0x2020); a code outside 0x2121..0x7E7E, compared as a
// signed 16-bit number, gives "??" (0x3F3F). Only the whole word is tested,
// so a low byte outside 0x21..0x7E is converted all the same.
constexpr uint16_t jis_to_sjis(uint16_t code) {
  if (code == 0) return 0x2020;
  if (!is_jis_character(code)) return 0x3F3F;
  unsigned h = code >> 8;
  unsigned l = code & 0xFF;
  l += 0x1F;
  if ((h - 0x21) % 2 == 1) l += 0x5E;
  if (l >= 0x7F) l += 1;
  h = (h - 0x21) / 2 + 0x81;
  if (h >= 0xA0) h += 0x40;
  return static_cast<uint16_t>((h << 8) + l);
}

}  // namespace yomido
