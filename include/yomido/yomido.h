// libyomido: the books of EB, EPWING and Heibonsha CD-ROMs as a C++ API.
//
// A Disc is one open drive path (a directory, a copy with names in any
// case, an ISO 9660 image, a directory inside one) or a single book file.
// A Book is one book of it, opened for reading: searches, entries as
// structured content, gaiji bitmaps, colour graphics and sounds. Each Book
// is used by one thread at a time; any number of them may be open at once,
// also of the same disc, and nothing is shared between them.
//
// A Disc may be shared by any number of threads; a Book is used by one
// thread at a time (keep one per thread).
//
// Errors are thrown as yomido::Error, carrying an ErrorCode and a message
// in UTF-8. A damaged book gives errors, never a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "yomido/api.h"
#include "yomido/version.h"

namespace yomido {

// The version of the library the program runs with, "MAJOR.MINOR.PATCH";
// YOMIDO_VERSION_STRING is the one it was built against.
YOMIDO_API const char* version();

// What went wrong. 1 to 26 are the console reader's error numbers (as it
// reports them); from 100 the failures that only the library reports.
enum class ErrorCode : int {
  no_drive = 1,              // no drive path was given
  no_open_file = 2,          // no file of the book is open
  outside_file_table = 3,    // the position lies in no file of the file-definition table
  table_file_unopened = 4,   // a file that the file-definition table names is not open
  table_file_seek = 5,       // a position inside a file of the file-definition table cannot be reached
  before_file_table = 6,     // the position lies before the first file of the file-definition table
  seek = 7,                  // a position of the book cannot be reached
  bad_page = 8,              // a page number below 1
  read = 9,                  // a read found no data (a damaged or cut book)
  file_table = 10,           // the file-definition table cannot be read
  gaiji_table_missing = 11,  // a .DMP gaiji table cannot be found
  gaiji_table_size = 12,     // a .DMP gaiji table is too large
  gaiji_table_read = 13,     // a .DMP gaiji table cannot be read
  raw_block = 14,            // a block of raw data cannot be read
  raw_tail = 15,             // the last block of raw data cannot be read
  no_catalog = 16,           // the disc has no catalog that can be read
  no_such_book = 17,         // the catalog lists no such book
  suffix_split_character = 18,  // a character of the word is split (suffix index)
  suffix_open_code = 19,     // the word ends inside a two-byte code (suffix index)
  split_character = 20,      // a character of the word is split
  open_code = 21,            // the word ends inside a two-byte code
  entry_kind = 22,           // an index page holds an entry of an unknown kind (a damaged index)
  page_kind = 23,            // an index page of an unknown kind (a damaged index)
  no_index = 24,             // the book has no index for this search
  gaiji_file = 25,           // a gaiji font file cannot be found
  lite_option = 26,          // an option the compact reader does not take
  cannot_open = 100,         // a file cannot be opened: a catalog, a book, a table, a map
  outside_book = 101,        // a text position outside the book
  invalid_argument = 102,    // an argument the call does not take (a compound definition below 1)
  moved_from = 103,          // the object was moved from
  bad_gaiji_map = 104,       // a gaiji map that cannot be used (too large)
  cannot_write = 105,        // a file cannot be written: a text index
  text_index = 106,          // a text index cannot be built (a text too large for one)
};

// The code's name as written above ("no_index"); "unknown" for a number
// that is no code.
YOMIDO_API const char* error_name(ErrorCode code);
// The code's message in English ("the book has no index for this search").
YOMIDO_API const char* error_message(ErrorCode code);

class YOMIDO_API Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ~Error() override;
  ErrorCode code() const { return code_; }
  // The code as a number.
  int number() const { return static_cast<int>(code_); }

 private:
  ErrorCode code_;
};

enum class Layout { eb, epwing, heibonsha };
// "eb", "epwing" or "heibonsha".
YOMIDO_API const char* layout_name(Layout layout);

// A gaiji font of a book: a file in the book's gaiji folder.
struct GaijiFont {
  std::string name;  // as the catalog gives it
  int height = 16;
  bool full_width = true;
};

struct BookInfo {
  int number = 0;         // as -B chooses it, from 0
  std::string title;      // UTF-8
  std::string directory;  // the catalog's directory name
  Layout layout = Layout::epwing;
  std::vector<int> indexes;  // the IDs of the book's index directory
  // The titles of its compound definitions (UTF-8, trailing blanks cut):
  // search_compound(n) searches the one of title n, counted from 1.
  std::vector<std::string> compound_titles;
  bool has_menu = false;
  bool has_copyright = false;
  std::vector<GaijiFont> fonts;
};

