#include "reader/book/disc.h"

#include <cerrno>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/codeconv.h"
#include "platform/files.h"
#include "reader/book/format.h"
#include "reader/core/errors.h"
#include "reader/state.h"

namespace yomido {
namespace {


bool table_mode(const Reader& r) { return has_flag(r, DF_TABLE); }

// Book position of a table entry's first byte, in 32 bits as the book's
// positions are.
int32_t block_position(int32_t start) { return static_cast<int32_t>(static_cast<uint32_t>(start) * static_cast<uint32_t>(PAGE_SIZE)); }

// Handles are the reader's own numbers, the lowest free one from 3 up, as a
// fresh process numbers its files: the debug lines then do not depend on
// what the process inherited.
constexpr int16_t FIRST_HANDLE = BookState::FIRST_HANDLE;

ReadFile* file_of(Reader& r, int16_t handle) { return r.book.file(handle); }

int16_t keep_open(Reader& r, std::unique_ptr<ReadFile> file) {
  if (!file) return -1;
  auto& files = r.book.open_files;
  size_t slot = 0;
  while (slot < files.size() && files[slot]) ++slot;
  if (slot > static_cast<size_t>(INT16_MAX - FIRST_HANDLE)) {
    errno = EMFILE;
    return -1;
  }
  if (slot == files.size()) files.emplace_back();
  files[slot] = std::move(file);
  r.search.sorted_pages.forget();  // the handle may have named another file
  return static_cast<int16_t>(FIRST_HANDLE + slot);
}

// The file position of a handle; -1 when it is not open.
int64_t file_tell(Reader& r, int16_t handle) {
  ReadFile* f = file_of(r, handle);
  return f ? f->tell() : -1;
}

size_t read_current(Reader& r, unsigned char* dst, size_t n) {
  ReadFile* f = file_of(r, r.book.current_handle);
  return f ? f->read(dst, n) : 0;
}

// The next n bytes of the current file when the page of its map that
// holds the position (ReadFile::refill), taken into use as a read would
// take it, has them all: what a read of them gives. Null otherwise, nothing
// moved.
const unsigned char* take_from_next_block(Reader& r, size_t n) {
  ReadFile* f = file_of(r, r.book.current_handle);
  return f && f->refill() ? f->take(n) : nullptr;
}

// The name of the last path component has no "." of its own.
bool lacks_extension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash);
}

}  // namespace

int16_t open_exact(Reader& r, const std::string& name) {
  int fd = open_exact_fd(name);
  if (fd < 0) return -1;
  return keep_open(r, std::make_unique<ReadFile>(fd, r.book.one_call_per_read, &r.book.block_budget));
}

void close_handle(Reader& r, int16_t handle) {
  auto& files = r.book.open_files;
  if (handle < FIRST_HANDLE) return;
  auto slot = static_cast<size_t>(handle - FIRST_HANDLE);
  if (slot < files.size()) files[slot].reset();
  r.search.sorted_pages.forget();
  // Free slots at the end are dropped: the list holds open files only up
  // to the highest handle in use.
  while (!files.empty() && !files.back()) files.pop_back();
}

int32_t file_seek(Reader& r, int16_t handle, int32_t offset, int origin) {
  ReadFile* f = file_of(r, handle);
  if (!f) return -1;
  return static_cast<int32_t>(f->seek(offset, origin));
}

int16_t cdopen(Reader& r, const std::string& name) {
  if (r.settings.drive_path.empty()) {
    error_message(r, "CD-ROM のドライブを設定してください\n");
    error_message(r, "（環境変数 CDDRIVE、もしくは -D オプション）\n");
    report_error(r, ERR_NO_DRIVE);
    errno = ENOENT;
    return -1;
  }
  std::string path = r.settings.drive_path + name;
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (has_flag(r, DF_ADD_DOT) && lacks_extension(path)) path += '.';
  int16_t handle = -1;
  if (path.size() > MAX_PATH_TEXT) errno = ENAMETOOLONG;
  else handle = keep_open(r, open_dos_file(path, r.book.one_call_per_read, &r.book.block_budget));
  int saved = errno;
  if (debug_on(r)) {
    // The path is a file name as the user's system holds it: not converted.
    OutputStream& out = r.io.output();
    out.write("Open file ");
    out.write_unconverted(path);
    out.printf(" as %d.\n", handle);
  }
  errno = saved;
  return handle;
}

int32_t cdtell_unbuffered(Reader& r) {
  BookState& b = r.book;
  if (b.current_handle < 0) {
    error_message(r, "error in cdtell: file not open\n");
    report_error(r, ERR_TELL_NOT_OPEN);
    return -1;
  }
  int64_t pos = file_tell(r, b.current_handle);
  if (!table_mode(r)) return static_cast<int32_t>(pos);
  for (const FileEntry& entry : b.file_table())
    if (entry.handle == b.current_handle) return static_cast<int32_t>(block_position(entry.start) + pos);
  error_message(r, "error in cdtell: file_table out (%d)\n", b.current_handle);
  for (const FileEntry& entry : b.file_table())
    error_message(r, "%2d:%6ld:%s\n", entry.handle, static_cast<long>(entry.start), entry.name.c_str());
  report_error(r, ERR_TELL_TABLE);
  return -1;
}

