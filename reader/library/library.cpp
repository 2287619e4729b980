// The library's Disc and Book over the reader's own state: each Book owns a
// Reader of its own, whose errors come back as yomido::Error.
#include <cerrno>
#include <algorithm>
#include <cstring>

#include "yomido/yomido.h"
#include "platform/codeconv.h"
#include "platform/files.h"
#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/book/format.h"
#include "reader/book/index_directory.h"
#include "reader/book/jis.h"
#include "reader/book/media.h"
#include "reader/core/errors.h"
#include "reader/core/few_numbers.h"
#include "reader/gaiji/gaiji_map.h"
#include "reader/gaiji/gaiji_map_location.h"
#include "reader/gaiji/gaiji_map_text.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/library/catalog_info.h"
#include "reader/library/freepwing_keys.h"
#include "reader/library/library_errors.h"
#include "reader/library/structured_sink.h"
#include "reader/render/decoder.h"
#include "reader/search/index_range.h"
#include "reader/search/index_walk.h"
#include "reader/search/search_word.h"
#include "reader/state.h"

namespace yomido {

const char* version() { return YOMIDO_VERSION_STRING; }

const char* layout_name(Layout layout) {
  switch (layout) {
    case Layout::eb: return "eb";
    case Layout::epwing: return "epwing";
    case Layout::heibonsha: return "heibonsha";
  }
  return "epwing";
}

// A book open for reading: the reader's state, with the library's error
// handler, and the book's part of the catalog.
struct OpenBook {
  // The nodes of a heading line and of an entry, most of the time.
  static constexpr size_t HEADING_NODES = 4;
  static constexpr size_t ENTRY_NODES = 32;

  Reader r;
  LibraryErrors errors;
  BookInfo info;
  OpenBook(const std::string& drive_path, const std::string& book_file, const std::string& file_table,
        BookInfo book_info)
      : info(std::move(book_info)) {
    r.error_handler = &errors;
    r.settings.drive_path = drive_path;
    normalise_drive_path(r.settings.drive_path, false);
    r.settings.book_file = book_file;
    r.settings.book_number = static_cast<int16_t>(info.number);
    // An entry ends at the next item's start on books whose entries carry
    // no end code: never a run into the entries after it.
    r.settings.debug_flags = DF_1F41_BREAK;
    load_file_table(r, file_table.empty() ? nullptr : file_table.c_str());
  }
  ~OpenBook() { close_book_files(r); }

  // Loads a gaiji map for the book; the lines skipped, as "LINE: why".
  std::vector<std::string> use_map(const std::string& path, bool on_disc) {
    MapLoad load = yomido::load_gaiji_map(path, on_disc);
    if (!load.map) throw_error(load.unopened ? ErrorCode::cannot_open : ErrorCode::bad_gaiji_map, path + ": " + load.error);
    r.gaiji.map = std::make_unique<GaijiMap>(std::move(*load.map));
    r.gaiji.map_path = path;
    std::vector<std::string> lines;
    for (const MapDiagnostic& d : load.diagnostics) lines.push_back(std::to_string(d.line) + ": " + d.message);
    return lines;
  }

  // Opens the book when it is not open, and goes to position 0.
  void open_book() {
    find_index(r, -1);
  }
  // Opens the book when it is not open, for a reading that seeks first.
  void ensure_open() {
    if (r.book.current_handle < 0) open_book();
  }

  std::vector<Node> read(int32_t position, int lines, Entry* entry) {
    ensure_open();
    cdseek(r, position, 0);
    return read_here(lines, entry);
  }
  // A heading line from the book's position, without its line end; the
  // position moves on to the next line, as the console's listing moves.
  std::vector<Node> heading_here() {
    std::vector<Node> nodes = read_here(1, nullptr, HEADING_NODES);
    while (!nodes.empty() && nodes.back().kind == Node::Kind::line_break) nodes.pop_back();
    return nodes;
  }

  // The same from the book's position.
  // `room`: room for so many nodes made at once.
  std::vector<Node> read_here(int lines, Entry* entry = nullptr, size_t room = ENTRY_NODES) {
    StructuredSink sink(r, room);
    decode_text(r, sink, lines);
    int32_t item_end = sink.item_end_position().value_or(cdtell(r));
    std::vector<Node> nodes = sink.take_nodes();
    if (entry) {
      entry->next = item_end;
      // The margins set just before the next item's start are that
      // item's: it starts where they were set, as the book's index says.
      std::optional<int32_t> margins = sink.dropped_margins_position();
      if (margins && *margins < item_end && starts_item(item_end)) entry->next = *margins;
    }
    return nodes;
  }