// One piece of an entry's content. Spans (attributes, keywords, references,
// captions of graphics and sounds) open with a *_start node and close with
// the matching *_end node; everything else stands alone.
struct Node {
  enum class Kind {
    text,               // text: UTF-8
    gaiji,              // code, full_width; text: see `mapped`
    line_break,
    indent,             // level: the left margin in columns from here on
    attribute_start,    // attribute
    attribute_end,      // attribute
    keyword_start,      // a heading or keyword mark
    keyword_end,
    reference_start,    // a link; its target is on the reference_end
    reference_end,      // position: the target's text position
    figure,             // a monochrome figure: position (its data), width, height when known
    color_graphic_start,  // type (0x0009 BMP, 0x1209 JPEG), position: the data's position
    color_graphic_end,
    sound_start,        // type, format, position: start, end: end of the data
    sound_end,
  };
  // narrow: half-width text (the narrow forms of characters, at the text's
  // size); small: text drawn smaller than the text around it.
  enum class Attribute { none, bold, italic, subscript, superscript, small, emphasis, narrow };

  Kind kind = Kind::text;
  std::string text;
  uint16_t code = 0;
  bool full_width = true;
  int level = 0;
  Attribute attribute = Attribute::none;
  int32_t position = 0;
  int32_t end = 0;
  uint16_t type = 0;
  uint16_t format = 0;
  int32_t width = 0;   // figure: its size as the book gives it, 0 when unknown
  int32_t height = 0;
  // gaiji: text is what stands for the character: the replacement of a
  // loaded .DMP table, else the character a gaiji map gives (or the map's
  // replacement text, or nothing, where it gives none). Without either,
  // mapped is false and text empty.
  bool mapped = false;
};

struct Entry {
  int32_t position = 0;  // where the reading began
  int32_t next = 0;      // where the next item starts
  std::vector<Node> nodes;
};

// The text of nodes as plain UTF-8: line breaks as "\n", gaiji as their
// text where they are mapped, else "{h:XXXX}" / "{z:XXXX}", references as
// their text.
YOMIDO_API std::string plain_text(const std::vector<Node>& nodes);

enum class SearchMode { exact, prefix, suffix };

struct Hit {
  std::vector<Node> heading;  // the heading line, without its line end
  int32_t position = 0;       // the entry's text position
  int32_t heading_position = 0;
  // The index key that found the entry, UTF-8 as written (a suffix
  // index's key turned back); the first in index order when several did.
  // Empty for conditional and compound searches.
  std::string key;
};

struct SearchResult {
  std::vector<Hit> hits;
  bool more = false;  // hits beyond the limit follow: ask with a larger offset
};

struct SearchOptions {
  SearchMode mode = SearchMode::exact;
  size_t limit = 100;   // at most this many hits
  size_t offset = 0;    // skipped first, for the next ones
};

// An entry of a word index as the book stores it.
struct IndexEntry {
  int index = 0;          // the index's ID: 0x90-0x92 prefix, 0x70-0x72 suffix (kana, main, Latin)
  std::string key;        // UTF-8, as written: a suffix index's key turned back
  int32_t position = 0;          // the entry's text position
  int32_t heading_position = 0;  // its heading's position
};

struct Bitmap {
  int width = 0;
  int height = 0;
  // height rows of (width + 7) / 8 bytes, the most significant bit leftmost.
  std::vector<uint8_t> bits;
  bool pixel(int x, int y) const {
    size_t row = static_cast<size_t>((width + 7) / 8);
    return (bits[static_cast<size_t>(y) * row + static_cast<size_t>(x / 8)] & (0x80u >> (x % 8))) != 0;
  }
};

// A colour graphic's or a sound's file where the book holds it: `head`
// (bytes put in front, such as a WAV's RIFF header), then `length` bytes of
// the book from `position`.
struct MediaFile {
  std::vector<uint8_t> head;
  int64_t position = 0;
  int64_t length = 0;
  int64_t size() const { return static_cast<int64_t>(head.size()) + length; }
};

class Disc;

// A Book that was moved from throws Error (moved_from) from every call.
class Book {
 public:
  YOMIDO_API ~Book();
  YOMIDO_API Book(Book&&) noexcept;
  YOMIDO_API Book& operator=(Book&&) noexcept;

  YOMIDO_API const BookInfo& info() const;

  // Keys in UTF-8, converted as the console converts its keywords; the
  // index chosen as the console chooses it (kana, Latin or other keys).
  YOMIDO_API SearchResult search(std::string_view word, const SearchOptions& options = {});
  // The conditional search (the console's -J): each word searched in the
  // conditional index; the entries that every word reaches, in the order
  // the first word gives them. options.mode is not used.
  YOMIDO_API SearchResult search_conditional(const std::vector<std::string>& words, const SearchOptions& options = {});
  // The compound search (the console's -X n): the word searched in the
  // index that compound definition n (from 1) names; a definition below 1
  // is an error (invalid_argument).
  YOMIDO_API SearchResult search_compound(int definition, std::string_view word, const SearchOptions& options = {});

