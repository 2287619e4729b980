#include "reader/book/catalog.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/codeconv.h"
#include "platform/files.h"
#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/book/jis.h"
#include "reader/core/errors.h"
#include "reader/state.h"

namespace yomido {
namespace {

enum class Layout { epwing, eb, heibonsha };

// The catalog files of the three layouts, in the order they are tried.
constexpr const char* CATALOG_NAMES[] = {"catalogs", "catalog", "catalog/catalog1"};

// Where a catalog's entries lie: the count is the first word; the first
// title follows at ENTRIES, each entry's directory name right after its
// title; an entry takes `entry` bytes in all.
constexpr int32_t ENTRIES = 18;
constexpr size_t DIRECTORY_BYTES = 8;
struct EntryLayout {
  const char* file;
  size_t title;
  size_t entry;
};
constexpr EntryLayout EPWING_ENTRIES{"catalogs", 80, 164};
constexpr EntryLayout EB_ENTRIES{"catalog", 30, 40};

// Opens the catalog of the drive and records its layout in the flags. When
// none opens, *failure receives the system's reason for each name.
bool open_catalog(Reader& r, Layout& layout, int (&failure)[3]) {
  BookState& b = r.book;
  b.current_handle = cdopen(r, CATALOG_NAMES[0]);
  failure[0] = errno;
  layout = Layout::epwing;
  if (b.current_handle >= 0) return true;
  set_flag(r, DF_EB, true);
  b.current_handle = cdopen(r, CATALOG_NAMES[1]);
  failure[1] = errno;
  layout = Layout::eb;
  if (b.current_handle >= 0) return true;
  set_flag(r, DF_EB, false);
  set_flag(r, DF_HEIBONSHA, true);
  b.current_handle = cdopen(r, CATALOG_NAMES[2]);
  failure[2] = errno;
  layout = Layout::heibonsha;
  return b.current_handle >= 0;
}

// The drive path as the user gave it, without the "/" that normalising added.
std::string drive_as_given(const Reader& r) {
  std::string drive = r.settings.drive_path;
  if (drive.size() > 1 && drive.back() == '/') drive.pop_back();
  return drive;
}

// Names why no catalog opened: the drive itself when it cannot be read,
// else a catalog that is there but cannot be opened, else the first name.
void name_missing_catalog(Reader& r, const int (&failure)[3]) {
  if (r.settings.drive_path.empty()) return;  // error 1 has said so
  if (int drive = drive_path_error(r.settings.drive_path)) {
    error_path(r, drive_as_given(r), drive);
    return;
  }
  size_t named = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (failure[i] != ENOENT) {
      named = i;
      break;
    }
  }
  error_path(r, r.settings.drive_path + CATALOG_NAMES[named], failure[named]);
}

// A title as text: its bytes in English mode, else its JIS codes as
// Shift-JIS. Like the C string it is, it ends at its first 0 byte.
std::string read_title(Reader& r, size_t bytes) {
  std::string title;
  if (has_flag(r, DF_ENGLISH)) {
    for (size_t i = 0; i < bytes; ++i) title += static_cast<char>(cdbyte(r));
  } else {
    for (size_t i = 0; i < bytes / 2; ++i) {
      uint16_t sjis = jis_to_sjis(static_cast<uint16_t>(cdword(r)));
      title += static_cast<char>(sjis >> 8);
      title += static_cast<char>(sjis & 0xFF);
    }
  }
  return title.substr(0, std::strlen(title.c_str()));
}

// The directory name: 8 bytes, cut at the first blank (or 0 byte).
std::string directory_name(std::string name) { return name.substr(0, name.find_first_of(std::string(" \0", 2))); }

std::string read_directory(Reader& r) {
  std::string name;
  for (size_t i = 0; i < DIRECTORY_BYTES; ++i) name += static_cast<char>(cdbyte(r));
  return directory_name(name);
}

// The directory of entry `book` of a catalog, read straight from its file.
std::optional<std::string> directory_in(const std::string& drive_path, const EntryLayout& layout, int book) {
  std::string path = drive_path + layout.file;
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::unique_ptr<ReadFile> file = open_dos_file(path);
  if (!file) return std::nullopt;
  unsigned char count[2];
  if (file->read(count, 2) != 2) return std::string();
  if (book >= (count[0] << 8 | count[1])) return std::string();
  int64_t at = ENTRIES + static_cast<int64_t>(book) * static_cast<int64_t>(layout.entry) +
               static_cast<int64_t>(layout.title);
  unsigned char name[DIRECTORY_BYTES];
  if (file->seek(at, 0) != at || file->read(name, sizeof name) != sizeof name) return std::string();
  return directory_name(std::string(reinterpret_cast<const char*>(name), sizeof name));
}

void close_catalog(Reader& r) {
  close_handle(r, r.book.current_handle);
  r.book.current_handle = -1;
}

}  // namespace

