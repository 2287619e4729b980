/*
 * Answers GET and HEAD requests with the page's files, with JSON about the books of a shelf, and
 * with their pictures and sounds. Api::handle calls route, which picks a handler by the path; a
 * handler checks its parameters, finds the book, leases a reader for it and builds a Response. A
 * request that cannot be met is thrown as a Refusal, and handle turns that and the library's
 * errors into JSON error bodies. Colour graphics and sounds leave as a reader that fetches bytes
 * on demand, after the handler has returned, so what it refers to must live longer than the call.
 */
#include "web/api.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <set>

#include "reader/library/png/gaiji_png.h"
#include "web/entry_view.h"
#include "web/page_files.h"
#include "web/yomitan_audio.h"

namespace yomido::web {

namespace {

using json = nlohmann::ordered_json;

// A request that cannot be answered: its status and why.
struct Refusal {
  int status;
  std::string message;
};

// Indent -1 gives one compact line, and the false leaves characters beyond ASCII as UTF-8 instead
// of escaping them. Without the replacing handler, dump would throw on bad bytes.
Response json_response(const json& value, int status = 200) {
  // Text from a damaged book may hold bytes that are no UTF-8: replaced.
  return {status, "application/json; charset=utf-8", value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

Response error_response(int status, const std::string& message) {
  return json_response({{"error", message}}, status);
}

// A damaged book: the reader's error, as a client error of its own.
Response book_error(const Error& error) {
  return json_response({{"error", error.what()}, {"number", error.number()}}, 422);
}

// Keeps an absent parameter (nullopt) apart from an empty one (""): chosen_books takes the first
// as all books and refuses the second.
std::optional<std::string> optional_param(const Request& request, const std::string& name) {
  auto [first, last] = request.query.equal_range(name);
  if (first == last) return std::nullopt;
  if (std::next(first) != last) throw Refusal{400, "parameter " + name + " is given more than once"};
  return first->second;
}

// Only absence is refused here. "q=" passes with an empty value, which check_word then turns down.
std::string required_param(const Request& request, const std::string& name) {
  std::optional<std::string> value = optional_param(request, name);
  if (!value) throw Refusal{400, "missing parameter " + name};
  return *value;
}

// A decimal number from low to high, digits only.
int64_t parse_number(const std::string& name, const std::string& text, int64_t low, int64_t high) {
  // Made ahead because all the checks below refuse with the same message.
  Refusal refusal{400, name + " must be a number from " + std::to_string(low) + " to " + std::to_string(high)};
  // Twelve digits at most, leading zeros included, keep the sum below far inside int64_t, so it
  // cannot overflow before the range is tested.
  if (text.empty() || text.size() > 12) throw refusal;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw refusal;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) throw refusal;
  return value;
}

int64_t number_param(const Request& request, const std::string& name, int64_t low, int64_t high) {
  return parse_number(name, required_param(request, name), low, high);
}

// Well-formed UTF-8: no overlong forms, surrogates or code points past
// U+10FFFF.
bool valid_utf8(std::string_view text) {
  // char may be signed; as unsigned values the bytes compare correctly with 0x80 and above.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t i = 0; i < text.size();) {
    unsigned char c = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // The narrowed second bytes do the finer work: E0 80 80 would be an overlong U+0000, ED A0 80
    // the surrogate U+D800, and F4 90 80 80 would be U+110000. C0, C1 and F5 upwards can start no
    // valid sequence and fall to the last branch.
    if (c < 0x80) length = 1;
    else if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    else return false;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = byte(i + k);
      // Only the second byte has a range of its own; the third and fourth need just the bits
      // 10xxxxxx.
      if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool has_control_character(std::string_view text) {
  for (char c : text) {
    // Without the cast, the bytes of a multibyte character would be negative where char is signed,
    // and would count as below 0x20.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The
// callers deal with them: chosen_books refuses them, SearchQuery::words drops them.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t cut; (cut = text.find(separator, start)) != std::string::npos; start = cut + 1) {
    parts.push_back(text.substr(start, cut - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}


// Matches the whole name exactly; null when no file has it, which route answers with 404.
const PageFile* page_file(std::string_view name) {
  for (const PageFile& file : page_files()) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

// The page itself is asked for again each time (it names the files of
// this version); its files are kept for a while.
Response page_response(const PageFile& file) {
  Caching caching = file.name == "index.html" ? Caching::revalidate : Caching::page_file;
  return {200, std::string(file.type), std::string(file.bytes), caching};
}

// Tells the type by the leading bytes. Each size test stands before the bytes it covers, so an
// empty or very short file is not read past its end and gets the general type.
std::string sniffed_image_type(const uint8_t* bytes, size_t size) {
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return "image/bmp";
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
  return "application/octet-stream";
}

json entry_json(const ShelfBook& book, int32_t position, const Entry& entry) {
  EntryView view = view_entry(entry.nodes, EntryUrls{book.id()});
  json references = json::array();
  for (const Reference& reference : view.references) {
    references.push_back({{"text", reference.text}, {"position", reference.position}});
  }
  json graphics = json::array();
  for (const EntryMedia& graphic : view.graphics) graphics.push_back({{"url", graphic.url}, {"type", graphic.type}});
  json sounds = json::array();
  for (const EntryMedia& sound : view.sounds) sounds.push_back({{"url", sound.url}, {"type", sound.type}});
  return {{"book", book.id()},         {"position", position},     {"next", entry.next},
          {"text", view.text},         {"html", view.html},        {"references", references},
          {"graphics", graphics},      {"sounds", sounds}};
}

}  // namespace

Response Api::handle(const Request& request) const {
  try {
    // Refusal has no base class, so the clause for std::exception would not catch it, and
    // std::bad_alloc must stand before that clause because it derives from it. Errors while a
    // media body is being sent do not come through here; media's reader catches those itself.
    return route(request);
  } catch (const Refusal& refusal) {
    return error_response(refusal.status, refusal.message);
  } catch (const Error& error) {
    return book_error(error);
  } catch (const std::bad_alloc&) {
    return error_response(503, "out of memory");
  } catch (const std::exception& error) {
    return error_response(422, error.what());
  }
}

Response Api::route(const Request& request) const {
  // HEAD takes the same way as GET and gets the same Response, body or reader included.
  if (request.method != "GET" && request.method != "HEAD") {
    return error_response(405, "method " + request.method + " is not allowed: GET or HEAD");
  }
  const std::string& path = request.path;
  // Used without a null test, so index.html and favicon.svg have to be among page_files().
  if (path == "/") return page_response(*page_file("index.html"));
  // Asked for by browsers that do not read the page's icon link.
  if (path == "/favicon.ico") return page_response(*page_file("favicon.svg"));
  if (path.rfind("/entry/", 0) == 0) return entry_page(path);
  if (path == "/api/books") return books();
  if (path == "/api/search") return search(request);
  if (path == "/api/entry") return entry(request);
  if (path == "/api/previous") return previous(request);
  if (path == "/api/menu") return part(request, true);
  if (path == "/api/copyright") return part(request, false);
  if (path == "/api/gaiji") return gaiji(request);
  if (path == "/api/graphic") return graphic(request);
  if (path == "/api/sound") return sound(request);
  if (path == "/api/yomitan/audio") return yomitan_audio(request);
  // One segment only: "/x.js" is looked up as "x.js", while "/a/x.js" goes on to the 404. The size
  // test keeps out a path of one character.
  if (path.size() > 1 && path.find('/', 1) == std::string::npos) {
    if (const PageFile* file = page_file(std::string_view(path).substr(1))) return page_response(*file);
  }
  return error_response(404, "no such path: " + path);
}

// /entry/BOOK/POSITION is the page, opened at that entry. An address of
// a book not served, or no entry's address, is the page too, with 404: it
// tells the reader so in the page's words.
Response Api::entry_page(const std::string& path) const {
  std::vector<std::string> parts = split(path.substr(std::string("/entry/").size()), '/');
  Response page = page_response(*page_file("index.html"));
  // The order matters: two parts before either is indexed, then length and digits before stoll,
  // which would throw on other text. Ten digits are enough for INT32_MAX, 2147483647; a larger
  // number such as 9999999999 still fits long long and fails the last test. Whether an entry
  // begins at the position is not looked up here.
  bool served = parts.size() == 2 && shelf_.find(parts[0]) && !parts[1].empty() && parts[1].size() <= 10 &&
                parts[1].find_first_not_of("0123456789") == std::string::npos && std::stoll(parts[1]) <= INT32_MAX;
  if (!served) page.status = 404;
  return page;
}

namespace {

// Both the book list and SearchQuery::searches ask this, so a book shown as "conditional" is one
// that such a search covers.
bool has_conditional_index(const BookInfo& info) {
  return std::find(info.indexes.begin(), info.indexes.end(), conditional_index) != info.indexes.end();
}

}  // namespace

// Lists the books in the shelf's order from the information it holds, without leasing a reader. A
// server without text indexes reports "none" as each book's text_index.
Response Api::books() const {
  json books = json::array();
  for (const auto& book : shelf_.books()) {
    const BookInfo& info = book->info();
    json fonts = json::array();
    for (const GaijiFont& font : info.fonts) {
      fonts.push_back({{"width", font.full_width ? "full" : "half"}, {"height", font.height}});
    }
    books.push_back({{"id", book->id()},
                     {"title", info.title},
                     {"disc", book->disc_path()},
                     {"directory", info.directory},
                     {"layout", layout_name(info.layout)},
                     {"number", info.number},
                     {"menu", info.has_menu},
                     {"copyright", info.has_copyright},
                     {"conditional", has_conditional_index(info)},
                     {"compound", info.compound_titles},
                     {"fonts", fonts},
                     {"text_index", text_ ? text_->state_json(*book) : json("none")}});
  }
  return json_response({{"books", books}});
}

namespace {

// A search as the query asks for it: a word searched in the word indexes,
// the words of a conditional search (the word split at its blanks), or a
// word in a compound definition's index.
struct SearchQuery {
  // text: the entries' text, through the text indexes.
  enum class Kind { word, conditional, compound, text };
  std::string word;
  Kind kind = Kind::word;
  SearchMode mode = SearchMode::prefix;
  int definition = 0;  // compound: from 1
  // limit and offset count distinct entries over all the chosen books together, not per book.
  size_t limit = 100;
  size_t offset = 0;

  // Whether the book has the index this search needs.
  bool searches(const BookInfo& info) const {
    if (kind == Kind::conditional) return has_conditional_index(info);
    // With two compound titles, definition 3 leaves the book out of the search instead of failing
    // the request. parse_mode has made sure that definition is at least 1.
    if (kind == Kind::compound) return static_cast<size_t>(definition) <= info.compound_titles.size();
    return true;
  }
  // Takes its own limit and offset because HitCollector pages through the library's raw hits,
  // whereas the fields count entries after repeats are dropped. Text searches do not come this
  // way: Api::search hands them to the text indexes first.
  SearchResult run(Book& book, size_t limit_here, size_t offset_here) const {
    SearchOptions options{mode, limit_here, offset_here};
    if (kind == Kind::conditional) return book.search_conditional(words(), options);
    if (kind == Kind::compound) return book.search_compound(definition, word, options);
    return book.search(word, options);
  }
  // The words of a conditional search: split at blanks and ideographic spaces.
  std::vector<std::string> words() const {
    std::string spaced = word;
    // U+3000 takes three bytes in UTF-8, hence the 3. Each round replaces one of them with a plain
    // space, so the loop ends.
    for (size_t at; (at = spaced.find("\u3000")) != std::string::npos;) spaced.replace(at, 3, " ");
    std::vector<std::string> parts;
    for (const std::string& part : split(spaced, ' ')) {
      // Blanks at the ends or in a row leave empty parts, which are no words: " a  b" gives "a"
      // and "b".
      if (!part.empty()) parts.push_back(part);
    }
    return parts;
  }
};

// A word to search for, given as parameter `name`.
void check_word(const std::string& name, const std::string& word) {
  if (word.empty()) throw Refusal{400, name + " is empty"};
  // The limit is in bytes, so a word of kanji, at three bytes for most, reaches it with fewer
  // characters than a Latin one.
  if (word.size() > max_word_bytes) throw Refusal{400, name + " is longer than " + std::to_string(max_word_bytes) + " bytes"};
  if (!valid_utf8(word)) throw Refusal{400, name + " is not UTF-8"};
  // A NUL would cut the word short: the search would answer another word.
  if (has_control_character(word)) throw Refusal{400, name + " holds a control character"};
}

// Needs query.word set beforehand, since the last check splits it into words. Prefix, suffix and
// exact leave the kind at word; the other three change the kind and leave the mode at prefix.
void parse_mode(const Request& request, SearchQuery& query) {
  std::optional<std::string> mode = optional_param(request, "mode");
  if (!mode || *mode == "prefix") query.mode = SearchMode::prefix;
  else if (*mode == "suffix") query.mode = SearchMode::suffix;
  else if (*mode == "exact") query.mode = SearchMode::exact;
  else if (*mode == "conditional") query.kind = SearchQuery::Kind::conditional;
  else if (*mode == "compound") query.kind = SearchQuery::Kind::compound;
  else if (*mode == "text") query.kind = SearchQuery::Kind::text;
  else throw Refusal{400, "mode must be prefix, suffix, exact, conditional, compound or text"};
  bool compound = query.kind == SearchQuery::Kind::compound;
  // One comparison refuses both mistakes: a compound search without a definition, and a definition
  // given with another mode.
  if (compound != optional_param(request, "definition").has_value()) {
    throw Refusal{400, compound ? "a compound search needs its definition" : "definition is for a compound search"};
  }
  if (compound) query.definition = static_cast<int>(number_param(request, "definition", 1, max_definition));
  // A q of blanks alone gets past check_word, as it is not empty, but gives a conditional search
  // nothing to look for.
  if (query.kind == SearchQuery::Kind::conditional && query.words().empty()) throw Refusal{400, "q holds no word"};
}

SearchQuery parse_search_query(const Request& request) {
  SearchQuery query;
  query.word = required_param(request, "q");
  check_word("q", query.word);
  parse_mode(request, query);
  // Without the parameter the default of 100 stays. A limit of 0 is refused, whereas an offset may
  // be 0.
  if (optional_param(request, "limit")) query.limit = static_cast<size_t>(number_param(request, "limit", 1, max_limit));
  if (optional_param(request, "offset")) query.offset = static_cast<size_t>(number_param(request, "offset", 0, max_offset));
  return query;
}

// The books that `books` names (all without it), in the shelf's order.
std::vector<ShelfBook*> chosen_books(const Shelf& shelf, const std::optional<std::string>& ids) {
  // A set, so that an id named twice counts once: "b,a,b" gives the books a and b, each searched a
  // single time.
  std::set<std::string> wanted;
  if (ids) {
    for (const std::string& id : split(*ids, ',')) {
      if (id.empty()) throw Refusal{400, "books holds an empty id"};
      // One unknown id refuses the whole request, rather than quietly searching fewer books than
      // were asked for.
      if (!shelf.find(id)) throw Refusal{404, "no book " + id};
      wanted.insert(id);
    }
  }
  std::vector<ShelfBook*> chosen;
  for (const auto& book : shelf.books()) {
    if (!ids || wanted.count(book->id())) chosen.push_back(book.get());
  }
  return chosen;
}

// Gathers the hits of books in turn, one per entry of a book (keys that
// reach one entry count once), skipping `offset` and keeping `limit` of
// them over all books.
class HitCollector {
 public:
  // Keeps a reference to the query, which therefore has to outlive the collector.
  explicit HitCollector(const SearchQuery& query) : query_(query), to_skip_(query.offset) {}

  void search(ShelfBook& shelf_book) {
    // Once the answer is known to be truncated, the remaining books are not even leased.
    if (truncated_ || !query_.searches(shelf_book.info())) return;
    auto book = shelf_book.lease();
    // Fresh for each book, because a position identifies an entry only within its own book.
    std::set<int32_t> seen;
    constexpr size_t chunk = 200;
    for (size_t library_offset = 0;;) {
      SearchResult result = query_.run(*book, chunk, library_offset);
      // Counts raw hits, repeats included, as the library's offset does: if 200 hits reach only
      // 150 entries, the next chunk still starts at 200.
      library_offset += result.hits.size();
      for (const Hit& hit : result.hits) {
        // A repeated position fails the insert and never gets to take, so it uses up neither the
        // offset nor the limit.
        if (seen.insert(hit.position).second && !take(shelf_book, hit)) return;
      }
      // The test for an empty chunk ends the loop even if more is reported; the offset would no
      // longer move and the same chunk would be asked for again.
      if (!result.more || result.hits.empty()) return;
    }
  }

  json result() const { return {{"hits", hits_}, {"truncated", truncated_}}; }

 private:
  // false once the limit is reached and one more hit is seen.
  bool take(const ShelfBook& shelf_book, const Hit& hit) {
    // The count runs on from book to book: with offset 3 and two entries in the first book, one
    // entry of the next is still skipped.
    if (to_skip_ > 0) {
      --to_skip_;
      return true;
    }
    // Tested before the hit is added, so exactly 100 hits at a limit of 100 are not called
    // truncated; it takes a 101st.
    if (hits_.size() == query_.limit) {
      truncated_ = true;
      return false;
    }
    hits_.push_back({{"book", shelf_book.id()},
                     {"heading", plain_text(hit.heading)},
                     {"heading_html", heading_html(hit.heading, EntryUrls{shelf_book.id()})},
                     {"position", hit.position},
                     {"heading_position", hit.heading_position},
                     {"key", hit.key}});
    return true;
  }

  const SearchQuery& query_;
  size_t to_skip_;
  json hits_ = json::array();
  bool truncated_ = false;
};

}  // namespace

Response Api::search(const Request& request) const {
  SearchQuery query = parse_search_query(request);
  // Comes before the branch on the kind, so a text search refuses unknown or empty ids in the same
  // way.
  std::vector<ShelfBook*> books = chosen_books(shelf_, optional_param(request, "books"));
  if (query.kind == SearchQuery::Kind::text) {
    if (!text_) throw Refusal{404, "the server keeps no text indexes"};
    TextIndexes::Answer answer = text_->search(books, query.word, query.limit, query.offset);
    // The text indexes choose their own status along with the body, so it is passed on instead of
    // a fixed 200.
    return json_response(answer.body, answer.status);
  }
  HitCollector collector(query);
  for (ShelfBook* book : books) collector.search(*book);
  return json_response(collector.result());
}

namespace {

ShelfBook& book_param(const Shelf& shelf, const Request& request) {
  std::string id = required_param(request, "book");
  ShelfBook* book = shelf.find(id);
  if (!book) throw Refusal{404, "no book " + id};
  return *book;
}

// A reading at a position; number 0, a position outside the book, is a 404.
template <typename Read>
auto at_position(Read read) {
  try {
    return read();
  } catch (const Error& error) {
    // Only this code becomes a 404. Other errors of the reader go on to handle, which answers them
    // with 422 and their number.
    if (error.code() == ErrorCode::outside_book) throw Refusal{404, error.what()};
    throw;
  }
}

}  // namespace

Response Api::entry(const Request& request) const {
  ShelfBook& shelf_book = book_param(shelf_, request);
  // The range makes the cast to int32_t lossless. A position in range but outside the book is left
  // to at_position.
  auto position = static_cast<int32_t>(number_param(request, "position", 0, INT32_MAX));
  auto book = shelf_book.lease();
  Entry entry = at_position([&] { return book->entry(position); });
  return json_response(entry_json(shelf_book, position, entry));
}

// The entry before the one at a position, in the shape of an entry.
Response Api::previous(const Request& request) const {
  ShelfBook& shelf_book = book_param(shelf_, request);
  auto position = static_cast<int32_t>(number_param(request, "position", 0, INT32_MAX));
  auto book = shelf_book.lease();
  std::optional<int32_t> before = at_position([&] { return book->entry_before(position); });
  if (!before) throw Refusal{404, "no entry before " + std::to_string(position)};
  // This reading is outside at_position: the position is the reader's own, not the request's, so
  // an error here is answered as the book's, with 422.
  return json_response(entry_json(shelf_book, *before, book->entry(*before)));
}

Response Api::part(const Request& request, bool menu) const {
  std::string id = required_param(request, "book");
  ShelfBook* shelf_book = shelf_.find(id);
  if (!shelf_book) throw Refusal{404, "no book " + id};
  auto book = shelf_book->lease();
  std::optional<Entry> entry = menu ? book->menu() : book->copyright();
  if (!entry) throw Refusal{404, std::string("the book has no ") + (menu ? "menu" : "copyright notice")};
  return json_response(entry_json(*shelf_book, entry->position, *entry));
}

Response Api::gaiji(const Request& request) const {
  std::string id = required_param(request, "book");
  std::string code_text = required_param(request, "code");
  std::string width = required_param(request, "width");
  // Exactly four hexadecimal digits mean that stoul below cannot throw and that its value, at most
  // 0xFFFF, fits uint16_t.
  if (code_text.size() != 4 || code_text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw Refusal{400, "code must be four hexadecimal digits"};
  }
  if (width != "half" && width != "full") throw Refusal{400, "width must be half or full"};
  int size = 16;
  if (std::optional<std::string> size_text = optional_param(request, "size")) {
    // The range test gives the message for text that is no number or far off; a number between the
    // sizes, such as 20, passes it and is refused by the next line.
    size = static_cast<int>(parse_number("size", *size_text, 16, 48));
    if (size != 16 && size != 24 && size != 30 && size != 48) throw Refusal{400, "size must be 16, 24, 30 or 48"};
  }
  ShelfBook* shelf_book = shelf_.find(id);
  if (!shelf_book) throw Refusal{404, "no book " + id};
  auto code = static_cast<uint16_t>(std::stoul(code_text, nullptr, 16));
  // The lease is a temporary that lasts to the end of this statement, so the PNG is made without
  // holding it.
  std::optional<Bitmap> bitmap = shelf_book->lease()->gaiji_bitmap(code, width == "full", size);
  std::optional<std::vector<uint8_t>> png = bitmap ? gaiji_png(*bitmap) : std::nullopt;
  if (!png) throw Refusal{404, "no " + width + "-width gaiji " + code_text + " of size " + std::to_string(size)};
  return {200, "image/png", std::string(png->begin(), png->end()), Caching::book_data};
}

Response Api::graphic(const Request& request) const {
  std::string id = required_param(request, "book");
  ShelfBook* shelf_book = shelf_.find(id);
  if (!shelf_book) throw Refusal{404, "no book " + id};
  auto position = static_cast<int32_t>(number_param(request, "position", 0, INT32_MAX));
  auto book = shelf_book->lease();
  std::optional<MediaFile> file = book->color_graphic_file(position);
  uint8_t start[3];
  // At most three bytes, and fewer for a shorter file, so the read below does not ask for more
  // than there is.
  size_t sniffed = file ? static_cast<size_t>(std::min<int64_t>(file->size(), sizeof start)) : 0;
  // A graphic whose first bytes cannot be read is a 404 as well, settled before any of the body is
  // promised.
  if (!file || !book->read_media(*file, 0, start, sniffed)) {
    throw Refusal{404, "no colour graphic at " + std::to_string(position)};
  }
  return media(*shelf_book, *file, sniffed_image_type(start, sniffed));
}

Response Api::sound(const Request& request) const {
  std::string id = required_param(request, "book");
  ShelfBook* shelf_book = shelf_.find(id);
  if (!shelf_book) throw Refusal{404, "no book " + id};
  auto start = static_cast<int32_t>(number_param(request, "start", 0, INT32_MAX));
  auto end = static_cast<int32_t>(number_param(request, "end", 0, INT32_MAX));
  // Must come before the length test: with 0 <= start < end the subtraction there cannot overflow.
  if (end <= start) throw Refusal{400, "end must lie after start"};
  if (end - start > max_sound_bytes) throw Refusal{400, "a sound of more than " + std::to_string(max_sound_bytes) + " bytes"};
  std::optional<MediaFile> file = shelf_book->lease()->sound_file(start, end);
  if (!file) throw Refusal{404, "no sound at " + std::to_string(start)};
  // A MIDI file is held whole; a WAV file gets its header put in front.
  return media(*shelf_book, *file, file->head.empty() ? "audio/midi" : "audio/wav");
}

// A book's media file, read from the book piece by piece as it is sent,
// each piece with a Book of the pool.
Response Api::media(ShelfBook& book, const MediaFile& file, const std::string& content_type) const {
  auto reader = std::make_shared<BodyReader>();
  reader->size = file.size();
  // Made from where the file lies, not from its bytes, so nothing is read for it. The line breaks
  // keep the numbers apart: position 12 with length 3 differs from position 1 with length 23.
  reader->tag = book.disc_path() + "\n" + book.id() + "\n" + std::to_string(file.position) + "\n" +
                std::to_string(file.length);
  // file is captured by copy because the caller's own is gone when the body is sent; book is
  // captured by reference, so the shelf has to keep it until then. Leasing anew for each piece
  // holds no reader while the client is slow to take the last one.
  reader->read = [&book, file](int64_t offset, uint8_t* out, size_t length) {
    try {
      return book.lease()->read_media(file, offset, out, length);
    } catch (const std::exception&) {
      // This runs after handle has returned, outside its catch clauses, so a failure is reported
      // as false instead of being thrown into the sending code.
      return false;
    }
  };
  Response response{200, content_type, "", Caching::book_data};
  response.reader = std::move(reader);
  return response;
}

// Gives the body as one string whichever way the response holds it. A reader's bytes are all
// brought into memory; nullopt means that the read failed.
std::optional<std::string> whole_body(const Response& response) {
  if (!response.reader) return response.body;
  std::string bytes(static_cast<size_t>(response.reader->size), '\0');
  if (!response.reader->read(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) return std::nullopt;
  return bytes;
}

// Yomitan asks with {term} and {reading} filled in; the reading may be empty.
Response Api::yomitan_audio(const Request& request) const {
  std::string term = required_param(request, "term");
  check_word("term", term);
  std::string reading = optional_param(request, "reading").value_or("");
  // Checked only when there is one, since check_word refuses an empty word. A missing reading has
  // become "" above and is treated alike.
  if (!reading.empty()) check_word("reading", reading);
  return json_response(yomitan_audio_list(shelf_, term, reading, request_origin(request.host)));
}

Request parse_target(const std::string& method, const std::string& target) {
  Request request;
  request.method = method;
  size_t mark = target.find('?');
  // Cut at the "?" before decoding, so an encoded %3F stays part of the path. Without a "?" mark
  // is npos and substr takes the whole target. The false leaves "+" in a path as a plus sign.
  request.path = httplib::detail::decode_url(target.substr(0, mark), false);
  if (mark != std::string::npos) {
    httplib::Params params;
    httplib::detail::parse_query_text(target.substr(mark + 1), params);
    request.query.insert(params.begin(), params.end());
  }
  return request;
}

}  // namespace yomido::web