  // Every entry of the book's word indexes (prefix and suffix; kana, main
  // and Latin), index by index, each in index order. A page that cannot be
  // read goes to `damaged` (its index, its page, the error) and the walk
  // goes on with the next page.
  YOMIDO_API void for_each_index_entry(const std::function<void(const IndexEntry&)>& take,
                                       const std::function<void(int index, int32_t page, const Error&)>& damaged = {});

  // The entry at a text position: read to the end of its item (at the next
  // item's start on books whose entries carry no end code).
  YOMIDO_API Entry entry(int32_t position);
  YOMIDO_API std::optional<Entry> menu();
  YOMIDO_API std::optional<Entry> copyright();
  // Where the entry before the one a reading at `position` shows begins:
  // the item starts of the text (each entry's `next`), walked from the
  // nearest earlier entry that the word indexes name, or from the start of
  // the text where they name none. nullopt for the first entry; a position
  // outside the book is the error entry() gives. The indexes are read once
  // per Book.
  YOMIDO_API std::optional<int32_t> entry_before(int32_t position);

  // Gaiji: the bitmap of a code from the book's fonts, of the given height
  // (16 first; nullopt when the book has no such font or code).
  YOMIDO_API std::optional<Bitmap> gaiji_bitmap(uint16_t code, bool full_width, int height = 16);
  // Loads a .DMP replacement table for full- or half-width gaiji.
  YOMIDO_API void load_gaiji_table(const std::string& path, bool full_width);
  // Loads a gaiji map (the shared text format: "hA121<TAB>u00E0"). Returns
  // the lines that could not be read ("LINE: why"), which are skipped;
  // throws when the file cannot be read. Keywords holding a character of
  // the map are searched with its code.
  YOMIDO_API std::vector<std::string> load_gaiji_map(const std::string& path);
  // The book's map from where users put them: `explicit_path` when given,
  // else CDGAIJIMAP (a file, or a folder holding DIRECTORY.map), else
  // DIRECTORY.map at the disc's top, else $XDG_DATA_HOME/yomido/maps/.
  // Returns the path loaded, "" when there is none; problems go into
  // *problems when given.
  YOMIDO_API std::string find_gaiji_map(const std::string& explicit_path = "", std::vector<std::string>* problems = nullptr);

  // The bytes of a colour graphic (the image file as stored: JPEG or BMP)
  // and of a sound (a WAV file), from the positions their nodes give.
  YOMIDO_API std::optional<std::vector<uint8_t>> color_graphic(int32_t position);
  YOMIDO_API std::optional<std::vector<uint8_t>> sound(int32_t start, int32_t end);
  // The same files found but not read: their size and where the book holds
  // them, for read_media to give in pieces (a large sound sent without
  // being held whole). nullopt as above.
  YOMIDO_API std::optional<MediaFile> color_graphic_file(int32_t position);
  YOMIDO_API std::optional<MediaFile> sound_file(int32_t start, int32_t end);
  // `length` bytes of such a file from `offset` into `out`; false when any
  // lies outside the file or the book cannot give them.
  YOMIDO_API bool read_media(const MediaFile& file, int64_t offset, uint8_t* out, size_t length);

 private:
  friend class Disc;
  struct State;
  explicit Book(std::unique_ptr<State> state);
  State& state() const;
  std::unique_ptr<State> state_;
};

// A Disc is read when it is opened and does not change after: any number
// of threads may use one, and copies share it.
class Disc {
 public:
  // A drive path as the console's -D takes it.
  YOMIDO_API static Disc open(const std::string& drive_path);
  // A single book file, as -N names it: one book, number 0.
  YOMIDO_API static Disc open_book_file(const std::string& path);
  // A book spread over files under a drive path, as a file-definition
  // table names them (the console's -F or CDFILES): one book, number 0.
  YOMIDO_API static Disc open_with_file_table(const std::string& drive_path, const std::string& table);

  YOMIDO_API const std::vector<BookInfo>& books() const;
  YOMIDO_API const std::string& path() const;
  // Opens a book of the disc for reading; each call gives a new object.
  YOMIDO_API Book book(int number) const;

 private:
  struct State;
  explicit Disc(std::shared_ptr<const State> state);
  const State& state() const;
  std::shared_ptr<const State> state_;
};

}  // namespace yomido
