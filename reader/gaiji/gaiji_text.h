// The text of one character code.
#pragma once

#include <cstdint>
#include <string>

#include "reader/book/jis.h"
#include "reader/state.h"

namespace yomido {

// Appends the text of a code to out: a JIS X 0208 code as its Shift-JIS
// character (in narrow text without mark-up its half-width form where there
// is one), any other code as its replacement from the gaiji tables, else as
// the text the book's gaiji map gives it, else as "[%04X]". Code 0 appends
// nothing.
void gaiji_text(const Reader& r, uint16_t code, std::string& out);

// Small text without mark-up is written in the characters' narrow forms.
inline bool narrow_text(const Reader& r) {
  return (r.render.text_attributes & TA_SMALL) && !has_flag(r, DF_MARKUP);
}

// The Shift-JIS that gaiji_text writes for a JIS X 0208 code in narrow
// text: a code of one or two bytes, or two one-byte codes (a half-width kana
// and its voicing mark), high byte first.
uint16_t narrow_character(const Reader& r, uint16_t code);

// The common case of gaiji_text, for the renderer: the Shift-JIS that
// gaiji_text writes for a JIS X 0208 code, high byte first (one byte when
// the high byte is 0; in narrow text as narrow_character gives it); 0 for
// every other code (which gaiji_text then handles).
inline uint16_t plain_character(const Reader& r, uint16_t code) {
  if (!is_jis_character(code)) return 0;
  if (narrow_text(r)) return narrow_character(r, code);
  return jis_to_sjis(code);
}

}  // namespace yomido
