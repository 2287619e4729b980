/*
 * Builds the text that stands for a book's control codes, choosing its form by the mark-up and
 * hidden-links flags. The functions given a Piece append to it without clearing or writing it, so
 * the caller clears it first and outputs it afterwards. Opening pieces leave a "<" or "{"
 * unmatched for the piece of a later code to close, so a change to one side needs the same change
 * on the other. set_attributes stands apart: it writes straight to the output stream and keeps the
 * last set in r.render, so text gathered earlier must be flushed before the call.
 */
#include "reader/render/decorations.h"

#include <string>

#include "platform/codeconv.h"
#include "reader/gaiji/gaiji_text.h"
#include "reader/state.h"

namespace yomido {
namespace {

// Mark-up and hidden links are tested separately, so where both matter the order of the tests
// decides which wins.
bool markup(const Reader& r) { return has_flag(r, DF_MARKUP); }
bool hidden(const Reader& r) { return has_flag(r, DF_NO_LINK_INFO); }

// Words printed with %d are taken as signed 16-bit numbers.
int as_signed(uint16_t w) { return static_cast<int16_t>(w); }

void append_character(const Reader& r, uint16_t code, Piece& piece) {
  std::string text;
  // gaiji_text fills a string of any length; the piece then cuts it to the room left.
  gaiji_text(r, code, text);
  piece.append(text);
}

}  // namespace

void set_attributes(Reader& r, uint16_t bits) {
  // TA_SMALL is masked out here, so a change of that bit alone writes nothing. The masked value
  // can never equal the initial 0xFFFF, which makes the first call always write.
  uint16_t v = bits & (TA_SUPERSCRIPT | TA_SUBSCRIPT | TA_BF | TA_IT);
  if (v == r.render.last_attributes) return;
  r.render.last_attributes = v;
  std::string sequence = "\x1B[";
  struct Parameter {
    uint16_t bit;
    const char* text;
  };
  static constexpr Parameter parameters[] = {
      {TA_SUPERSCRIPT, "2"}, {TA_SUBSCRIPT, "4"}, {TA_BF, "7"}, {TA_IT, "33"}};
  // Superscript with bold, 0x0A, gives ESC[2;7m. An empty set gives ESC[m, which resets the
  // terminal's attributes.
  bool first = true;
  for (const Parameter& p : parameters) {
    if (!(v & p.bit)) continue;
    if (!first) sequence += ';';
    sequence += p.text;
    first = false;
  }
  sequence += 'm';
  r.io.output().write(sequence);
}

std::string_view line_end_text(const Reader& r) { return markup(r) ? "\\\\\n" : "\n"; }

std::string_view text_end_markup() { return "\n\\end{cdrom}\n"; }

void markup_piece(const Reader& r, unsigned code, Piece& piece) {
  if (!markup(r)) return;
  switch (code) {
    case 0x1F02: piece.append("\\begin{cdrom}\n"); break;
    case 0x1F04: piece.append("\\small{"); break;
    case 0x1F06: piece.append("\\subscript{"); break;
    case 0x1F0E: piece.append("\\superscript{"); break;
    case 0x1F10: piece.append("\\it{"); break;
    case 0x1F12: piece.append("\\bf{"); break;
    // All closing codes share one brace, whichever opening they belong to.
    case 0x1F05: case 0x1F07: case 0x1F0F: case 0x1F11: case 0x1F13:
    case 0x1F61: case 0x1FE1: case 0x1FE3: case 0x1FE5:
      piece.append("}");
      break;
    case 0x1F55: case 0x1F57: case 0x1F58: piece.printf("{%X}", code); break;
    default: break;
  }
}

void margin_piece(const Reader& r, uint16_t operand, Piece& piece) {
  if (markup(r)) piece.printf("\\leftmargin{%d}", as_signed(operand));
}

void font_start_piece(const Reader& r, uint16_t operand, Piece& piece) {
  if (markup(r)) piece.printf("\\setfont[%X]{", operand);
}

void attr_piece(const Reader& r, std::optional<uint16_t> operand, Piece& piece) {
  if (!markup(r)) return;
  // The operand goes inside the brace, so 0x1A gives \attr{(1A), whereas font_piece puts its
  // number before the brace.
  piece.append("\\attr{");
  if (operand) piece.printf("(%X)", *operand);
}

void font_piece(const Reader& r, std::optional<uint16_t> operand, Piece& piece) {
  if (!markup(r)) return;
  if (operand) piece.printf("\\font(%d){", as_signed(*operand));
  else piece.append("\\font{");
}

void font_hex_piece(const Reader& r, uint16_t operand, Piece& piece) {
  if (markup(r)) piece.printf("\\font[%x]{", operand);
}

void commentary_piece(const Reader& r, uint16_t x, std::optional<uint16_t> y, Piece& piece) {
  // Tested before the hidden flag, so the arrow appears in every form.
  if (!y) {
    // English mode: an arrow stands for the commentary.
    piece.append(SJ("<→"));
    return;
  }
  piece.append("<");
  if (hidden(r)) return;
  piece.append(SJ("解説"));
  piece.printf("|X=%X,Y=%X", x, *y);
}

void reference_start_piece(Piece& piece) { piece.append("<"); }

void character_link_piece(const Reader& r, uint16_t character, Piece& piece) {
  reference_start_piece(piece);
  append_character(r, character, piece);
}

void link_start_piece(const Reader& r, unsigned code, Piece& piece) {
  if (markup(r)) piece.printf("<%X|", code);
  else piece.append("<");
}

void next_figure_piece(const Reader& r, std::optional<uint16_t> x, uint16_t y, Piece& piece) {
  link_start_piece(r, 0x1F32, piece);
  // Without x the piece ends after the opening tag and y is ignored.
  if (!x || hidden(r)) return;
  piece.append(SJ("次図"));
  piece.printf("|X=%X,Y=%X", *x, y);
}

void inline_figure_piece(const Reader& r, uint16_t character, uint16_t second, uint16_t third,
                         Piece& piece) {
  piece.append("<");
  append_character(r, character, piece);
  // The third word prints before the second: 10 then 20 gives ",20x10|". The character itself
  // stays even when links are hidden.
  if (!hidden(r)) piece.printf(",%dx%d|", as_signed(third), as_signed(second));
}

void code_list_piece(const Reader& r, uint16_t count, const std::function<std::optional<unsigned>()>& next_word,
                     Piece& piece) {
  bool shown = !hidden(r);
  if (shown) piece.printf("<1F4D:(%d) ", as_signed(count));
  else piece.append("<");
  // Every word is read, also those that no longer fit the piece.
  for (unsigned i = 0; i < count; ++i) {
    std::optional<unsigned> w = next_word();
    if (!w) break;
    if (shown && !piece.full()) piece.printf("%x,", *w);
  }
  // Turns the last comma into the separator, as in "<1F4D:(2) a,b|". With no words it replaces the
  // space after the count.
  if (shown) piece.replace_last('|');
}

void color_graphic_piece(const Reader& r, const ColorGraphicRef& graphic, Piece& piece) {
  if (hidden(r)) piece.append("<");
  else piece.printf("<1F4D:%X,%ld|", graphic.type, static_cast<long>(graphic.data_position));
}

void sound_start_piece(const Reader& r, const SoundRef& sound, Piece& piece) {
  // "<", or "<1F4A|" in mark-up, as for the other opening tags.
  link_start_piece(r, 0x1F4A, piece);
  if (!hidden(r))
    piece.printf("Sound %X,%X|%ld-%ld|", sound.type, sound.format, static_cast<long>(sound.start),
                 static_cast<long>(sound.end));
}

void link_end_piece(Piece& piece) { piece.append(">"); }

void reference_end_piece(const Reader& r, unsigned code, int32_t position, Piece& piece) {
  // Mark-up is tested first, so the code and position are written there even when links are
  // hidden.
  if (markup(r)) piece.printf("|%X|%ld>", code, static_cast<long>(position));
  else if (hidden(r)) piece.append(">");
  else {
    piece.append('|');
    piece.append_number(position);
    piece.append('>');
  }
}

void figure_piece(const Reader& r, uint16_t word, int32_t x, int32_t y, std::optional<int32_t> z,
                  Piece& piece) {
  if (hidden(r)) {
    piece.append("<");
    return;
  }
  piece.printf("<Figure:%X,X=%ld,Y=%ld", word, static_cast<long>(x), static_cast<long>(y));
  // Only the form with a third number ends in a separator.
  if (z) piece.printf(",Z=%ld|", static_cast<long>(*z));
}

void figure_words_piece(const Reader& r, const uint16_t (&w)[5], Piece& piece) {
  if (hidden(r)) piece.append("<");
  else piece.printf("<Figure:%X,X=%X,Y=%X,Z=%X,C=%X|", w[0], w[1], w[2], w[3], w[4]);
}

void figure_data_piece(const Reader& r, uint16_t first, uint16_t x, uint16_t y, Piece& piece) {
  if (hidden(r)) {
    piece.append("<");
    return;
  }
  piece.append(SJ("<図データ:"));
  piece.printf("%X X=%X,Y=%X", first, x, y);
}

void figure_start_piece(const Reader& r, std::optional<uint16_t> character, Piece& piece) {
  // Depends on the hidden flag, not on mark-up, and figure_end_piece tests the same flag so that
  // the braces pair up.
  if (!hidden(r)) piece.append("\\Fig{");
  if (character) append_character(r, *character, piece);
}

void figure_end_piece(const Reader& r, Piece& piece) {
  if (!hidden(r)) piece.append("}");
}

void sound_piece(const Reader& r, uint16_t first, uint16_t second, int32_t position, Piece& piece) {
  // The second word prints first. Both forms leave one "<" open, since the longer one closes its
  // own tag and opens another.
  if (hidden(r)) piece.append("<");
  else piece.printf("<Sound %X,%X|%ld><", second, first, static_cast<long>(position));
}

}  // namespace yomido
