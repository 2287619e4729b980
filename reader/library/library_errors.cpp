/*
 * Turns failures, whether the library's own codes or the reader's numbers, into thrown Error
 * objects. One table gives each listed code its name and its default message, and a code without a
 * row gets a fallback for both. A failed system call is first remembered as text by system_error;
 * the next raise takes that text, puts it into the error and forgets it. So system_error has to
 * come before the raise it explains.
 */
#include "reader/library/library_errors.h"

#include <cstring>

namespace yomido {
namespace {

// Both texts are string literals, so the pointers that error_name and error_message return stay
// valid for the whole run.
struct CodeText {
  ErrorCode code;
  const char* name;
  const char* message;
};

// Searched from the top by code, so the order of rows is free, but a second row for the same code
// would never be reached.
constexpr CodeText CODES[] = {
    {ErrorCode::no_drive, "no_drive", "no drive path was given"},
    {ErrorCode::no_open_file, "no_open_file", "no file of the book is open"},
    {ErrorCode::outside_file_table, "outside_file_table", "the position lies in no file of the file-definition table"},
    {ErrorCode::table_file_unopened, "table_file_unopened", "a file that the file-definition table names is not open"},
    {ErrorCode::table_file_seek, "table_file_seek", "a position inside a file of the file-definition table cannot be reached"},
    {ErrorCode::before_file_table, "before_file_table", "the position lies before the first file of the file-definition table"},
    {ErrorCode::seek, "seek", "a position of the book cannot be reached"},
    {ErrorCode::bad_page, "bad_page", "a page number below 1"},
    {ErrorCode::read, "read", "a read found no data (a damaged or cut book)"},
    {ErrorCode::file_table, "file_table", "the file-definition table cannot be read"},
    {ErrorCode::gaiji_table_missing, "gaiji_table_missing", "the gaiji table cannot be found"},
    {ErrorCode::gaiji_table_size, "gaiji_table_size", "the gaiji table is too large"},
    {ErrorCode::gaiji_table_read, "gaiji_table_read", "the gaiji table cannot be read"},
    {ErrorCode::raw_block, "raw_block", "a block of raw data cannot be read"},
    {ErrorCode::raw_tail, "raw_tail", "the last block of raw data cannot be read"},
    {ErrorCode::no_catalog, "no_catalog", "the disc has no catalog that can be read"},
    {ErrorCode::no_such_book, "no_such_book", "the catalog lists no such book"},
    {ErrorCode::suffix_split_character, "suffix_split_character", "a character of the word is split (suffix index)"},
    {ErrorCode::suffix_open_code, "suffix_open_code", "the word ends inside a two-byte code (suffix index)"},
    {ErrorCode::split_character, "split_character", "a character of the word is split"},
    {ErrorCode::open_code, "open_code", "the word ends inside a two-byte code"},
    {ErrorCode::entry_kind, "entry_kind", "an index page holds an entry of an unknown kind (a damaged index)"},
    {ErrorCode::page_kind, "page_kind", "an index page of an unknown kind (a damaged index)"},
    {ErrorCode::no_index, "no_index", "the book has no index for this search"},
    {ErrorCode::gaiji_file, "gaiji_file", "the gaiji font file cannot be found"},
    {ErrorCode::lite_option, "lite_option", "an option the compact reader does not take"},
    {ErrorCode::cannot_open, "cannot_open", "a file cannot be opened"},
    {ErrorCode::outside_book, "outside_book", "the position lies outside the book"},
    {ErrorCode::invalid_argument, "invalid_argument", "an argument the call does not take"},
    {ErrorCode::moved_from, "moved_from", "the object was moved from"},
    {ErrorCode::bad_gaiji_map, "bad_gaiji_map", "the gaiji map cannot be used"},
    {ErrorCode::cannot_write, "cannot_write", "a file cannot be written"},
    {ErrorCode::text_index, "text_index", "the text index cannot be built"},
};

// Null when the code has no row, which both callers must check before they use the result.
const CodeText* find(ErrorCode code) {
  for (const CodeText& c : CODES)
    if (c.code == code) return &c;
  return nullptr;
}

// The reader's numbers at which a file that could not be opened stops it:
// the catalog, the book, a file of a table, the table itself, a gaiji table.
bool open_failure(int number) {
  return number == ERR_NO_CATALOG || number == ERR_TELL_NOT_OPEN || number == ERR_FILE_TABLE_OPEN ||
         number == ERR_GAIJI_OPEN || number == ERR_SEEK_OPEN || number == ERR_BAD_BOOK;
}

}  // namespace

const char* error_name(ErrorCode code) {
  const CodeText* c = find(code);
  return c ? c->name : "unknown";
}

const char* error_message(ErrorCode code) {
  const CodeText* c = find(code);
  return c ? c->message : "unknown error";
}

Error::~Error() = default;

// Only builds the error, so a caller can also hand it to a callback, as the index walk does for a
// page past the book's end. An empty text means the code's default message.
Error make_error(ErrorCode code, const std::string& text) { return Error(code, text.empty() ? error_message(code) : text); }

void throw_error(ErrorCode code, const std::string& text) { throw make_error(code, text); }

// Does not return in spite of its int result: both paths throw.
int LibraryErrors::raise(Reader&, int number) {
  std::string file = std::move(file_);
  // Cleared before the throw, so that a later, unrelated error does not name this file; a
  // moved-from string is not sure to be empty.
  file_.clear();
  // Without a remembered file, the same number keeps its own code and message below.
  if (!file.empty() && open_failure(number)) throw_error(ErrorCode::cannot_open, file);
  auto code = static_cast<ErrorCode>(number);
  // With a file remembered, a read error says "a read found no data (a damaged or cut book) (NAME:
  // reason)".
  throw_error(code, file.empty() ? "" : error_message(code) + std::string(" (") + file + ")");
}

void LibraryErrors::system_error(Reader&, const std::string& name, int errnum) {
  // The reason is copied at once, since a later strerror call may overwrite its buffer. A second
  // failure before the raise replaces the first.
  file_ = name + ": " + std::strerror(errnum);
}

}  // namespace yomido
