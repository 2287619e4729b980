// The reader's whole state: main creates one Reader and every operation
// receives it by reference.
#pragma once

#include "platform/output.h"
#include "reader/book/book_state.h"
#include "reader/core/errors.h"
#include "reader/core/flags.h"
#include "reader/core/settings.h"
#include "reader/config.h"
#include "reader/gaiji/gaiji_state.h"
#include "reader/render/render_state.h"
#include "reader/search/search_state.h"

namespace yomido {

struct Reader {
  Settings settings;
  Streams io;
  BookState book;
  GaijiState gaiji;
  RenderState render;
  SearchState search;
  MessageFormats message_formats;
  // Where errors go: the front end's handler (the console's reports, the
  // library's exceptions). Without one an error ends the operation
  // (ReaderError) and its messages are dropped.
  ErrorHandler* error_handler = nullptr;
};

// The word of debug_flags as the reports show it: the user's switches with
// the state bits that the book and the search hold.
inline uint32_t all_flags(const Reader& r) {
  return r.settings.debug_flags | r.book.layout_bits | r.search.mode_bits;
}

// Whether a switch of debug_flags acts, read from the word where it lives
// (the bits of one call live in one word). The compact program treats some
// switches as clear and one as always set, whatever the word holds.
inline bool has_flag(const Reader& r, uint32_t bit) {
  uint32_t flags = (bit & DF_LAYOUT_BITS)   ? r.book.layout_bits
                   : (bit & DF_SEARCH_BITS) ? r.search.mode_bits
                                            : r.settings.debug_flags;
  if constexpr (config::lite) flags = (flags & ~DF_LITE_INERT) | DF_LITE_FORCED;
  return (flags & bit) != 0;
}

// The bit where it lives: a state bit with the book or the search, a switch
// among the settings.
inline uint32_t& flag_word(Reader& r, uint32_t bit) {
  if (bit & DF_LAYOUT_BITS) return r.book.layout_bits;
  if (bit & DF_SEARCH_BITS) return r.search.mode_bits;
  return r.settings.debug_flags;
}

inline void set_flag(Reader& r, uint32_t bit, bool on) {
  uint32_t& word = flag_word(r, bit);
  if (on) word |= bit;
  else word &= ~bit;
}

// Sets the word as -S and CDDEBUG give it: the switches replaced, state
// bits in it added to those held.
inline void set_debug_word(Reader& r, uint32_t word) {
  r.settings.debug_flags = word & ~DF_STATE_BITS;
  r.book.layout_bits |= word & DF_LAYOUT_BITS;
  r.search.mode_bits |= word & DF_SEARCH_BITS;
}

// The EPWING layout: neither the EB nor the Heibonsha layout.
inline bool epwing_layout(const Reader& r) { return !has_flag(r, DF_EB) && !has_flag(r, DF_HEIBONSHA); }

// Debug lines are written only when DF_DEBUG acts.
inline bool debug_on(const Reader& r) { return has_flag(r, DF_DEBUG); }

}  // namespace yomido
