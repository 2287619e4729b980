// What the library reads of a disc for itself: the catalog's books with
// their titles, directories and gaiji fonts, a book's index directory, and
// gaiji bitmaps from a font file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yomido/yomido.h"

namespace yomido {

struct Reader;

// The books of the catalog under a drive path (normalised, ending in "/").
// Throws Error 16 when the disc has no catalog that can be read.
std::vector<BookInfo> read_catalog_info(const std::string& drive);

// JIS X 0208 codes (two bytes each, high byte first) up to the first 0
// code, as UTF-8: catalog titles and index keys.
std::string jis_text(std::string_view bytes);
// The same, appended to `out`.
void append_jis_text(std::string& out, std::string_view bytes);

// The IDs of the records of the book's index directory.
std::vector<int> book_indexes(Reader& r);

// The bitmap of a code in a font file; nullopt when the file cannot be
// read or does not hold the code.
std::optional<Bitmap> read_font_bitmap(const std::string& path, uint16_t code);

}  // namespace yomido
