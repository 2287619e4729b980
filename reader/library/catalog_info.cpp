#include "reader/library/catalog_info.h"

#include <cerrno>
#include <cstring>

#include "platform/codeconv.h"
#include "platform/files.h"
#include "reader/book/disc.h"
#include "reader/book/index_directory.h"
#include "reader/book/jis.h"
#include "reader/core/errors.h"
#include "reader/state.h"

namespace yomido {
namespace {

// A catalog's layout: the file, the size of a record and where its parts lie.
struct CatalogLayout {
  const char* file;
  Layout layout;
  size_t record_size;
  size_t title_bytes;
};

constexpr CatalogLayout CATALOGS[] = {
    {"catalogs", Layout::epwing, 164, 80},
    {"catalog", Layout::eb, 40, 30},
    {"catalog/catalog1", Layout::heibonsha, 0, 80},
};
// The first record begins after the catalog's 16-byte header; the title
// 2 bytes into a record, the directory name after the title.
constexpr size_t HEADER = 16;
constexpr size_t TITLE_AT = 2;
constexpr size_t DIRECTORY_BYTES = 8;
// Where an EPWING record names its gaiji fonts: four names of 8 bytes each
// for the heights 16, 24, 30 and 48, full width first, then half width.
constexpr size_t FULL_FONTS_AT = 100;
constexpr size_t HALF_FONTS_AT = 132;
constexpr int FONT_HEIGHTS[] = {16, 24, 30, 48};
// Heibonsha titles lie 6 bytes into its catalog.
constexpr size_t HEIBONSHA_TITLE_AT = 6;
// A catalog lists at most this many books, whatever its count says.
constexpr unsigned MAX_BOOKS = 256;

std::vector<unsigned char> read_all(ReadFile& file) {
  std::vector<unsigned char> bytes;
  unsigned char block[4096];
  for (;;) {
    size_t n = file.read(block, sizeof block);
    bytes.insert(bytes.end(), block, block + n);
    if (n < sizeof block || bytes.size() > (1u << 20)) return bytes;
  }
}

// JIS X 0208 codes up to the first 0 word, in UTF-8.
std::string jis_title(const unsigned char* p, size_t bytes) {
  std::string sjis;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    auto code = static_cast<uint16_t>(p[i] << 8 | p[i + 1]);
    if (code == 0) break;
    uint16_t s = jis_to_sjis(code);
    if (s >> 8) sjis += static_cast<char>(s >> 8);
    sjis += static_cast<char>(s & 0xFF);
  }
  return sjis_to_utf8(sjis);
}

// A name of at most `bytes` bytes, cut at its first blank or 0 byte.
std::string short_name(const unsigned char* p, size_t bytes) {
  std::string name(reinterpret_cast<const char*>(p), bytes);
  return name.substr(0, name.find_first_of(std::string(" \0", 2)));
}

std::vector<GaijiFont> font_names(const unsigned char* record) {
  std::vector<GaijiFont> fonts;
  for (bool full : {true, false}) {
    const unsigned char* names = record + (full ? FULL_FONTS_AT : HALF_FONTS_AT);
    for (size_t i = 0; i < 4; ++i) {
      std::string name = short_name(names + 8 * i, 8);
      if (!name.empty()) fonts.push_back({name, FONT_HEIGHTS[i], full});
    }
  }
  return fonts;
}

uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

std::vector<BookInfo> read_catalog_info(const std::string& drive) {
  int reason = ENOENT;
  for (const CatalogLayout& c : CATALOGS) {
    std::unique_ptr<ReadFile> file = open_dos_file(drive + c.file);
    if (!file) {
      if (errno != ENOENT) reason = errno;
      continue;
    }
    std::vector<unsigned char> bytes = read_all(*file);
    std::vector<BookInfo> books;
    if (c.layout == Layout::heibonsha) {
      if (bytes.size() < HEIBONSHA_TITLE_AT + c.title_bytes) break;
      books.push_back({.title = jis_title(&bytes[HEIBONSHA_TITLE_AT], c.title_bytes), .layout = c.layout});
      return books;
    }
    if (bytes.size() < HEADER) break;
    unsigned count = std::min<unsigned>(be16(bytes.data()), MAX_BOOKS);
    for (unsigned i = 0; i < count; ++i) {
      size_t at = HEADER + i * c.record_size;
      if (at + c.record_size > bytes.size()) break;
      const unsigned char* record = &bytes[at];
      BookInfo info;
      info.number = static_cast<int>(i);
      info.title = jis_title(record + TITLE_AT, c.title_bytes);
      info.directory = short_name(record + TITLE_AT + c.title_bytes, DIRECTORY_BYTES);
      info.layout = c.layout;
      if (c.layout == Layout::epwing) info.fonts = font_names(record);
      books.push_back(std::move(info));
    }
    return books;
  }
  throw Error(ERR_NO_CATALOG, drive + "catalogs: " + std::strerror(reason));
}

std::vector<int> book_indexes(Reader& r) {
  find_index(r, -1);
  std::vector<int> ids;
  DataEnd end(r);
  unsigned records = cdword(r);
  cd_skip(r, 14);
  for (unsigned i = 0; i < records; ++i) {
    int id = cdbyte(r);
    if (end.reached()) break;
    ids.push_back(id);
    cd_skip(r, 15);
  }
  return ids;
}

std::optional<Bitmap> read_font_bitmap(const std::string& path, uint16_t code) {
  std::unique_ptr<ReadFile> file = open_dos_file(path);
  if (!file) return std::nullopt;
  unsigned char header[14];
  if (file->read(header, sizeof header) != sizeof header) return std::nullopt;
  Bitmap bitmap;
  bitmap.width = header[8];
  bitmap.height = header[9];
  uint16_t first = be16(header + 10);
  unsigned count = be16(header + 12);
  size_t bytes = static_cast<size_t>((bitmap.width + 7) / 8) * static_cast<size_t>(bitmap.height);
  if (bitmap.width == 0 || bitmap.height == 0 || bytes > 1024) return std::nullopt;
  // Codes follow the JIS rows: 94 to a row, low bytes 0x21 to 0x7E.
  int low = code & 0xFF, first_low = first & 0xFF;
  if (low < 0x21 || low > 0x7E || first_low < 0x21 || first_low > 0x7E || code < first) return std::nullopt;
  long index = ((code >> 8) - (first >> 8)) * 94L + (low - first_low);
  if (index < 0 || index >= static_cast<long>(count)) return std::nullopt;
  // Characters lie in 1024-byte blocks after the 2048-byte header, none
  // across a block's end.
  size_t per_block = 1024 / bytes;
  auto i = static_cast<size_t>(index);
  int64_t at = 2048 + static_cast<int64_t>(i / per_block) * 1024 + static_cast<int64_t>((i % per_block) * bytes);
  bitmap.bits.resize(bytes);
  if (file->seek(at, 0) != at || file->read(bitmap.bits.data(), bytes) != bytes) return std::nullopt;
  return bitmap;
}

}  // namespace yomido
