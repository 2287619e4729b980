// The book's directory of parts.
#pragma once

#include <cstdint>

namespace yomido {

struct Reader;

// The start page of the part with that ID, 0 when absent; -1 only opens the
// book or goes back to its position 0.
int32_t find_index(Reader& r, int16_t id);
void index_name(Reader& r, int id);
void list_indexes(Reader& r);

}  // namespace yomido
