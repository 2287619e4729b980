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

// A colour graphic's or a sound's file as the book holds it: `head` (bytes
// put in front of the book's: the RIFF header of a WAV), then `length`
// bytes of the book from `position`. It is read in pieces with
// read_media, so a large one is never held whole.
struct MediaExtent {
  std::vector<uint8_t> head;
  int64_t position = 0;
  int64_t length = 0;
  int64_t size() const { return static_cast<int64_t>(head.size()) + length; }
};

// The image file of a colour graphic: the bytes after its 8-byte header
// ("data" and the length, 32 bits little-endian), as long as the header
// says. Nothing when the header is not there or the data does not fit in
// the book. Leaves the book position as it was.
std::optional<MediaExtent> color_graphic_extent(Reader& r, int32_t data_position);

// The WAV file of a sound: the book holds it from its first chunk on (the
// "fmt " chunk), from start to end (its last byte); the 12-byte RIFF header
// is put back in front. A MIDI file, which the book holds whole, is given
// as it is. Nothing for a negative or inverted range or one that runs past
// the book. Leaves the book position as it was.
std::optional<MediaExtent> sound_extent(Reader& r, int32_t start, int32_t end);

// `length` bytes of a media file from `offset` into `out`; false when any
// of them lies outside the file or cannot be read. Leaves the book
// position as it was.
bool read_media(Reader& r, const MediaExtent& file, int64_t offset, uint8_t* out, size_t length);

// The whole file of a colour graphic and of a sound, as their extents
// give them; nothing where there is none or it cannot be read.
std::optional<std::vector<uint8_t>> read_color_graphic(Reader& r, int32_t data_position);
std::optional<std::vector<uint8_t>> read_sound(Reader& r, int32_t start, int32_t end);

}  // namespace yomido
