#include "reader/book/media.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "reader/book/disc.h"
#include "reader/state.h"

namespace yomido {
namespace {

constexpr uint16_t GRAPHIC_SECOND_WORD = 0x0001;
constexpr int GRAPHIC_ZERO_WORDS = 4;
constexpr int BCD_REFERENCE_WORDS = 3;
// Operand words of the sound's type and format lie below the codes.
constexpr unsigned FIRST_CODE = 0x1F00;
constexpr size_t GRAPHIC_HEADER = 8;
constexpr std::string_view GRAPHIC_TAG = "data";
constexpr std::string_view MIDI_TAG = "MThd";
// Data is copied in pieces of this size, so that a damaged length gets no
// more memory than the book holds.
constexpr size_t COPY_PIECE = 64 * 1024;

bool is_bcd(unsigned word) {
  for (int shift = 0; shift < 16; shift += 4)
    if (((word >> shift) & 0xF) > 9) return false;
  return true;
}

// A 6-byte BCD reference: page in eight digits, offset in four. Reading
// stops at the first word that is not four decimal digits.
std::optional<int32_t> read_bcd_reference(Reader& r) {
  unsigned words[BCD_REFERENCE_WORDS];
  for (unsigned& w : words)
    if (!is_bcd(w = cdword(r))) return std::nullopt;
  uint32_t page = static_cast<uint32_t>(bcd4(words[0])) * 10000u + static_cast<uint32_t>(bcd4(words[1]));
  return reference_position(page, static_cast<uint32_t>(bcd4(words[2])));
}

// Moves back to `before` over what was read since; a read that failed at
// the end of the book has not moved, and nothing is given back then.
void give_back(Reader& r, int32_t before) {
  int32_t now = cdtell(r);
  if (now > before) cdseek(r, before - now, 1);
}

// The size of a file, its position kept.
int64_t file_size(ReadFile& f) {
  int64_t at = f.tell();
  int64_t size = f.seek(0, 2);
  f.seek(at, 0);
  return size;
}

// Where a book position lies: the file, the offset in it, and how many
// bytes of the book follow there in that file.
struct Span {
  ReadFile* file = nullptr;
  int64_t offset = 0;
  int64_t available = 0;
};

int64_t block_position(int32_t start) { return static_cast<int64_t>(start) * 2048; }

// In table mode the entry whose file holds the position, as the disc
// reader's seek chooses it, opened when it is not yet; its bytes end at the
// next entry's start.
std::optional<Span> locate_in_table(Reader& r, int64_t position) {
  std::vector<FileEntry>& table = r.book.file_table();
  FileEntry* entry = nullptr;
  for (size_t i = table.size(); i-- > 0;) {
    if (block_position(table[i].start) <= position) {
      entry = &table[i];
      break;
    }
  }
  if (!entry) return std::nullopt;
  if (entry->handle < 0) {
    // An empty drive path would make the opening report an error.
    if (r.settings.drive_path.empty()) return std::nullopt;
    entry->handle = cdopen(r, entry->name);
  }
  ReadFile* file = r.book.file(entry->handle);
  if (!file) return std::nullopt;
  Span span{file, position - block_position(entry->start), 0};
  span.available = file_size(*file) - span.offset;
  for (const FileEntry& other : table) {
    int64_t next = block_position(other.start);
    if (next > position) span.available = std::min(span.available, next - position);
  }
  if (span.available <= 0) return std::nullopt;
  return span;
}

std::optional<Span> locate(Reader& r, int64_t position) {
  if (position < 0) return std::nullopt;
  if (has_flag(r, DF_TABLE)) return locate_in_table(r, position);
  ReadFile* file = r.book.file(r.book.current_handle);
  if (!file) return std::nullopt;
  int64_t available = file_size(*file) - position;
  if (available <= 0) return std::nullopt;
  return Span{file, position, available};
}

// Reads `length` bytes of the book from `position` into `out` in pieces;
// false when any of them lies outside the book or cannot be read. The
// files' positions are kept.
bool read_book_bytes(Reader& r, int64_t position, int64_t length, uint8_t* out) {
  while (length > 0) {
    std::optional<Span> span = locate(r, position);
    if (!span) return false;
    auto piece = static_cast<size_t>(std::min({length, span->available, static_cast<int64_t>(COPY_PIECE)}));
    int64_t at = span->file->tell();
    bool read = span->file->seek(span->offset, 0) >= 0 && span->file->read_once(out, piece) == piece;
    span->file->seek(at, 0);
    if (!read) return false;
    out += piece;
    position += static_cast<int64_t>(piece);
    length -= static_cast<int64_t>(piece);
  }
  return true;
}

// Whether the book holds every byte from `position` on for `length`: its
// first and its last are there (a damaged length asks for more than the
// book holds).
bool book_holds(Reader& r, int64_t position, int64_t length) {
  return length > 0 && locate(r, position) && locate(r, position + length - 1);
}

bool starts_with(const uint8_t* bytes, size_t size, std::string_view tag) {
  return size >= tag.size() && std::memcmp(bytes, tag.data(), tag.size()) == 0;
}

void append_le32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

bool media_layout(const Reader& r) { return epwing_layout(r); }

std::optional<ColorGraphicRef> read_color_graphic_ref(Reader& r) {
  int32_t before = cdtell(r);
  DataEnd end(r);
  auto type = static_cast<uint16_t>(cdword(r));
  bool fits = cdword(r) == GRAPHIC_SECOND_WORD;
  for (int i = 0; fits && i < GRAPHIC_ZERO_WORDS; ++i) fits = cdword(r) == 0;
  std::optional<int32_t> position;
  if (fits) position = read_bcd_reference(r);
  if (!position || end.reached()) {
    give_back(r, before);
    return std::nullopt;
  }
  return ColorGraphicRef{type, *position};
}

std::optional<SoundRef> read_sound_ref(Reader& r) {
  int32_t before = cdtell(r);
  DataEnd end(r);
  SoundRef s{};
  s.type = static_cast<uint16_t>(cdword(r));
  std::optional<int32_t> start, last;
  if (s.type < FIRST_CODE) s.format = static_cast<uint16_t>(cdword(r));
  if (s.type < FIRST_CODE && s.format < FIRST_CODE) start = read_bcd_reference(r);
  if (start) last = read_bcd_reference(r);
  if (!last || end.reached()) {
    give_back(r, before);
    return std::nullopt;
  }
  s.start = *start;
  s.end = *last;
  return s;
}

std::optional<MediaExtent> color_graphic_extent(Reader& r, int32_t data_position) {
  uint8_t header[GRAPHIC_HEADER];
  if (data_position < 0 || !read_book_bytes(r, data_position, GRAPHIC_HEADER, header) ||
      !starts_with(header, GRAPHIC_HEADER, GRAPHIC_TAG)) {
    return std::nullopt;
  }
  uint32_t length = header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
  MediaExtent file{{}, static_cast<int64_t>(data_position) + static_cast<int64_t>(GRAPHIC_HEADER), length};
  if (length > 0 && !book_holds(r, file.position, file.length)) return std::nullopt;
  return file;
}

std::optional<MediaExtent> sound_extent(Reader& r, int32_t start, int32_t end) {
  if (start < 0 || end < start) return std::nullopt;
  MediaExtent file{{}, start, static_cast<int64_t>(end) - start + 1};
  if (!book_holds(r, file.position, file.length)) return std::nullopt;
  uint8_t tag[4];
  size_t tagged = static_cast<size_t>(std::min<int64_t>(file.length, sizeof tag));
  if (!read_book_bytes(r, file.position, static_cast<int64_t>(tagged), tag)) return std::nullopt;
  if (starts_with(tag, tagged, MIDI_TAG)) return file;
  file.head = {'R', 'I', 'F', 'F'};
  append_le32(file.head, static_cast<uint32_t>(file.length + 4));
  file.head.insert(file.head.end(), {'W', 'A', 'V', 'E'});
  return file;
}

bool read_media(Reader& r, const MediaExtent& file, int64_t offset, uint8_t* out, size_t length) {
  if (offset < 0 || offset > file.size() || static_cast<int64_t>(length) > file.size() - offset) return false;
  auto head = static_cast<int64_t>(file.head.size());
  if (offset < head) {
    size_t part = static_cast<size_t>(std::min(head - offset, static_cast<int64_t>(length)));
    std::memcpy(out, file.head.data() + offset, part);
    out += part;
    offset += static_cast<int64_t>(part);
    length -= part;
  }
  return read_book_bytes(r, file.position + offset - head, static_cast<int64_t>(length), out);
}

namespace {

std::optional<std::vector<uint8_t>> read_whole(Reader& r, const std::optional<MediaExtent>& file) {
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(file->size()));
  if (!read_media(r, *file, 0, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> read_color_graphic(Reader& r, int32_t data_position) {
  return read_whole(r, color_graphic_extent(r, data_position));
}

std::optional<std::vector<uint8_t>> read_sound(Reader& r, int32_t start, int32_t end) {
  return read_whole(r, sound_extent(r, start, end));
}

}  // namespace yomido
