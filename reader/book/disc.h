// The disc reader: a position in the book, read by byte and word.
#pragma once

#include <cstdint>
#include <string>

namespace yomido {

struct Reader;

// Opens a file of the book: drive_path followed by the name, lower-cased
// (and with "." appended under DF_ADD_DOT), found whatever the case of the
// names on disk, also inside a disc image that the path goes into. A
// negative handle when it cannot be opened.
int16_t cdopen(Reader& r, const std::string& name);
// The current book position; -1 after an ignored error.
int32_t cdtell(Reader& r);
// Origin 0: a book position; 1: relative to the current position; 2:
// relative to the end of the current file. Returns the new position within
// the current file (-1 after an ignored error).
int32_t cdseek(Reader& r, int32_t offset, int origin);
int32_t seek_page(Reader& r, int32_t page);
int cdbyte(Reader& r);
unsigned cdword(Reader& r);
uint32_t cddword(Reader& r);
// A book position from a 6-byte reference: 32-bit page, 16-bit offset.
int32_t read_position(Reader& r);
// The same from eight packed decimal digits of page and four of offset.
int32_t read_bcd_position(Reader& r);
int32_t bcd4(unsigned word);

// Whether the data of the book ended since the mark was made: a read found
// nothing (past the end of the book, error 9) and, with errors ignored, gave
// 0 in its place. A loop over records whose count a damaged book gives
// stops there, as nothing of its records is left to read; reading on would
// give zeros and an error line for every byte of every record it counts.
class DataEnd {
 public:
  explicit DataEnd(const Reader& r);
  bool reached() const;
  // Marks again from here.
  void reset();

 private:
  const Reader& r_;
  uint32_t mark_;
};

// Opens a file read-only under exactly that name (not through drive_path,
// no lower-casing, no "." added). A negative handle when it cannot be
// opened, with errno set.
int16_t open_exact(Reader& r, const std::string& name);
// Closes a handle the reader opened; a handle that is not open is ignored.
void close_handle(Reader& r, int16_t handle);
// Positions a handle's file directly, not through the book's position (the
// catalog walk). Returns the new file position, -1 when refused.
int32_t file_seek(Reader& r, int16_t handle, int32_t offset, int origin);

}  // namespace yomido
