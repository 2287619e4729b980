// The vocabulary of the book format: page size, part and index IDs, the
// kinds of index entries and the control codes of the text stream.
#pragma once

#include <cstdint>

namespace yomido {

// Books are read in pages of this many bytes; page 1 starts at position 0.
inline constexpr int32_t PAGE_SIZE = 2048;

// IDs of the parts in the index directory.
namespace index {
inline constexpr int16_t TEXT = 0x00;
inline constexpr int16_t MENU = 0x01;
inline constexpr int16_t COPYRIGHT = 0x02;
inline constexpr int16_t SUFFIX_KANA = 0x70;
inline constexpr int16_t SUFFIX = 0x71;
inline constexpr int16_t SUFFIX_LATIN = 0x72;
inline constexpr int16_t CONDITIONAL = 0x80;
inline constexpr int16_t PREFIX_KANA = 0x90;
inline constexpr int16_t PREFIX = 0x91;
inline constexpr int16_t PREFIX_LATIN = 0x92;
inline constexpr int16_t THESAURUS = 0xA0;
inline constexpr int16_t COMPOUND_DEFINITIONS = 0xFF;
// The class of an index: its ID with the low nibble cleared.
inline constexpr int SUFFIX_CLASS = 0x70;
inline constexpr int PREFIX_CLASS = 0x90;
}  // namespace index

// Entry types of grouped index pages.
namespace entry {
inline constexpr int PLAIN = 0x00;
inline constexpr int GROUP_HEAD = 0x80;
inline constexpr int MEMBER = 0xC0;
}  // namespace entry

// A reference in an index entry: 32-bit page, 16-bit offset.
inline constexpr int32_t REFERENCE_SIZE = 6;

// Control codes of the text stream.
namespace code {
inline constexpr unsigned TEXT_START = 0x1F02;
inline constexpr unsigned TEXT_END = 0x1F03;
inline constexpr unsigned MARGIN = 0x1F09;
inline constexpr unsigned LINE_END = 0x1F0A;
inline constexpr unsigned ITEM_START = 0x1F41;
inline constexpr unsigned ITEM_END = 0x1F61;
}  // namespace code

}  // namespace yomido
