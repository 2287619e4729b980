// Catalogs and the choice of a book.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace yomido {

struct Reader;

// book >= 0: the main-file path of that catalog entry; negative: list the
// catalog. No path after a listing, beyond the catalog, or in table mode.
std::optional<std::string> select_book(Reader& r, int book);

enum class CatalogKind { epwing, eb, heibonsha };

// One book as its catalog lists it.
struct CatalogRecord {
  std::string title;      // its bytes as stored: JIS X 0208 codes (bytes in English books)
  std::string directory;  // cut at its first blank or 0 byte; "" in the Heibonsha layout
  std::string record;     // the whole record (EPWING records name the gaiji fonts); may be cut short
};

struct CatalogListing {
  CatalogKind kind = CatalogKind::epwing;
  std::vector<CatalogRecord> books;
};

// The catalog under a drive path (normalised, ending in "/"), read without a
// message, an error or a change to the reader's open files: the first of
// the layouts' files that opens, as select_book tries them. Nothing when
// none opens; *reason then receives the system's reason (ENOENT when none
// is there). A count that runs past the file lists what is there.
std::optional<CatalogListing> read_catalog(const std::string& drive_path, int* reason = nullptr);

// The directory of the book that the settings choose, as the catalog names
// it, read without a message, an error or a change to the open files; none
// for a book file (-N), the Heibonsha layout, table mode, or a catalog that
// does not hold that book.
std::optional<std::string> book_directory(const Reader& r);

// A handle of the book's main file (negative when it cannot be opened).
int16_t open_book(Reader& r);

}  // namespace yomido
