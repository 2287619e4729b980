// The text written for each control code in the three output forms: plain,
// hidden links (DF_NO_LINK_INFO) and mark-up (DF_MARKUP); and the colour
// sequences of DF_COLOR. The renderer reads the codes and their operands;
// these functions build the pieces from them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "reader/book/media.h"
#include "reader/render/piece.h"

namespace yomido {

struct Reader;

// Writes ESC [ ... m for the attribute bits to the output stream, unless it
// is the set written last. TA_SMALL has no parameter of its own.
void set_attributes(Reader& r, uint16_t bits);

// The line end of a 1F0A: "\n", or "\\\n" in mark-up.
std::string_view line_end_text(const Reader& r);
// 1F03 in mark-up: the closing text, written directly.
std::string_view text_end_markup();

// Codes that write only in mark-up: 1F02, the attribute codes 1F04..1F13,
// 1F61, 1FE1, 1FE3, 1FE5, 1F55, 1F57, 1F58.
void markup_piece(const Reader& r, unsigned code, Piece& piece);
void margin_piece(const Reader& r, uint16_t operand, Piece& piece);                // 1F09
void font_start_piece(const Reader& r, uint16_t operand, Piece& piece);            // 1F41
void attr_piece(const Reader& r, std::optional<uint16_t> operand, Piece& piece);   // 1FE0
void font_piece(const Reader& r, std::optional<uint16_t> operand, Piece& piece);   // 1FE2
void font_hex_piece(const Reader& r, uint16_t operand, Piece& piece);              // 1FE4

// 1F42 whose first word is a coordinate: y is absent in English mode.
void commentary_piece(const Reader& r, uint16_t x, std::optional<uint16_t> y, Piece& piece);
// 1F42 of the EPWING layout before a word that is no character: "<" in
// every form.
void reference_start_piece(Piece& piece);
// 1F42 whose first word is a character.
void character_link_piece(const Reader& r, uint16_t character, Piece& piece);
// 1F43, 1F4E, 1F4F, and 1F4A outside the layout of sounds.
void link_start_piece(const Reader& r, unsigned code, Piece& piece);
// 1F32: x and y when the first word is a coordinate.
void next_figure_piece(const Reader& r, std::optional<uint16_t> x, uint16_t y, Piece& piece);
// 1F49 (Heibonsha): the character, then the second and third words.
void inline_figure_piece(const Reader& r, uint16_t character, uint16_t second, uint16_t third,
                         Piece& piece);
// 1F4D: the count, then its words, read through next_word; nothing from
// next_word (the book's data has ended) ends the list there.
void code_list_piece(const Reader& r, uint16_t count, const std::function<std::optional<unsigned>()>& next_word,
                     Piece& piece);
// 1F4D of a colour graphic: its type and data position.
void color_graphic_piece(const Reader& r, const ColorGraphicRef& graphic, Piece& piece);
// 1F4A of a sound: type, format, start and end.
void sound_start_piece(const Reader& r, const SoundRef& sound, Piece& piece);
// 1F6D, 1F68, and 1F6A where it ends a sound.
void link_end_piece(Piece& piece);
// The closing codes that carry a position (1F51, 1F52, 1F62 ...).
void reference_end_piece(const Reader& r, unsigned code, int32_t position, Piece& piece);
// 1F44: the word, two BCD numbers, a third in the Heibonsha layout.
void figure_piece(const Reader& r, uint16_t word, int32_t x, int32_t y, std::optional<int32_t> z,
                  Piece& piece);
// 1F4B, 1F4C: five words.
void figure_words_piece(const Reader& r, const uint16_t (&words)[5], Piece& piece);
// 1F31: three words.
void figure_data_piece(const Reader& r, uint16_t first, uint16_t x, uint16_t y, Piece& piece);
// 1F45: the character in the Heibonsha layout.
void figure_start_piece(const Reader& r, std::optional<uint16_t> character, Piece& piece);
// 1F65.
void figure_end_piece(const Reader& r, Piece& piece);
// 1F48: two words, then the position of its reference.
void sound_piece(const Reader& r, uint16_t first, uint16_t second, int32_t position, Piece& piece);

}  // namespace yomido
