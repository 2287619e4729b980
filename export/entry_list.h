// The entries a book's word indexes reach: each text position once, in
// book order, with the index words that lead to it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yomido/yomido.h"

namespace yomido::exporter {

struct ListedEntry {
  int32_t position = 0;          // the entry's text position
  std::string heading;           // the heading's text, UTF-8, once the entry is read
  std::vector<std::string> keys; // index words that reach it, as written, each once
  // The positions of the entry's colour graphics and sounds whose data
  // cannot be read, once the entry is read.
  std::vector<int32_t> missing_media;
  bool is_missing(int32_t media_position) const;
};

// The entries in book order, kept compact (keys in blocks of text, each
// record 8 bytes) so that a book of hundreds of thousands of entries
// stays small. A book's suffix indexes mostly repeat the keys of its
// prefix indexes, turned back: a key that an earlier index gave the same
// position is not kept again.
class EntryList {
 public:
  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  int32_t position(size_t i) const { return position_of(records_[starts_[i]]); }
  // The entry i with its keys; its heading is left to the entry's text.
  ListedEntry at(size_t i) const;
  // The same into `entry`, whose strings are reused.
  void at(size_t i, ListedEntry& entry) const;
  // The entry whose text holds `position`: the one starting there, else the
  // nearest one before it; nullopt when none does.
  std::optional<size_t> find(int32_t position) const;

  // Building: the entries of each index in turn (`index` its ID), in any
  // order, then finish(). A key met again for the same position is given
  // once.
  void add(int index, int32_t position, std::string_view key);
  void finish();

  size_t unreadable_pages = 0;  // index pages that could not be read
  size_t unusable_records = 0;  // index entries that point outside the book

 private:
  // A record: the position in the high half (its sign bit turned, so that
  // records sort as their signed positions), the place of its key in the
  // low half (block << 20 | offset: the order of arrival too).
  using Record = uint64_t;
  static uint32_t sort_key(int32_t position) { return static_cast<uint32_t>(position) ^ 0x80000000u; }
  static int32_t position_of(Record r) { return static_cast<int32_t>(static_cast<uint32_t>(r >> 32) ^ 0x80000000u); }
  const char* key_data(Record r) const;  // the key's length, then its bytes
  std::string_view key(Record r) const;
  void keep(int32_t position, std::string_view key);
  // The records of the indexes before the current one sorted, with a
  // table to find a position among them.
  void settle();
  // Where the settled records of a position start: first its span's
  // (settled_ when outside them all), then its own.
  size_t settled_from(int32_t position) const;
  size_t settled_first(int32_t position, size_t from) const;
  bool settled_holds(size_t first, int32_t position, std::string_view key) const;
  // The entries of the current index are looked up among the settled ones
  // PENDING at a time.
  void check_pending();
  struct Pending {
    int32_t position;
    uint32_t at, size;  // the key in pending_keys_
    size_t found;       // where the lookup has got to
  };
  static constexpr size_t PENDING = 32;
  std::vector<Pending> pending_;
  std::string pending_keys_;

  std::vector<Record> records_;  // the first settled_ sorted, the others in their order
  size_t settled_ = 0;
  int index_ = -1;  // the index whose entries come
  // Keys, each after its length; blocks grow without copying.
  std::vector<std::string> blocks_;
  // The first settled record of each span of 1 << span_bits_ sort keys
  // from the least.
  std::vector<uint32_t> spans_;
  int span_bits_ = 0;
  std::vector<uint32_t> starts_;  // the first record of each position
};

// Called with a message for each index page that cannot be read and each
// index entry that points outside the book.
using IndexProblem = std::function<void(const std::string& message)>;

// True when the book has a prefix or suffix word index.
bool has_word_index(const BookInfo& info);

// Every entry reached from the prefix and suffix word indexes (kana, main
// and Latin). Pages that fail to read and entries outside the book are
// reported and left out.
EntryList list_index_entries(Book& book, const IndexProblem& problem);

// What was lost of the entries read: each loss counted, and told in a
// message, in book order.
struct EntryLosses {
  size_t unreadable = 0;    // entries whose text could not be read (skipped)
  size_t empty = 0;         // entries without any text (skipped)
  size_t no_character = 0;  // entries holding codes of no character (written)
  size_t graphics = 0;      // colour graphics whose data cannot be read
  size_t sounds = 0;        // sounds whose data cannot be read
  std::vector<std::string> messages;
  size_t skipped() const { return unreadable + empty; }
  void add(const EntryLosses& more);
  void clear() { *this = {}; }
};

// Reads the entries of a list from one book and checks what it reads: an
// entry without text is skipped; a code that is neither a JIS character
// nor a gaiji of the book's fonts or maps, and media whose data cannot be
// read, are counted. Each thread has a reader of its own.
class EntryReader {
 public:
  explicit EntryReader(Book& book) : book_(book) {}
  // The entry of `listed`, its heading and missing media set in `listed`;
  // nullopt when it is skipped. Losses go to `losses`.
  std::optional<Entry> read(ListedEntry& listed, EntryLosses& losses);

 private:
  bool has_glyph(uint16_t code, bool full_width);
  bool media_readable(const Node& start);

  Book& book_;
  std::map<std::pair<bool, uint16_t>, bool> glyphs_;  // by width and code
};

}  // namespace yomido::exporter
