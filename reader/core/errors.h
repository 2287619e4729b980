// Error numbers, and the path of an error from where it is found to the
// front end that reports it: the console's command layer, or the library.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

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

// Where a reader's errors go: the front end decides what is written of them
// and whether an error ends the operation. The console writes its report
// (reader/commands/console_errors.h); the library turns them into
// exceptions that carry its code and message (reader/library/library_errors.h).
class ErrorHandler {
 public:
  virtual ~ErrorHandler() = default;
  // A message that comes before the error, in Shift-JIS.
  virtual void message(Reader& r, std::string_view sjis) = 0;
  // The error: returns 0 to go on as if errors were ignored, or throws.
  virtual int raise(Reader& r, int number) = 0;
  // The system's reason why a file named as the user typed it could not
  // be opened.
  virtual void system_error(Reader& r, const std::string& name, int errnum) = 0;
  // A path of the book that could not be opened, and the system's reason.
  virtual void path_error(Reader& r, const std::string& path, int errnum) = 0;
  // A fault that is no system error, and what it means.
  virtual void note(Reader& r, const std::string& what, const std::string& note) = 0;
};

// Hands an error to the reader's front end. Returns 0 when it goes on (the
// console with errors ignored); otherwise the front end throws, which ends
// the current operation.
int report_error(Reader& r, int number);

// The formats of error_message in Shift-JIS, by the address of their
// literal: each is converted on a reader's first use of it.
using MessageFormats = std::unordered_map<const char*, std::string>;

namespace detail {
void write_error_message(Reader& r, const char* utf8_format, ...);
}

// A message that goes with the next report_error (the console writes it
// just before the report, on standard output): a printf
// format written in UTF-8 (converted to Shift-JIS once per reader, see
// MessageFormats) and its arguments.
// The compact program has no messages; there the call and its text vanish.
template <class... Args>
void error_message(Reader& r, const char* utf8_format, Args... args) {
  if constexpr (config::full) detail::write_error_message(r, utf8_format, args...);
}

// The system's reason for a file name as typed (errno); the console writes
// its error report on standard error.
void error_system(Reader& r, const std::string& name, int errnum);

// A path that could not be opened, with the system's reason; the console
// names it in one line on standard error ("yomido: path: reason"), beside
// the report on standard output, which does not name it.
void error_path(Reader& r, const std::string& path, int errnum);

// A fault that is no system error ("yomido: what: note" on the console).
void error_note(Reader& r, const std::string& what, const std::string& note);

}  // namespace yomido
