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
// find_index for a reader that asks for the same parts again and again (a
// book of the library): each part's start page and page count read from
// the directory once. An answer already known leaves an open book where
// it is; compound definitions, which depend on compound_number, and the
// Heibonsha layout's table of files are asked of the directory each time.
class PartDirectory {
 public:
  int32_t find(Reader& r, int16_t id);

 private:
  struct Known {
    int16_t id;
    int32_t start;  // 0: the book has no such part
    int32_t pages;
  };
  std::vector<Known> known_;
};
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
