// JIS X 0208 codes: the Shift-JIS form of a code, and the full-width forms
// of the single-byte characters. Shared by the catalogs, the index
// directory, the key conversion and the character text.
#pragma once

#include <array>
#include <cstdint>

namespace yomido {

// The Shift-JIS form of one JIS X 0208 code, high byte in the high half.
// Code 0 gives two blanks; a code outside 0x2121..0x7E7E (as a signed
// 16-bit number, so 0x8000 and up are below) gives "??". Only the whole
// word is range-checked: a low byte outside 0x21..0x7E converts all the same.
constexpr uint16_t jis_to_sjis(uint16_t code) {
  if (code == 0) return 0x2020;
  auto signed_code = static_cast<int16_t>(code);
  if (signed_code < 0x2121 || signed_code > 0x7E7E) return 0x3F3F;
  unsigned high = code >> 8;
  unsigned low = code & 0xFF;
  low += 0x1F;
  if ((high - 0x21) & 1) low += 0x5E;
  if (low >= 0x7F) low += 1;
  high = (high - 0x21) / 2 + 0x81;
  if (high >= 0xA0) high += 0x40;
  // 16-bit arithmetic: a low byte that overflows carries into the high one.
  return static_cast<uint16_t>(high * 256 + low);
}

// Marks an entry of hankaku_jis_table as a symbol.
inline constexpr uint16_t HANKAKU_SYMBOL = 0x8000;

// For each byte value, the JIS X 0208 code of its full-width form in the low
// 15 bits (0: none) and HANKAKU_SYMBOL for symbols. ASCII and JIS X 0201
// katakana have entries; control bytes, 0x7F..0x9F and 0xE0..0xFF have none.
extern const std::array<uint16_t, 256> hankaku_jis_table;

}  // namespace yomido
