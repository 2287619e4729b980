// Catalogs and the choice of a book.
#pragma once

#include <optional>
#include <string>

namespace yomido {

struct Reader;

// book >= 0: the main-file path of that catalog entry; negative: list the
// catalog. No path after a listing, beyond the catalog, or in table mode.
std::optional<std::string> select_book(Reader& r, int book);

// A handle of the book's main file (negative when it cannot be opened).
int16_t open_book(Reader& r);

}  // namespace yomido
