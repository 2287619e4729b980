// The disc reader: a position in the book, read by byte and word.
#pragma once

#include <cstdint>
#include <string>

#include "reader/book/format.h"
#include "reader/state.h"

namespace yomido {

// Opens a file of the book: drive_path followed by the name, lower-cased
// (and with "." appended under DF_ADD_DOT), found whatever the case of the
// names on disk, also inside a disc image that the path goes into. A
// negative handle when it cannot be opened.
int16_t cdopen(Reader& r, const std::string& name);
// The current book position; -1 after an ignored error.
inline int32_t cdtell(Reader& r);
// Origin 0: a book position; 1: relative to the current position; 2:
// relative to the end of the current file. Returns the new position within
// the current file (-1 after an ignored error).
int32_t cdseek(Reader& r, int32_t offset, int origin);
int32_t seek_page(Reader& r, int32_t page);
inline int cdbyte(Reader& r);
inline unsigned cdword(Reader& r);
// n bytes, as n cdbyte calls read them (each with its retry).
void cdbytes(Reader& r, unsigned char* dst, size_t n);

// The next n bytes of the current file, in any mode, when its buffer holds
// them, moved past: what cdbyte reads there. Null otherwise.
inline const unsigned char* cd_take_any(Reader& r, size_t n) {
  ReadFile* f = r.book.file(r.book.current_handle);
  return f ? f->take(n) : nullptr;
}

// The next n bytes of a single-file book when the reader's buffer holds
// them, moved past: what cdbyte and cdword give there, with no system call,
// no message and no error possible. *position, when given, receives their
// book position (what cdtell gave before). Null when the reader would have
// more to do: table mode, no file, bytes not in the buffer, or the one-call-
// per-read mode; nothing has moved then. With n = 0 it asks for the
// position alone.
inline const unsigned char* cd_take(Reader& r, size_t n, int32_t* position = nullptr) {
  if (has_flag(r, DF_TABLE)) return nullptr;
  ReadFile* f = r.book.file(r.book.current_handle);
  if (!f) return nullptr;
  int64_t at;
  const unsigned char* p = f->take(n, &at);
  if (p && position) *position = static_cast<int32_t>(at);
  return p;
}

// The bytes of a single-file book that the reader's buffer holds from the
// position on, not moved past (see cd_take); *available receives their
// count, *position, when given, their book position. Null when cd_take
// would give nothing.
inline const unsigned char* cd_held(Reader& r, size_t* available, int32_t* position = nullptr) {
  if (has_flag(r, DF_TABLE)) return nullptr;
  ReadFile* f = r.book.file(r.book.current_handle);
  if (!f) return nullptr;
  int64_t at;
  const unsigned char* p = f->held(available, &at);
  if (p && position) *position = static_cast<int32_t>(at);
  return p;
}

// Moves n bytes on, as cdseek(r, n, 1) does: within the buffer of a
// single-file book at no cost, unless debug lines show the seek.
inline void cd_skip(Reader& r, int32_t n) {
  if (n >= 0 && !debug_on(r) && cd_take(r, static_cast<size_t>(n))) return;
  cdseek(r, n, 1);
}

inline uint32_t cddword(Reader& r);
// A book position from a 6-byte reference: 32-bit page, 16-bit offset.
inline int32_t read_position(Reader& r);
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
  explicit DataEnd(const Reader& r) : r_(r), mark_(r.book.failed_reads) {}
  bool reached() const { return r_.book.failed_reads != mark_; }
  // Marks again from here.
  void reset() { mark_ = r_.book.failed_reads; }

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

// cdbyte, cdword and cdtell when the buffer does not serve them: the read,
// the retry, the table, the errors.
int cdbyte_unbuffered(Reader& r);
unsigned cdword_unbuffered(Reader& r);
int32_t cdtell_unbuffered(Reader& r);

// In single-file mode cdtell is the file's position, which the buffer knows.
inline int32_t cdtell(Reader& r) {
  int32_t at;
  if (cd_take(r, 0, &at)) return at;
  return cdtell_unbuffered(r);
}

inline int cdbyte(Reader& r) {
  if (const unsigned char* p = cd_take_any(r, 1)) return *p;
  return cdbyte_unbuffered(r);
}

// cdword asks for the position only for its retry: in single-file mode that
// does nothing else while the file is open, so a word that the buffer holds
// is read without it. In table mode cdtell also checks the handle against
// the table, and is kept.
inline unsigned cdword(Reader& r) {
  if (const unsigned char* two = cd_take(r, 2)) return two[0] * 256u + two[1];
  return cdword_unbuffered(r);
}

inline uint32_t cddword(Reader& r) {
  uint32_t high = cdword(r);
  uint32_t low = cdword(r);
  return high * 65536u + low;
}

// The book position that a reference's page and offset give.
constexpr int32_t reference_position(uint32_t page, uint32_t offset) {
  return static_cast<int32_t>((page - 1u) * static_cast<uint32_t>(PAGE_SIZE) + offset);
}

inline int32_t read_position(Reader& r) {
  uint32_t page = cddword(r);
  uint32_t offset = cdword(r);
  return reference_position(page, offset);
}

}  // namespace yomido