  // Whether the item start code is at a position.
  bool starts_item(int32_t position) {
    cdseek(r, position, 0);
    return cdword(r) == code::ITEM_START;
  }

  // A keyword as the key conversion takes it: characters of the book's
  // gaiji map as their codes, then Shift-JIS.
  std::string keyword(std::string_view utf8) const {
    if (r.gaiji.map) {
      if (std::optional<std::string> coded = with_gaiji_codes(*r.gaiji.map, utf8)) return utf8_to_book_sjis(*coded);
    }
    return utf8_to_book_sjis(utf8);
  }

  // Whether a position lies in the book: a book spread over the files of
  // a table ends where its reads fail, so there only a negative one is out.
  bool inside(int32_t position) {
    return position >= 0 && (has_flag(r, DF_TABLE) || position < book_end());
  }

  // Where the book's file ends, asked of the file once.
  int32_t book_end() {
    if (!end) {
      open_book();
      cdseek(r, 0, 2);
      end = cdtell(r);
    }
    return *end;
  }
  std::optional<int32_t> end;
  // The parts of the book's directory asked for so far.
  PartDirectory parts;
  // The entries of a search's page of hits: the room of a usual page kept
  // for the next search.
  std::vector<RangeEntry> found;
  static constexpr size_t KEPT_FOUND = 256;
  // The text positions the word indexes name, sorted, each once: read on
  // the first step back.
  std::optional<std::vector<int32_t>> indexed_positions;
  std::optional<int32_t> entry_before_from(Book& book, int32_t from, int32_t position);
};

struct Book::State : OpenBook {
  using OpenBook::OpenBook;
};

namespace {

// The console's walk of an index with its results collected: each hit with
// the heading line that the console shows for it.
class CollectedResults : public SearchResults {
 public:
  explicit CollectedResults(OpenBook& s) : s_(s) {}
  void hit(int32_t text) override {
    int32_t back = cdtell(s_.r);
    cdseek(s_.r, text, 0);
    add(text, text);
    cdseek(s_.r, back, 0);
  }
  void item_list(int32_t) override {}
  void group(unsigned) override {}
  // The book is at the member's heading; reading it moves on to the next
  // heading, as the console's listing does.
  void member(int32_t text) override { add(text, cdtell(s_.r)); }

  std::vector<Hit> hits;

 private:
  void add(int32_t text, int32_t heading) {
    // A damaged index may point outside the book: no hit there.
    if (!s_.inside(text) || !s_.inside(heading)) return;
    Hit hit;
    hit.position = text;
    hit.heading_position = heading;
    hit.heading = s_.heading_here();
    hits.push_back(std::move(hit));
  }

