// Colour graphics and sounds of EPWING books: the operands of their codes
// in the text, and their data, read from the book with every bound checked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace yomido {

struct Reader;

// The operands of a colour graphic (1F4D): the type (0x0009 a BMP, 0x1209
// a JPEG) and the position of its data.
struct ColorGraphicRef {
  uint16_t type;
  int32_t data_position;
};

// The operands of a sound (1F4A): type, format, and the positions of the
// first and the last byte of its data.
struct SoundRef {
  uint16_t type;
  uint16_t format;
  int32_t start;
  int32_t end;
};

// The layout whose 1F4D, 1F4A and 1F6A are colour graphics and sounds:
// neither the EB nor the Heibonsha layout.
bool media_layout(const Reader& r);

// Reads the nine operand words after a 1F4D: the type, a word 1, four words
// 0, then the data position as a BCD reference. When the words are not of
// that form, the position goes back to where it was and nothing is given;
// the reading stops at the first word that does not fit.
std::optional<ColorGraphicRef> read_color_graphic_ref(Reader& r);
// Reads the operands after a 1F4A: type and format words (below the
// control codes), then the start and the end as BCD references. When they
// are not of that form, as read_color_graphic_ref.
std::optional<SoundRef> read_sound_ref(Reader& r);

// The image file of a colour graphic: the bytes after its 8-byte header
// ("data" and the length, 32 bits little-endian), as long as the header
// says. Nothing when the header is not there or the data does not fit in
// the book. Writes nothing and leaves the book position as it was.
std::optional<std::vector<uint8_t>> read_color_graphic(Reader& r, int32_t data_position);

// The WAV file of a sound: the book holds it from its first chunk on (the
// "fmt " chunk), from start to end (its last byte); the 12-byte RIFF header
// is put back in front. A MIDI file, which the book holds whole, is given
// as it is. Nothing for a negative or inverted range or one that runs past
// the book. Writes nothing and leaves the book position as it was.
std::optional<std::vector<uint8_t>> read_sound(Reader& r, int32_t start, int32_t end);

}  // namespace yomido
