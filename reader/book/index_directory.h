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
// The titles of the book's compound definitions in the order that
// compound_number counts them, in Shift-JIS as list_indexes writes them.
std::vector<std::string> compound_titles(Reader& r);
void index_name(Reader& r, int id);
void list_indexes(Reader& r);

}  // namespace yomido
