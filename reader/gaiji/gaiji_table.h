// Gaiji replacement tables (.DMP): loading them and looking codes up.
//
// A .DMP file is a run of records, nothing before or between them: a 16-bit
// code, low byte first, then the replacement text and a 0 byte. Codes
// ascend; the last record is the end record, code 0xFFFF with an empty text
// (FF FF 00). A file holds at most GAIJI_TABLE_MAX bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "reader/gaiji/gaiji_state.h"

namespace yomido {

struct Reader;

inline constexpr size_t GAIJI_TABLE_MAX = 65500;

// Loads a table into the slot; an empty name gives the empty gaiji table.
// The slot is emptied first, so a failed load never keeps the old table:
// it writes its message and raises 11 (cannot open), 12 (too large, no
// memory) or 13 (cannot read whole), leaving the empty gaiji table.
void load_gaiji_table(Reader& r, const std::string& name, std::unique_ptr<GaijiTable>& slot);

// The replacement text of a code: the half-width table first when
// DF_NO_ITEM_BREAK acts, else the full-width table alone. The empty gaiji
// table holds only the end record, so 0xFFFF gives an empty text.
std::optional<std::string_view> gaiji_lookup(const Reader& r, uint16_t code);

// The replacement of a code in one table (null: the empty gaiji table).
// The walk stops at the first greater code, and at the end of the loaded
// bytes when a damaged table lacks its end record.
std::optional<std::string_view> gaiji_table_lookup(const GaijiTable* table, uint16_t code);

}  // namespace yomido
