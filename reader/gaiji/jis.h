// JIS X 0208 codes: the Shift-JIS form of a code, and the full-width forms
// of the single-byte characters. Shared by the key conversion and the
// character text.
#pragma once

#include <array>
#include <cstdint>

#include "reader/book/jis.h"

namespace yomido {

// jis_to_sjis: the Shift-JIS form of one JIS X 0208 code (one definition,
// shared with the catalogs and the index directory).

// Marks an entry of hankaku_jis_table as a symbol.
inline constexpr uint16_t HANKAKU_SYMBOL = 0x8000;

// For each byte value, the JIS X 0208 code of its full-width form in the low
// 15 bits (0: none) and HANKAKU_SYMBOL for symbols. ASCII and JIS X 0201
// katakana have entries; control bytes, 0x7F..0x9F and 0xE0..0xFF have none.
extern const std::array<uint16_t, 256> hankaku_jis_table;

// The lowest ASCII byte (0x20..0x7E) whose full-width form in that table is
// the code; 0 when there is none.
uint8_t ascii_form(uint16_t code);

}  // namespace yomido
