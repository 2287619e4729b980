// The reader's whole state: main creates one Reader and every operation
// receives it by reference.
#pragma once

#include "platform/output.h"
#include "reader/book/book_state.h"
#include "reader/commands/console_errors.h"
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
  // Where errors go: the console's reports unless a front end of its own
  // takes them.
  ErrorHandler* error_handler = &console_errors();
};

// Whether a switch of debug_flags acts. The compact program treats some
// switches as clear and one as always set, whatever the word holds.
inline bool has_flag(const Reader& r, uint32_t bit) {
  uint32_t flags = r.settings.debug_flags;
  if constexpr (config::lite) flags = (flags & ~DF_LITE_INERT) | DF_LITE_FORCED;
  return (flags & bit) != 0;
}

inline void set_flag(Reader& r, uint32_t bit, bool on) {
  if (on) r.settings.debug_flags |= bit;
  else r.settings.debug_flags &= ~bit;
}

// Debug lines are written only when DF_DEBUG acts.
inline bool debug_on(const Reader& r) { return has_flag(r, DF_DEBUG); }

}  // namespace yomido
