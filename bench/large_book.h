// A large EPWING book for the benchmarks: a quarter of a million items with
// their text, four indexes (prefix and suffix, kana and kanji) of upper and
// leaf pages, and a heading part for each index. Written deterministically:
// the same count gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yomido::bench {

inline constexpr size_t LARGE_BOOK_ENTRIES = 250000;

// One item of the book: its headword and reading as the Shift-JIS bytes a
// user types, the book position of its text, and whether it is the last
// entry of one of the indexes (a search for it walks on past the index's
// end, which is not what the batch measures).
struct BookWord {
  int32_t text = 0;
  std::string kanji;
  std::string kana;
  bool last_in_an_index = false;
};

// The book under root: "catalogs" and "bench/data/honmon", and the list of
// its words in "words.txt". Returns the size of the main file in bytes.
size_t write_large_book(const std::string& root, size_t entries = LARGE_BOOK_ENTRIES);

// Whether root holds the book that write_large_book writes for that count.
bool large_book_is_current(const std::string& root, size_t entries = LARGE_BOOK_ENTRIES);

// The words that write_large_book listed.
std::vector<BookWord> read_book_words(const std::string& root);

}  // namespace yomido::bench
