// The text of one character code.
#pragma once

#include <array>
#include <cstddef>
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

// Every half-width form is in rows 0x21..0x25 (ASCII, punctuation, kana):
// the forms of the codes from HALFWIDTH_FIRST up to HALFWIDTH_END, as
// narrow_character gives them unless DF_NO_HALFWIDTH_KANA keeps to ASCII.
// Any other code's narrow form is its own Shift-JIS.
inline constexpr unsigned HALFWIDTH_FIRST = 0x2100;
inline constexpr unsigned HALFWIDTH_END = 0x2600;
using HalfwidthForms = std::array<uint16_t, HALFWIDTH_END - HALFWIDTH_FIRST>;
const HalfwidthForms& halfwidth_forms();

// The Shift-JIS that gaiji_text writes for a JIS X 0208 code in narrow
// text: a code of one or two bytes, or two one-byte codes (a half-width kana
// and its voicing mark), high byte first.
uint16_t narrow_character(const Reader& r, uint16_t code);

// The narrow forms of the JIS X 0208 characters from `from` on (two bytes
// each, row byte first), at most `most`, written at `to` as
// narrow_character gives them: one or two bytes each, so at most 2 * most.
// Stops at the first code that is no character. Returns how many
// characters it took; `written` gets the bytes written.
size_t narrow_run(const Reader& r, const unsigned char* from, size_t most, char* to, size_t& written);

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
