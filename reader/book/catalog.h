// Catalogs and the choice of a book.
#pragma once

#include <optional>
#include <string>

namespace yomido {

struct Reader;

// book >= 0: the main-file path of that catalog entry; negative: list the
// catalog. No path after a listing, beyond the catalog, or in table mode.
std::optional<std::string> select_book(Reader& r, int book);

// The directory of the book that the settings choose, as the catalog names
// it, read without a message, an error or a change to the open files; none
// for a book file (-N), the Heibonsha layout, table mode, or a catalog that
// does not hold that book.
std::optional<std::string> book_directory(const Reader& r);

// A handle of the book's main file (negative when it cannot be opened).
int16_t open_book(Reader& r);

}  // namespace yomido