std::optional<std::string> select_book(Reader& r, int book) {
  BookState& b = r.book;
  close_book_files(r);
  if (has_flag(r, DF_TABLE)) return std::nullopt;
  set_flag(r, DF_HEIBONSHA, false);
  set_flag(r, DF_EB, false);
  Layout layout;
  int failure[3] = {};
  if (!open_catalog(r, layout, failure)) {
    name_missing_catalog(r, failure);
    error_message(r, "カタログ・ファイルが見つかりません\n");
    report_error(r, ERR_NO_CATALOG);
    return std::nullopt;
  }
  OutputStream& out = r.io.output();
  const bool eb = layout == Layout::eb;
  unsigned count;
  if (layout == Layout::heibonsha) {
    count = 1;
    file_seek(r, b.current_handle, 6, 0);
  } else {
    count = cdword(r);
    file_seek(r, b.current_handle, ENTRIES, 0);
  }
  // A count that runs past the end of the catalog lists what is there.
  DataEnd end(r);
  for (; count != 0; --count) {
    std::string title = read_title(r, eb ? EB_ENTRIES.title : EPWING_ENTRIES.title);
    if (layout != Layout::heibonsha && end.reached()) break;
    if (layout == Layout::heibonsha) {
      close_catalog(r);
      if (book < 0) out.printf("%s\n", title.c_str());
      set_flag(r, DF_TABLE, true);
      b.loaded_in_use = false;
      return "start";
    }
    if (book < 0) out.printf("-B%d ; %s : ", -1 - book, title.c_str());
    std::string directory = read_directory(r);
    if (book < 0) out.printf("%s\n", directory.c_str());
    if (book == 0) {
      close_catalog(r);
      return directory + (eb ? "/start" : "/data/honmon");
    }
    --book;
    const EntryLayout& entry = eb ? EB_ENTRIES : EPWING_ENTRIES;
    file_seek(r, b.current_handle, static_cast<int32_t>(entry.entry - entry.title - DIRECTORY_BYTES), 1);
  }
  close_catalog(r);
  return std::nullopt;
}

std::optional<std::string> book_directory(const Reader& r) {
  const Settings& s = r.settings;
  if (!s.book_file.empty() || has_flag(r, DF_TABLE) || s.drive_path.empty() || s.book_number < 0) return std::nullopt;
  // The first catalog found decides, as for select_book.
  for (const EntryLayout* layout : {&EPWING_ENTRIES, &EB_ENTRIES}) {
    if (std::optional<std::string> directory = directory_in(s.drive_path, *layout, s.book_number)) {
      if (directory->empty()) return std::nullopt;
      return directory;
    }
  }
  return std::nullopt;
}

int16_t open_book(Reader& r) {
  if (!r.settings.book_file.empty()) {
    int16_t handle = open_exact(r, r.settings.book_file);
    if (handle < 0) error_path(r, r.settings.book_file, errno);
    return handle;
  }
  if (has_flag(r, DF_TABLE)) {
    cdseek(r, 0, 0);
    return r.book.current_handle;
  }
  if (std::optional<std::string> path = select_book(r, r.settings.book_number)) {
    int16_t handle = cdopen(r, *path);
    if (handle < 0 && !r.settings.drive_path.empty()) error_path(r, r.settings.drive_path + *path, errno);
    return handle;
  }
  error_message(r, "文書番号が不適当です（-B オプション）\n");
  report_error(r, ERR_BAD_BOOK);
  return -1;
}

}  // namespace yomido
