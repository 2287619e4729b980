// The entries a book's word indexes reach: each text position once, in
// book order, with its heading and the words that lead to it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/gaiji_names.h"
#include "yomido/yomido.h"

namespace yomido::exporter {

struct ListedEntry {
  int32_t position = 0;          // the entry's text position
  int32_t heading_position = 0;  // where its heading is stored
  std::string heading;           // the heading's text, UTF-8
  std::vector<std::string> keys; // index words that reach it, each once
};

// The entries in book order, kept compact (headings in one block of text)
// so that a book of hundreds of thousands of entries stays small.
class EntryList {
 public:
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  int32_t position(size_t i) const { return records_[i].position; }
  std::string_view heading(size_t i) const {
    const Record& r = records_[i];
    return std::string_view(blocks_[r.block]).substr(r.offset, r.size);
  }
  // The entry i with its heading; its keys are left to entry_keys.
  ListedEntry at(size_t i) const;
  // The entry whose text holds `position`: the one starting there, else the
  // nearest one before it; nullopt when none does.
  std::optional<size_t> find(int32_t position) const;

  // Building: each position once, in any order; then sort().
  void add(int32_t position, int32_t heading_position, std::string_view heading);
  void sort();

  size_t unreadable_ranges = 0;  // parts of the indexes that could not be read

 private:
  struct Record {
    int32_t position;
    int32_t heading_position;
    uint32_t block;  // the headings' block that holds its heading
    uint32_t offset;
    uint32_t size;
  };
  // Blocks and a deque grow without copying what they hold: no moment
  // with the list twice in memory.
  std::deque<Record> records_;
  std::vector<std::string> blocks_;
};

// Called with a message for each part of the indexes that cannot be read.
using IndexProblem = std::function<void(const std::string& message)>;

// True when the book has a prefix or suffix word index.
bool has_word_index(const BookInfo& info);

// Every entry reached from the prefix and suffix word indexes (kana and
// main). Parts of an index that fail to read are reported and left out.
EntryList list_index_entries(Book& book, const GaijiNames& gaiji, const IndexProblem& problem);

// The index words that reach an entry, each once.
std::vector<std::string> entry_keys(Book& book, const ListedEntry& entry);

}  // namespace yomido::exporter