int32_t cdseek(Reader& r, int32_t offset, int origin) {
  BookState& b = r.book;
  if (debug_on(r))
    r.io.output().printf("cdseek(%ld,%d) on %d\n", static_cast<long>(offset), origin, b.current_handle);
  if (origin == 0 && table_mode(r)) {
    std::vector<FileEntry>& table = b.file_table();
    FileEntry* entry = nullptr;
    // A negative offset is no book position and lies before every file, also
    // before an entry whose start is negative in a damaged table: the -1 that
    // cdtell gives after an ignored error must not lead back into a file,
    // which would let a read that failed at the end of the book go round
    // the book's files without end.
    for (size_t i = table.size(); offset >= 0 && i-- > 0;) {
      if (block_position(table[i].start) <= offset) {
        entry = &table[i];
        break;
      }
    }
    if (!entry) {
      error_message(r, "cdseek error at %ld(%ld:%ld)", static_cast<long>(offset),
                    static_cast<long>(offset / PAGE_SIZE), static_cast<long>(offset & 0x7FF));
      report_error(r, ERR_SEEK_NO_ENTRY);
      return -1;
    }
    if (b.current_handle != entry->handle) r.search.sorted_pages.forget();
    b.current_handle = entry->handle;
    if (b.current_handle < 0) {
      int16_t handle = cdopen(r, entry->name);
      entry->handle = handle;
      b.current_handle = handle;
      if (handle < 0) {
        error_system(r, entry->name, errno);
        report_error(r, ERR_SEEK_OPEN);
        return -1;
      }
    }
    ReadFile* f = file_of(r, b.current_handle);
    int64_t pos = f ? f->seek(static_cast<int64_t>(offset) - block_position(entry->start), 0) : -1;
    if (pos < 0) {
      error_message(r, "cdseek error on %s at %ld", entry->name.c_str(), static_cast<long>(offset));
      report_error(r, ERR_SEEK_IN_FILE);
      return -1;
    }
    return static_cast<int32_t>(pos);
  }
  int32_t pos = file_seek(r, b.current_handle, offset, origin);
  if (pos < 0) {
    if (origin != 0) return cdseek(r, cdtell(r), 0);
    error_message(r, "cdseek error at %ld(%ld:%ld) of %d", static_cast<long>(offset),
                  static_cast<long>(offset / PAGE_SIZE), static_cast<long>(offset & 0x7FF), b.current_handle);
    report_error(r, ERR_SEEK);
    return -1;
  }
  return pos;
}

int32_t seek_page(Reader& r, int32_t page) {
  if (page >= 1) return cdseek(r, static_cast<int32_t>(static_cast<uint32_t>(page - 1) * static_cast<uint32_t>(PAGE_SIZE)), 0);
  error_message(r, "ページ番号が不正です(%ld)\n", static_cast<long>(page));
  report_error(r, ERR_BAD_PAGE);
  return -1;
}

int cdbyte_unbuffered(Reader& r) {
  if (const unsigned char* p = take_from_next_block(r, 1)) return *p;
  unsigned char c;
  if (read_current(r, &c, 1) == 1) return c;
  if (debug_on(r)) r.io.output().write("cdbyte retry\n");
  cdseek(r, cdtell(r), 0);
  if (read_current(r, &c, 1) == 1) return c;
  error_message(r, "データ読み込みに失敗しました(BYTE:pos=%ld)\n", static_cast<long>(cdtell(r)));
  report_error(r, ERR_READ);
  ++r.book.failed_reads;
  return 0;
}

void cdbytes(Reader& r, unsigned char* dst, size_t n) {
  if (const unsigned char* p = cd_take_any(r, n)) {
    std::memcpy(dst, p, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(cdbyte(r));
}

unsigned cdword_unbuffered(Reader& r) {
  // In table mode the position that the retry needs also checks the handle.
  if (!table_mode(r)) {
    if (const unsigned char* two = take_from_next_block(r, 2)) return two[0] * 256u + two[1];
  }
  int32_t p = cdtell(r);
  unsigned char two[2];
  if (read_current(r, two, 2) == 2) return two[0] * 256u + two[1];
  if (debug_on(r)) r.io.output().write("cdword retry\n");
  cdseek(r, p, 0);
  unsigned high = static_cast<unsigned>(cdbyte(r));
  unsigned low = static_cast<unsigned>(cdbyte(r));
  return high * 256u + low;
}

int32_t read_bcd_position(Reader& r) {
  unsigned w1 = cdword(r);
  unsigned w2 = cdword(r);
  unsigned w3 = cdword(r);
  uint32_t page = static_cast<uint32_t>(bcd4(w1)) * 10000u + static_cast<uint32_t>(bcd4(w2));
  uint32_t offset = static_cast<uint32_t>(bcd4(w3));
  return static_cast<int32_t>((page - 1u) * static_cast<uint32_t>(PAGE_SIZE) + offset);
}

int32_t bcd4(unsigned word) {
  return static_cast<int32_t>((word & 0xF) + ((word >> 4) & 0xF) * 10 + ((word >> 8) & 0xF) * 100 +
                              ((word >> 12) & 0xF) * 1000);
}

}  // namespace yomido