  OpenBook& s_;
};

// The console's walk for one keyword (Shift-JIS) in the index that
// index_id and compound_number choose.
std::vector<Hit> walk_keyword(OpenBook& s, const std::string& keyword) {
  Reader& r = s.r;
  s.open_book();
  s.inside(0);  // the book's end is known before the walk
  int32_t start = prepare_search(r, keyword);
  if (start == 0) return {};
  CollectedResults results(s);
  r.search.results = &results;
  struct Detach {
    Reader& r;
    ~Detach() { r.search.results = nullptr; }
  } detach{r};
  walk_index(r, start);
  return std::move(results.hits);
}

// The same for a word, and when it finds nothing for the forms that the
// keys of FreePWING's books hold, each in the index chosen for the word.
std::vector<Hit> walk_word(OpenBook& s, std::string_view word) {
  std::string keyword = s.keyword(word);
  int16_t index_id = s.r.settings.index_id;
  std::vector<Hit> hits = walk_keyword(s, keyword);
  if (!hits.empty() || has_flag(s.r, DF_ENGLISH)) return hits;
  for (const std::string& form : fallback_keywords(keyword)) {
    s.r.settings.index_id = index_id;
    hits = walk_keyword(s, form);
    if (!hits.empty()) break;
  }
  return hits;
}

SearchResult page_of(std::vector<Hit> hits, const SearchOptions& options) {
  SearchResult result;
  size_t first = std::min(options.offset, hits.size());
  size_t last = std::min(hits.size(), first + options.limit);
  result.more = last < hits.size();
  result.hits.assign(std::make_move_iterator(hits.begin() + static_cast<long>(first)),
                     std::make_move_iterator(hits.begin() + static_cast<long>(last)));
  return result;
}

}  // namespace

SearchResult Book::search_conditional(const std::vector<std::string>& words, const SearchOptions& options) {
  Reader& r = state().r;
  SearchScope scope(r);
  std::vector<Hit> hits;
  for (size_t i = 0; i < words.size(); ++i) {
    r.settings.index_id = index::CONDITIONAL;
    r.settings.compound_number = 0;
    std::vector<Hit> found = walk_word(state(), words[i]);
    if (i == 0) {
      hits = std::move(found);
      continue;
    }
    std::erase_if(hits, [&found](const Hit& hit) {
      return std::none_of(found.begin(), found.end(), [&hit](const Hit& f) { return f.position == hit.position; });
    });
  }
  return page_of(std::move(hits), options);
}

SearchResult Book::search_compound(int definition, std::string_view word, const SearchOptions& options) {
  if (definition < 1) throw_error(ErrorCode::invalid_argument,
                "compound definition " + std::to_string(definition) + ": definitions are numbered from 1");
  Reader& r = state().r;
  SearchScope scope(r);
  r.settings.compound_number = static_cast<int16_t>(definition);
  std::vector<Hit> hits = walk_word(state(), word);
  return page_of(std::move(hits), options);
}

Book::Book(std::unique_ptr<State> state) : state_(std::move(state)) {}

Book::State& Book::state() const {
  if (!state_) throw_error(ErrorCode::moved_from, "the Book was moved from");
  return *state_;
}
Book::~Book() = default;
Book::Book(Book&&) noexcept = default;
Book& Book::operator=(Book&&) noexcept = default;

const BookInfo& Book::info() const { return state().info; }

namespace {

// An index key as written, appended to `out`: a suffix index's characters
// turned back, and FreePWING's lowered capitals read as the letters they
// stand for.
void append_key_text(std::string& out, const std::string& stored, bool reversed) {
  constexpr size_t MOST_BYTES = 256;  // a key's length is one byte
  char key[MOST_BYTES];
  size_t size = 0;
  if (!reversed) {
    size = std::min(stored.size(), MOST_BYTES);
    std::memcpy(key, stored.data(), size);
  } else {
    size_t end = 0;  // the key ends at its first 0 code
    while (end + 1 < stored.size() && (stored[end] != 0 || stored[end + 1] != 0)) end += 2;
    end = std::min(end, MOST_BYTES);
    for (size_t i = end; i >= 2; i -= 2) {
      key[size++] = stored[i - 2];
      key[size++] = stored[i - 1];
    }
  }
  raise_capitals(key, size);
  append_jis_text(out, std::string_view(key, size));
}

std::string key_text(const std::string& stored, bool reversed) {
  std::string text;
  append_key_text(text, stored, reversed);
  return text;
}

// One search of a keyword (Shift-JIS) in the word index the console would
// choose, its hits after options.offset into result; whether any entry
// matched at all.
bool search_keyword(OpenBook& s, const std::string& keyword, const SearchOptions& options,
                    SearchResult& result) {
  Reader& r = s.r;
  SearchScope scope(r);
  r.settings.index_id = options.mode == SearchMode::suffix ? -2 : -1;
  r.settings.compound_number = 0;
  s.ensure_open();
  s.inside(0);  // the book's end is known before the walk
  int32_t start = prepare_search(r, keyword, &s.parts);
  if (start == 0) return false;
  int32_t pages = r.book.index_page_count;
  std::vector<RangeEntry>& found = s.found;
  found.clear();
  bool matched = false;
  // An entry that several keys reach (book, books) is a hit once.
  FewNumbers<16> seen;
  size_t skipped = 0;
  walk_key_range(r, start, pages, [&](const RangeEntry& e) {
    if (options.mode == SearchMode::exact && !e.exact) return true;
    matched = true;
    // A damaged index may point outside the book: no hit there.
    if (!s.inside(e.text) || !s.inside(e.heading)) return true;
    if (!seen.insert(e.text)) return true;
    if (skipped < options.offset) {
      ++skipped;
      return true;
    }
    if (found.size() == options.limit) {
      result.more = true;
      return false;
    }
    found.push_back(e);
    return true;
  });
  result.hits.reserve(result.hits.size() + found.size());
  for (const RangeEntry& e : found) {
    Hit hit;
    hit.position = e.text;
    hit.heading_position = e.heading;
    std::string stored(static_cast<size_t>(std::max(e.key_length, 0)), '\0');
    cdseek(r, e.key_position, 0);
    cdbytes(r, reinterpret_cast<unsigned char*>(stored.data()), stored.size());
    hit.key = key_text(stored, options.mode == SearchMode::suffix);
    cdseek(r, e.heading, 0);
    hit.heading = s.heading_here();
    result.hits.push_back(std::move(hit));
  }
  if (found.capacity() > OpenBook::KEPT_FOUND) found = {};
  return matched;
}

}  // namespace

SearchResult Book::search(std::string_view word, const SearchOptions& options) {
  std::string keyword = state().keyword(word);
  SearchResult result;
  if (search_keyword(*state_, keyword, options, result) || has_flag(state().r, DF_ENGLISH)) return result;
  // The forms that the keys of FreePWING's books hold.
  for (const std::string& form : fallback_keywords(keyword)) {
    if (search_keyword(*state_, form, options, result)) break;
  }
  return result;
}

namespace {

constexpr int16_t WORD_INDEXES[] = {index::PREFIX_KANA, index::PREFIX, index::PREFIX_LATIN,
                                    index::SUFFIX_KANA, index::SUFFIX, index::SUFFIX_LATIN};

}  // namespace

void Book::for_each_index_entry(const std::function<void(const IndexEntry&)>& take,
                                const std::function<void(int, int32_t, const Error&)>& damaged,
                                const std::function<void(const IndexEntry&)>& outside) {
  Reader& r = state().r;
  // A book spread over the files of a table ends where its reads fail:
  // there, a run of pages that cannot be read ends the index.
  constexpr int MOST_FAILED_PAGES = 8;
  state().open_book();
  const bool table = has_flag(r, DF_TABLE);
  const int32_t end = table ? INT32_MAX : state().book_end();
  for (int16_t id : WORD_INDEXES) {
    if (std::find(state().info.indexes.begin(), state().info.indexes.end(), id) == state().info.indexes.end()) continue;
    state().open_book();
    int32_t start = find_index(r, id);
    int32_t pages = std::max(r.book.index_page_count, 1);
    bool reversed = (id & 0xF0) == index::SUFFIX_CLASS;
    // One entry for the walk: its key's room is used again.
    IndexEntry entry{.index = id};
    int failed = 0;
    for (int32_t page = start; page > 0 && page - start < pages && failed < MOST_FAILED_PAGES; ++page) {
      // The part's page count is the book's word; the book's end bounds it.
      if (static_cast<int64_t>(page - 1) * PAGE_SIZE >= end) {
        if (damaged) damaged(id, page, make_error(ErrorCode::read, "page " + std::to_string(page) + " lies past the end of the book"));
        break;
      }
      try {
        bool more = page_entries(r, page, [&](const StoredEntry& e) {
          entry.key.clear();
          append_key_text(entry.key, e.key, reversed);
          entry.position = e.text;
          entry.heading_position = e.heading;
          bool in_book = e.text >= 0 && e.heading >= 0 && e.text < end && e.heading < end;
          if (in_book) take(entry);
          else if (outside) outside(entry);
        });
        if (!more) break;
        failed = 0;
      } catch (const Error& e) {
        if (damaged) damaged(id, page, e);
        ++failed;
      }
    }
  }
}

Entry Book::entry(int32_t position) {
  state().ensure_open();
  // A book spread over the files of a table ends where its reads fail.
  if (!state().inside(position)) {
    throw_error(ErrorCode::outside_book, "position " + std::to_string(position) + " is outside the book");
  }
  Entry entry;
  entry.position = position;
  entry.nodes = state().read(position, 0, &entry);
  return entry;
}

namespace {

std::optional<Entry> part(OpenBook& s, int16_t id) {
  s.open_book();
  int32_t page = find_index(s.r, id);
  if (page == 0) return std::nullopt;
  // As the console's -M and -U go there: a page past the book is its error.
  seek_page(s.r, page);
  Entry entry;
  entry.position = cdtell(s.r);
  entry.nodes = s.read_here(0, &entry);
  return entry;
}

}  // namespace

std::optional<Entry> Book::menu() { return part(state(), index::MENU); }
std::optional<Entry> Book::copyright() { return part(state(), index::COPYRIGHT); }

namespace {

// Steps through the text's items: the most read while looking for the
// entry before a position, and the most earlier index positions tried
// before the start of the text is taken.
constexpr size_t MOST_ITEMS_WALKED = 4096;
constexpr int MOST_ANCHORS_TRIED = 8;

}  // namespace

// The entry before the one a reading at `position` shows, walking the
// items' starts from `from`: nullopt when that entry is from's own.
std::optional<int32_t> OpenBook::entry_before_from(Book& book, int32_t from, int32_t position) {
  // The items' starts from `from` up to the first after the position.
  std::vector<int32_t> starts{from};
  while (starts.back() <= position && starts.size() < MOST_ITEMS_WALKED) {
    int32_t next = book.entry(starts.back()).next;
    if (next <= starts.back()) return std::nullopt;  // the text says nothing more
    starts.push_back(next);
  }
  if (starts.back() <= position) return std::nullopt;
  size_t own = starts.size() - 2;  // the last item that starts at or before the position
  // A reading that ends where the next item's own ends shows that item: the
  // position is the margin code before its start.
  int32_t next_end = book.entry(starts.back()).next;
  if (next_end > starts.back() && book.entry(position).next == next_end) return starts[own];
  if (own == 0) return std::nullopt;
  return starts[own - 1];
}

std::optional<int32_t> Book::entry_before(int32_t position) {
  State& s = state();
  entry(position);  // a position outside the book is its error
  if (!s.indexed_positions) {
    std::vector<int32_t> positions;
    for_each_index_entry([&positions](const IndexEntry& e) { positions.push_back(e.position); });
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    s.indexed_positions = std::move(positions);
  }
  // The walk starts at an entry before: the nearest the indexes name, and
  // an earlier one where that is the position's own; else the text's start.
  const std::vector<int32_t>& indexed = *s.indexed_positions;
  auto below = std::lower_bound(indexed.begin(), indexed.end(), position);
  for (int tried = 0; below != indexed.begin() && tried < MOST_ANCHORS_TRIED; ++tried) {
    if (std::optional<int32_t> before = s.entry_before_from(*this, *--below, position)) return before;
  }
  s.open_book();
  int32_t page = find_index(s.r, index::TEXT);
  int32_t text_start = page > 0 ? (page - 1) * PAGE_SIZE : 0;
  if (text_start > position) return std::nullopt;
  return s.entry_before_from(*this, text_start, position);
}

void Book::load_gaiji_table(const std::string& path, bool full_width) {
  GaijiState& g = state().r.gaiji;
  yomido::load_gaiji_table(state().r, path, full_width ? g.full_gaiji_table : g.half_gaiji_table);
}

std::vector<std::string> Book::load_gaiji_map(const std::string& path) {
  return state().use_map(path, false);
}

std::string Book::find_gaiji_map(const std::string& explicit_path, std::vector<std::string>* problems) {
  MapPlaces places = map_places_from_environment();
  places.explicit_path = explicit_path;
  MapChoice choice = choose_gaiji_map(places, state().r.settings.drive_path, state().info.directory);
  if (problems && !choice.problem.empty()) problems->push_back(choice.problem);
  if (!choice.file) return "";
  try {
    std::vector<std::string> lines = state().use_map(choice.file->path, choice.file->on_disc);
    if (problems) problems->insert(problems->end(), lines.begin(), lines.end());
  } catch (const Error& e) {
    if (problems) problems->push_back(e.what());
    return "";
  }
  return choice.file->path;
}

std::optional<Bitmap> Book::gaiji_bitmap(uint16_t code, bool full_width, int height) {
  for (const GaijiFont& font : state().info.fonts) {
    if (font.full_width != full_width || font.height != height) continue;
    return read_font_bitmap(state().r.settings.drive_path + state().info.directory + "/gaiji/" + font.name, code);
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> Book::color_graphic(int32_t position) {
  state().open_book();
  return read_color_graphic(state().r, position);
}

std::optional<std::vector<uint8_t>> Book::sound(int32_t start, int32_t end) {
  state().open_book();
  return read_sound(state().r, start, end);
}

namespace {

// The titles of a book's compound definitions in UTF-8, trailing blanks
// (single- and double-byte) cut.
std::vector<std::string> compound_titles_utf8(Reader& r) {
  std::vector<std::string> titles;
  for (const std::string& sjis : compound_titles(r)) {
    std::string title = sjis_to_utf8(sjis);
    for (bool cut = true; cut;) {
      cut = false;
      if (!title.empty() && title.back() == ' ') title.pop_back(), cut = true;
      if (title.size() >= 3 && title.compare(title.size() - 3, 3, "\u3000") == 0) title.resize(title.size() - 3), cut = true;
    }
    titles.push_back(std::move(title));
  }
  return titles;
}

}  // namespace

// A disc as it was read when opened: what every Book of it starts from.
struct Disc::State {
  std::string path;
  bool single_file = false;
  std::string file_table;
  std::vector<BookInfo> books;

  Book open(size_t n) const {
    auto state = single_file ? std::make_unique<Book::State>("", path, "", books[n])
                             : std::make_unique<Book::State>(path, "", file_table, books[n]);
    return Book(std::move(state));
  }

  // The parts of book n that its index directory lists. A book of a
  // catalog that cannot be read is listed without parts (reading it gives
  // its error); a book named alone (`alone`) gives the error at once.
  void read_parts(size_t n, bool alone) {
    BookInfo& info = books[n];
    std::optional<Book> book;
    try {
      book = open(n);
      info.indexes = book_indexes(book->state().r);
    } catch (const Error& e) {
      if (alone) throw;
      info.damage = e.what();
      return;
    }
    for (int id : info.indexes) {
      if (id == index::MENU) info.has_menu = true;
      if (id == index::COPYRIGHT) info.has_copyright = true;
    }
    if (std::find(info.indexes.begin(), info.indexes.end(), index::COMPOUND_DEFINITIONS) == info.indexes.end()) return;
    try {
      info.compound_titles = compound_titles_utf8(book->state().r);
    } catch (const Error&) {
      // Definitions that cannot be read: the book is listed without them.
    }
  }
};

Disc::Disc(std::shared_ptr<const State> state) : state_(std::move(state)) {}

const Disc::State& Disc::state() const {
  if (!state_) throw_error(ErrorCode::moved_from, "the Disc was moved from");
  return *state_;
}

const std::vector<BookInfo>& Disc::books() const { return state().books; }
const std::string& Disc::path() const { return state().path; }

namespace {

std::optional<MediaFile> media_file(const std::optional<MediaExtent>& extent) {
  if (!extent) return std::nullopt;
  return MediaFile{extent->head, extent->position, extent->length};
}

}  // namespace

std::optional<MediaFile> Book::color_graphic_file(int32_t position) {
  state().open_book();
  return media_file(color_graphic_extent(state().r, position));
}

std::optional<MediaFile> Book::sound_file(int32_t start, int32_t end) {
  state().open_book();
  return media_file(sound_extent(state().r, start, end));
}

bool Book::read_media(const MediaFile& file, int64_t offset, uint8_t* out, size_t length) {
  state().open_book();
  return yomido::read_media(state().r, MediaExtent{file.head, file.position, file.length}, offset, out, length);
}

Disc Disc::open(const std::string& drive_path) {
  auto disc = std::make_shared<State>();
  disc->path = drive_path;
  std::string drive = drive_path;
  normalise_drive_path(drive, false);
  disc->books = read_catalog_info(drive);
  for (size_t n = 0; n < disc->books.size(); ++n) disc->read_parts(n, false);
  return Disc(std::move(disc));
}

Disc Disc::open_book_file(const std::string& path) {
  auto disc = std::make_shared<State>();
  disc->path = path;
  disc->single_file = true;
  BookInfo info;
  info.title = path;
  disc->books.push_back(info);
  disc->read_parts(0, true);
  return Disc(std::move(disc));
}

Disc Disc::open_with_file_table(const std::string& drive_path, const std::string& table) {
  auto disc = std::make_shared<State>();
  disc->path = drive_path;
  disc->file_table = table;
  BookInfo info;
  info.title = table;
  info.layout = Layout::heibonsha;
  disc->books.push_back(info);
  disc->read_parts(0, true);
  return Disc(std::move(disc));
}

Book Disc::book(int number) const {
  const State& disc = state();
  if (number < 0 || static_cast<size_t>(number) >= disc.books.size()) {
    throw_error(ErrorCode::no_such_book, "no book " + std::to_string(number) + " on " + disc.path);
  }
  return disc.open(static_cast<size_t>(number));
}

}  // namespace yomido
