#include "reader/book/catalog.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/codeconv.h"
#include "platform/files.h"
#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/book/format.h"
#include "reader/book/jis.h"
#include "reader/core/errors.h"
#include "reader/state.h"

namespace yomido {
namespace {

enum class Layout { epwing, eb, heibonsha };

// The catalog files of the three layouts, in the order they are tried.
constexpr const char* CATALOG_NAMES[] = {catalog::EPWING.file, catalog::EB.file, catalog::HEIBONSHA_FILE};

// The first title follows the header and the record's first word.
constexpr int32_t FIRST_TITLE = catalog::HEADER + catalog::TITLE_AT;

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
  for (size_t i = 0; i < catalog::DIRECTORY_BYTES; ++i) name += static_cast<char>(cdbyte(r));
  return directory_name(name);
}

// The bytes of a file, at most 1 MB: a catalog is a few pages.
std::string read_catalog_file(ReadFile& file) {
  std::string bytes;
  char block[4096];
  for (;;) {
    size_t n = file.read(reinterpret_cast<unsigned char*>(block), sizeof block);
    bytes.append(block, n);
    if (n < sizeof block || bytes.size() > (1u << 20)) return bytes;
  }
}

std::vector<CatalogRecord> catalog_records(const std::string& bytes, const catalog::RecordLayout& layout) {
  std::vector<CatalogRecord> books;
  if (bytes.size() < 2) return books;
  unsigned count = static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]);
  for (unsigned i = 0; i < count; ++i) {
    size_t at = catalog::HEADER + i * layout.record;
    size_t directory_at = at + catalog::TITLE_AT + layout.title;
    if (directory_at + catalog::DIRECTORY_BYTES > bytes.size()) break;
    books.push_back({bytes.substr(at + catalog::TITLE_AT, layout.title),
                     directory_name(bytes.substr(directory_at, catalog::DIRECTORY_BYTES)),
                     bytes.substr(at, layout.record)});
  }
  return books;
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
    file_seek(r, b.current_handle, catalog::HEIBONSHA_TITLE_AT, 0);
  } else {
    count = cdword(r);
    file_seek(r, b.current_handle, FIRST_TITLE, 0);
  }
  // A count that runs past the end of the catalog lists what is there.
  DataEnd end(r);
  for (; count != 0; --count) {
    std::string title = read_title(r, eb ? catalog::EB.title : catalog::EPWING.title);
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
    const catalog::RecordLayout& entry = eb ? catalog::EB : catalog::EPWING;
    file_seek(r, b.current_handle, static_cast<int32_t>(entry.record - entry.title - catalog::DIRECTORY_BYTES), 1);
  }
  close_catalog(r);
  return std::nullopt;
}

std::optional<CatalogListing> read_catalog(const std::string& drive_path, int* reason) {
  constexpr CatalogKind kinds[] = {CatalogKind::epwing, CatalogKind::eb, CatalogKind::heibonsha};
  if (reason) *reason = ENOENT;
  for (size_t i = 0; i < 3; ++i) {
    std::unique_ptr<ReadFile> file = open_dos_file(drive_path + CATALOG_NAMES[i]);
    if (!file) {
      if (reason && errno != ENOENT) *reason = errno;
      continue;
    }
    std::string bytes = read_catalog_file(*file);
    CatalogListing listing{kinds[i], {}};
    if (kinds[i] == CatalogKind::heibonsha) {
      if (bytes.size() >= catalog::HEIBONSHA_TITLE_AT + catalog::HEIBONSHA_TITLE) {
        listing.books.push_back({bytes.substr(catalog::HEIBONSHA_TITLE_AT, catalog::HEIBONSHA_TITLE), "", bytes});
      }
    } else {
      listing.books = catalog_records(bytes, kinds[i] == CatalogKind::eb ? catalog::EB : catalog::EPWING);
    }
    return listing;
  }
  return std::nullopt;
}

std::optional<std::string> book_directory(const Reader& r) {
  const Settings& s = r.settings;
  if (!s.book_file.empty() || has_flag(r, DF_TABLE) || s.drive_path.empty() || s.book_number < 0) return std::nullopt;
  // The first catalog found decides, as for select_book.
  std::optional<CatalogListing> listing = read_catalog(s.drive_path);
  if (!listing || static_cast<size_t>(s.book_number) >= listing->books.size()) return std::nullopt;
  const std::string& directory = listing->books[static_cast<size_t>(s.book_number)].directory;
  if (directory.empty()) return std::nullopt;
  return directory;
}

int16_t open_book(Reader& r) {
  if (!r.settings.book_file.empty()) {
    int16_t handle = open_exact(r, r.settings.book_file);
    if (handle < 0) error_missing_book_file(r, r.settings.book_file, errno);
    return handle;
  }
  if (has_flag(r, DF_TABLE)) {
    cdseek(r, 0, 0);
    return r.book.current_handle;
  }
  if (std::optional<std::string> path = select_book(r, r.settings.book_number)) {
    int16_t handle = cdopen(r, *path);
    if (handle < 0 && !r.settings.drive_path.empty()) {
      error_missing_book_file(r, r.settings.drive_path + *path, errno);
    }
    return handle;
  }
  error_message(r, "文書番号が不適当です（-B オプション）\n");
  report_error(r, ERR_BAD_BOOK);
  return -1;
}

}  // namespace yomido
