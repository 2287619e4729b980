// Placeholders for book access until it is built. Removed by that work.
#include "reader/book/catalog.h"
#include "reader/book/index_directory.h"
#include "reader/state.h"

namespace yomido {

std::optional<std::string> select_book(Reader&, int) { return std::nullopt; }
int16_t open_book(Reader&) { return -1; }
int32_t find_index(Reader&, int16_t) { return 0; }
void index_name(Reader&, int) {}
void list_indexes(Reader&) {}

}  // namespace yomido
