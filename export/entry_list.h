// The entries a book's word indexes reach: each text position once, in
// book order, with the index words that lead to it.
#pragma once

#include <cstdint>
#include <functional>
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
};

// The entries in book order, kept compact (keys in blocks of text, each
// record 12 bytes) so that a book of hundreds of thousands of entries
// stays small.
class EntryList {
 public:
  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  int32_t position(size_t i) const { return position_of(records_[starts_[i]]); }
  // The entry i with its keys; its heading is left to the entry's text.
  ListedEntry at(size_t i) const;
  // The entry whose text holds `position`: the one starting there, else the
  // nearest one before it; nullopt when none does.
  std::optional<size_t> find(int32_t position) const;

  // Building: the index entries in any order, then finish(). A key met
  // again for the same position is given once.
  void add(int32_t position, std::string_view key);
  void finish();

  size_t unreadable_pages = 0;  // index pages that could not be read

 private:
  // A record: the position in the high half (its sign bit turned, so that
  // records sort as their signed positions), the place of its key in the
  // low half (block << 20 | offset: the order of arrival too).
  using Record = uint64_t;
  static int32_t position_of(Record r) { return static_cast<int32_t>(static_cast<uint32_t>(r >> 32) ^ 0x80000000u); }
  std::string_view key(Record r) const;

  std::vector<Record> records_;
  // Keys, each after its length; blocks grow without copying.
  std::vector<std::string> blocks_;
  std::vector<uint32_t> starts_;  // the first record of each position
};

// Called with a message for each index page that cannot be read.
using IndexProblem = std::function<void(const std::string& message)>;

// True when the book has a prefix or suffix word index.
bool has_word_index(const BookInfo& info);

// Every entry reached from the prefix and suffix word indexes (kana, main
// and Latin). Pages that fail to read are reported and left out.
EntryList list_index_entries(Book& book, const IndexProblem& problem);

}  // namespace yomido::exporter
