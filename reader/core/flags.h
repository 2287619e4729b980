// The bits of debug_flags: user switches (CDDEBUG, -S) and state bits.
#pragma once

#include <cstdint>

namespace yomido {

inline constexpr uint32_t DF_NO_ITEM_BREAK = 0x00000001;
inline constexpr uint32_t DF_NO_HALFWIDTH_KANA = 0x00000002;
inline constexpr uint32_t DF_NO_SYMBOLS = 0x00000004;
inline constexpr uint32_t DF_NO_LINK_INFO = 0x00000008;
inline constexpr uint32_t DF_MARGIN_BREAK = 0x00000010;
inline constexpr uint32_t DF_1F41_BREAK = 0x00000020;
inline constexpr uint32_t DF_KATA_TO_HIRA = 0x00000100;
inline constexpr uint32_t DF_ADD_DOT = 0x00000200;
inline constexpr uint32_t DF_COLOR = 0x00000400;
inline constexpr uint32_t DF_MARKUP = 0x00000800;
inline constexpr uint32_t DF_NO_STOP = 0x00001000;
inline constexpr uint32_t DF_DUMP = 0x00002000;
inline constexpr uint32_t DF_DEBUG = 0x00004000;
inline constexpr uint32_t DF_IGNORE_ERRORS = 0x00008000;
inline constexpr uint32_t DF_T_NO_DEFAULTS = 0x00010000;
inline constexpr uint32_t DF_NO_BACKSLASH = 0x00020000;
// State bits, found or selected by the program itself.
inline constexpr uint32_t DF_ENGLISH = 0x00040000;
inline constexpr uint32_t DF_THESAURUS = 0x00080000;
inline constexpr uint32_t DF_HEIBONSHA = 0x00100000;
inline constexpr uint32_t DF_EB = 0x00200000;
inline constexpr uint32_t DF_TABLE = 0x00400000;
inline constexpr uint32_t DF_CONDITIONAL = 0x00800000;

// -S keeps these and replaces everything else. They are kept apart from the
// user's switches: the book's layout in BookState, the modes of the search
// in SearchState; the reports show them in the one word.
inline constexpr uint32_t DF_STATE_BITS = 0x00FC0000;
inline constexpr uint32_t DF_LAYOUT_BITS = DF_HEIBONSHA | DF_EB | DF_TABLE;
inline constexpr uint32_t DF_SEARCH_BITS = DF_ENGLISH | DF_THESAURUS | DF_CONDITIONAL;
static_assert((DF_LAYOUT_BITS | DF_SEARCH_BITS) == DF_STATE_BITS);

// The compact program: switches that act on nothing there (as if clear),
// and the one that is always in force.
inline constexpr uint32_t DF_LITE_INERT = DF_KATA_TO_HIRA | DF_ADD_DOT | DF_COLOR | DF_MARKUP |
                                          DF_NO_STOP | DF_DUMP | DF_DEBUG | DF_IGNORE_ERRORS |
                                          DF_T_NO_DEFAULTS;
inline constexpr uint32_t DF_LITE_FORCED = DF_NO_BACKSLASH;

}  // namespace yomido
