#include "reader/library/catalog_info.h"

#include <cerrno>
#include <cstring>

#include "platform/codeconv.h"
#include "platform/files.h"
#include "reader/book/catalog.h"
#include "reader/book/disc.h"
#include "reader/book/format.h"
#include "reader/book/index_directory.h"
#include "reader/book/jis.h"
#include "reader/core/errors.h"
#include "reader/library/library_errors.h"
#include "reader/state.h"

namespace yomido {
namespace {

// A catalog lists at most this many books for the library, whatever its
// count says: each is opened to read its parts.
constexpr size_t MAX_BOOKS = 256;

// A name of at most `bytes` bytes, cut at its first blank or 0 byte.
std::string short_name(std::string_view bytes) {
  std::string name(bytes);
  return name.substr(0, name.find_first_of(std::string(" \0", 2)));
}

// The gaiji fonts an EPWING record names; none when the record is cut short.
std::vector<GaijiFont> font_names(const std::string& record) {
  std::vector<GaijiFont> fonts;
  if (record.size() < catalog::EPWING.record) return fonts;
  for (bool full : {true, false}) {
    size_t names = full ? catalog::FULL_FONTS_AT : catalog::HALF_FONTS_AT;
    for (size_t i = 0; i < 4; ++i) {
      size_t at = names + catalog::FONT_NAME_BYTES * i;
      std::string name = short_name(std::string_view(record).substr(at, catalog::FONT_NAME_BYTES));
      if (!name.empty()) fonts.push_back({name, catalog::FONT_HEIGHTS[i], full});
    }
  }
  return fonts;
}

uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A text through the Shift-JIS conversion: a code outside the JIS rows is
// no character, one U+FFFD.
std::string converted_jis_text(std::string_view bytes) {
  std::string utf8;
  std::string sjis;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto code = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1]));
    if (code == 0) break;
    if (!is_jis_character(code)) {
      append_book_sjis_as_utf8(utf8, sjis);
      sjis.clear();
      utf8 += REPLACEMENT_CHARACTER;
      continue;
    }
    uint16_t s = jis_character_to_sjis(code);
    sjis += static_cast<char>(s >> 8);
    sjis += static_cast<char>(s & 0xFF);
  }
  append_book_sjis_as_utf8(utf8, sjis);
  replace_control_characters(utf8);
  return utf8;
}

}  // namespace

void append_jis_text(std::string& out, std::string_view bytes) {
  // Most texts are characters the conversion table holds: written in one
  // step each. Any other goes through the Shift-JIS conversion as a whole.
  size_t start = out.size();
  out.resize(start + bytes.size() / 2 * 3);
  char* to = out.data() + start;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto code = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1]));
    if (code == 0) break;
    uint32_t utf8 = is_jis_character(code) ? book_code_utf8(jis_character_to_sjis(code)) : 0;
    if (utf8 == 0) {
      out.resize(start);
      out += converted_jis_text(bytes);
      return;
    }
    to = write_book_code_utf8(to, utf8);
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

std::string jis_text(std::string_view bytes) {
  std::string utf8;
  append_jis_text(utf8, bytes);
  return utf8;
}

std::vector<BookInfo> read_catalog_info(const std::string& drive) {
  int reason = ENOENT;
  std::optional<CatalogListing> listing = read_catalog(drive, &reason);
  if (!listing) throw_error(ErrorCode::cannot_open, drive + "catalogs: " + std::strerror(reason));
  static constexpr Layout layouts[] = {Layout::epwing, Layout::eb, Layout::heibonsha};
  Layout layout = layouts[static_cast<int>(listing->kind)];
  std::vector<BookInfo> books;
  for (size_t i = 0; i < listing->books.size() && i < MAX_BOOKS; ++i) {
    const CatalogRecord& record = listing->books[i];
    BookInfo info;
    info.number = static_cast<int>(i);
    info.title = jis_text(record.title);
    info.directory = record.directory;
    info.layout = layout;
    if (layout == Layout::epwing) info.fonts = font_names(record.record);
    books.push_back(std::move(info));
  }
  return books;
}

std::vector<int> book_indexes(Reader& r) {
  std::vector<int> ids;
  for (const DirectoryRecord& record : directory_records(r)) ids.push_back(record.id);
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
