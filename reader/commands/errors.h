// Error numbers, the error report and the return to the command loop.
#pragma once

#include <string>
#include <string_view>

#include "reader/config.h"

namespace yomido {

struct Reader;

// Each number is raised at exactly one kind of failure.
inline constexpr int ERR_NO_DRIVE = 1;             // cdopen: drive_path empty
inline constexpr int ERR_TELL_NOT_OPEN = 2;        // cdtell: no book file open
inline constexpr int ERR_TELL_TABLE = 3;           // cdtell: handle not in file_table
inline constexpr int ERR_SEEK_OPEN = 4;            // cdseek: table entry's file won't open
inline constexpr int ERR_SEEK_IN_FILE = 5;         // cdseek: positioning in the entry's file
inline constexpr int ERR_SEEK_NO_ENTRY = 6;        // cdseek: no entry at or before position
inline constexpr int ERR_SEEK = 7;                 // cdseek: single-file positioning
inline constexpr int ERR_BAD_PAGE = 8;             // seek_page: page below 1
inline constexpr int ERR_READ = 9;                 // cdbyte: read failed after retry
inline constexpr int ERR_FILE_TABLE_OPEN = 10;     // load_file_table
inline constexpr int ERR_GAIJI_OPEN = 11;          // load_gaiji_table
inline constexpr int ERR_GAIJI_SIZE = 12;          // load_gaiji_table
inline constexpr int ERR_GAIJI_READ = 13;          // load_gaiji_table
inline constexpr int ERR_RAW_BLOCK = 14;           // show_text raw copy, full block
inline constexpr int ERR_RAW_TAIL = 15;            // show_text raw copy, last block
inline constexpr int ERR_NO_CATALOG = 16;          // select_book
inline constexpr int ERR_BAD_BOOK = 17;            // open_book
inline constexpr int ERR_SUFFIX_SPLIT_CHAR = 18;   // normalise_word, suffix index
inline constexpr int ERR_SUFFIX_OPEN_CODE = 19;    // normalise_word, suffix index
inline constexpr int ERR_SPLIT_CHAR = 20;          // normalise_word, other index
inline constexpr int ERR_OPEN_CODE = 21;           // normalise_word, other index
inline constexpr int ERR_ENTRY_KIND = 22;          // search_page
inline constexpr int ERR_PAGE_KIND = 23;           // search_page
inline constexpr int ERR_NO_INDEX = 24;            // search_word
inline constexpr int ERR_GAIJI_FILE = 25;          // -$
inline constexpr int ERR_LITE_OPTION = 26;         // yomido-lite: option not accepted

// Carries an error number back to the command loop.
struct ReaderError {
  int number;
};

// Writes the error report. Returns 0 when errors are ignored; otherwise
// throws ReaderError, which ends the current command.
int report_error(Reader& r, int number);

namespace detail {
void write_error_message(Reader& r, const char* utf8_format, ...);
}

// A message written just before report_error, on standard output: a printf
// format written in UTF-8 (converted to Shift-JIS once) and its arguments.
// The compact program has no messages; there the call and its text vanish.
template <class... Args>
void error_message(Reader& r, const char* utf8_format, Args... args) {
  if constexpr (config::full) detail::write_error_message(r, utf8_format, args...);
}

// The system's error report for a file name (errno), on standard error.
// The compact program writes none.
void error_system(Reader& r, const std::string& name, int errnum);

// Names a path that could not be opened, with the system's reason, in one
// line on standard error: "yomido: path: reason". It goes with the report
// on standard output, which does not name it. The compact program writes
// none.
void error_path(Reader& r, const std::string& path, int errnum);

// The same form for a fault that is no system error: "yomido: what: note".
void error_note(Reader& r, const std::string& what, const std::string& note);

}  // namespace yomido
