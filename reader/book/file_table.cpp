#include "reader/book/file_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/files.h"
#include "reader/book/disc.h"
#include "reader/core/errors.h"
#include "reader/state.h"

namespace yomido {
namespace {

// The Heibonsha World Encyclopedia disc: where each of its files begins.
// "start" covers block 0, page 1, where the index directory lies.
const FileEntry heibonsha_files[] = {
    {0, "start"},
    {1, "index/kana.idx"},
    {1401, "index/hyoki.idx"},
    {3827, "index/zkana.idx"},
    {5486, "title/zkana.txt"},
    {6939, "index/zhyoki.idx"},
    {10135, "title/zhyoki.txt"},
    {14254, "index/kkana.idx"},
    {15890, "title/kkana.txt"},
    {17343, "index/khyoki.idx"},
    {20622, "title/khyoki.txt"},
    {24910, "sekai/joken1.tbl"},
    {29378, "sekai/joken2.tbl"},
    {31721, "index/joken.idx"},
    {57816, "title/joken.txt"},
    {155892, "sekai/honmon.dat"},
    {241585, "copr/copr.dat"},
    {241586, "abstract/abstract.dat"},
    {241685, "sekai/zuhan.dat"},
    {282316, "gaiji/gai16.zen"},
    {282424, "gaiji/gai24.zen"},
    {282669, "gaiji/gai16.han"},
    {282675, "gaiji/gai24.han"},
};

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One entry line: the block number, an optional "," right after it, white
// space, then the name up to a blank, tab, CR or LF.
FileEntry parse_entry(const char* line) {
  FileEntry entry;
  const char* p = nullptr;
  entry.start = parse_number(line, &p);
  if (*p == ',') ++p;
  while (is_ascii_space(*p)) ++p;
  size_t length = std::strcspn(p, " \t\r\n");
  entry.name.assign(p, length);
  return entry;
}

}  // namespace

BookState::BookState() : builtin_table(std::begin(heibonsha_files), std::end(heibonsha_files)) {}

void load_file_table(Reader& r, const char* name) {
  BookState& b = r.book;
  close_book_files(r);
  if (has_flag(r, DF_TABLE) && !has_flag(r, DF_HEIBONSHA)) b.loaded_table.clear();
  set_flag(r, DF_TABLE, false);
  if (!name) {
    b.loaded_in_use = false;
    return;
  }
  // Opened exactly as named; a directory is refused, as DOS refused it.
  int fd = open_exact_fd(name);
  FILE* file = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!file) {
    if (fd >= 0) {
      int saved = errno;
      close(fd);
      errno = saved;
    }
    error_system(r, name, errno);
    report_error(r, ERR_FILE_TABLE_OPEN);
    b.loaded_in_use = true;
    return;
  }
  std::vector<FileEntry> entries;
  char line[512];
  size_t line_number = 0;
  // The next line that is not a comment; false at the end of the file.
  auto next_entry_line = [&] {
    bool got;
    do {
      got = std::fgets(line, sizeof line, file) != nullptr;
      line_number += got;
    } while (got && line[0] == '#');
    return got;
  };
  while (entries.size() < MAX_LOADED_ENTRIES && next_entry_line()) entries.push_back(parse_entry(line));
  // Positions in the files of the lines after the last entry would be read
  // in the last file: that is said, once.
  if (entries.size() == MAX_LOADED_ENTRIES && next_entry_line()) {
    error_note(r, std::string(name) + ":" + std::to_string(line_number),
               "ignored with the lines after it: a table holds at most " + std::to_string(MAX_LOADED_ENTRIES) +
                   " files");
  }
  std::fclose(file);
  b.loaded_table = std::move(entries);
  b.loaded_in_use = true;
  set_flag(r, DF_TABLE, true);
}

bool file_table_is_builtin(const Reader& r) { return !r.book.loaded_in_use; }

void close_book_files(Reader& r) {
  BookState& b = r.book;
  OutputStream& out = r.io.output();
  if (has_flag(r, DF_TABLE)) {
    for (FileEntry& entry : b.file_table()) {
      if (entry.handle < 0) continue;
      if (debug_on(r)) out.printf("close %d(%s)\n", entry.handle, entry.name.c_str());
      int16_t handle = entry.handle;
      entry.handle = -1;
      close_handle(r, handle);
    }
  } else {
    if (debug_on(r)) out.printf("close %d\n", b.current_handle);
    close_handle(r, b.current_handle);
  }
  // Every other file the reader still holds goes too (a file left open by a
  // command that ended in an error), and no entry of either table keeps a
  // handle that is no longer open.
  b.open_files.clear();
  for (FileEntry& entry : b.builtin_table) entry.handle = -1;
  for (FileEntry& entry : b.loaded_table) entry.handle = -1;
  b.current_handle = -1;
}

}  // namespace yomido
