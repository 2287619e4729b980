// Placeholders for book access until it is built. Removed by that work.
#include "reader/book/catalog.h"
#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/book/index_directory.h"
#include "reader/state.h"

namespace yomido {

void load_file_table(Reader&, const char*) {}
bool file_table_is_builtin(const Reader& r) { return !r.book.loaded_in_use; }
void close_book_files(Reader& r) { r.book.current_handle = -1; }
int16_t cdopen(Reader&, const std::string&) { return -1; }
int32_t cdtell(Reader&) { return -1; }
int32_t cdseek(Reader&, int32_t, int) { return 0; }
int32_t seek_page(Reader&, int32_t) { return 0; }
int cdbyte(Reader&) { return 0; }
unsigned cdword(Reader&) { return 0; }
uint32_t cddword(Reader&) { return 0; }
int32_t read_position(Reader&) { return 0; }
int32_t read_bcd_position(Reader&) { return 0; }
int32_t bcd4(unsigned) { return 0; }
std::optional<std::string> select_book(Reader&, int) { return std::nullopt; }
int16_t open_book(Reader&) { return -1; }
int32_t find_index(Reader&, int16_t) { return 0; }
void index_name(Reader&, int) {}
void list_indexes(Reader&) {}

}  // namespace yomido
