// The entries a book's word indexes reach: each text position once, in
// book order, with its heading and the words that lead to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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

struct EntryList {
  std::vector<ListedEntry> entries;  // sorted by position
  size_t unreadable_ranges = 0;      // parts of the indexes that could not be read
};

// Called with a message for each part of the indexes that cannot be read.
using IndexProblem = std::function<void(const std::string& message)>;

// True when the book has a prefix or suffix word index.
bool has_word_index(const BookInfo& info);

// Every entry reached from the prefix and suffix word indexes (kana and
// main). Parts of an index that fail to read are reported and left out.
EntryList list_index_entries(Book& book, const GaijiNames& gaiji, const IndexProblem& problem);

// The entry whose text holds `position`: the one starting there, else the
// nearest one before it; nullptr when none does.
const ListedEntry* entry_at(const EntryList& list, int32_t position);

}  // namespace yomido::exporter
