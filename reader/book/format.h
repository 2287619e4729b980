// The vocabulary of the book format: page size, part and index IDs, the
// kinds of index entries and the control codes of the text stream.
#pragma once

#include <cstddef>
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

// The catalog files of the three layouts. A catalog begins with a 16-byte
// header (the count of its books first); a record holds a 2-byte word, the
// title and the 8-byte directory name, and in EPWING catalogs the names of
// the book's gaiji fonts (four of 8 bytes each, for the heights 16, 24, 30
// and 48: the full-width ones, then the half-width ones). The Heibonsha
// catalog holds one title, 6 bytes in.
namespace catalog {
struct RecordLayout {
  const char* file;
  size_t record;  // bytes of a record
  size_t title;   // bytes of its title
};
inline constexpr RecordLayout EPWING{"catalogs", 164, 80};
inline constexpr RecordLayout EB{"catalog", 40, 30};
inline constexpr const char* HEIBONSHA_FILE = "catalog/catalog1";
inline constexpr size_t HEIBONSHA_TITLE_AT = 6;
inline constexpr size_t HEIBONSHA_TITLE = 80;
inline constexpr size_t HEADER = 16;
inline constexpr size_t TITLE_AT = 2;  // in a record
inline constexpr size_t DIRECTORY_BYTES = 8;
inline constexpr size_t FULL_FONTS_AT = 100;  // in an EPWING record
inline constexpr size_t HALF_FONTS_AT = 132;
inline constexpr size_t FONT_NAME_BYTES = 8;
inline constexpr int FONT_HEIGHTS[] = {16, 24, 30, 48};
}  // namespace catalog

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
