// The file-definition table: the built-in table of the Heibonsha disc and
// tables loaded from a text file (CDFILES, -F).
#pragma once

#include <vector>

#include "reader/book/book_state.h"

namespace yomido {

struct Reader;

// Loads the table named (none: the built-in table, table mode off) and makes
// it file_table. Raises error 10 when the file cannot be opened.
void load_file_table(Reader& r, const char* name);

// Whether file_table is the built-in table.
bool file_table_is_builtin(const Reader& r);

// Closes every open book file; current_handle becomes -1.
void close_book_files(Reader& r);

}  // namespace yomido
