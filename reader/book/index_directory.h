// The book's directory of parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yomido {

struct Reader;

// The start page of the part with that ID, 0 when absent; -1 only opens the
// book or goes back to its position 0.
int32_t find_index(Reader& r, int16_t id);
// A record of the directory: a part's ID, start page and page count.
struct DirectoryRecord {
  int id;
  uint32_t start;
  uint32_t pages;
};
// The directory's records, up to the end of the book's data.
std::vector<DirectoryRecord> directory_records(Reader& r);
// The titles of the book's compound definitions in the order that
// compound_number counts them, in Shift-JIS as list_indexes writes them.
std::vector<std::string> compound_titles(Reader& r);
void index_name(Reader& r, int id);
void list_indexes(Reader& r);

}  // namespace yomido
