// The keys of a book's word indexes (suffix keys turned back), each once,
// with the entries each finds: what MATCH lists and DEFINE looks up.
// Keys are compared with ASCII letters folded, as dictionary clients
// expect of a word typed in either case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "yomido/yomido.h"

namespace yomido::dict {

// substring: the entries whose text holds the word, through the book's
// full-text index (not a strategy of the keys themselves).
enum class Strategy { exact, prefix, suffix, substring };

class KeyTable {
 public:
  // Walks the book's indexes; pages that cannot be read are passed over.
  static KeyTable of(Book& book);
  // From (key, position) pairs in any order.
  static KeyTable of(std::vector<std::pair<std::string, int32_t>> pairs);

  // The keys that match, in their order, each once.
  std::vector<std::string> match(std::string_view word, Strategy strategy) const;
  struct Found {
    std::string key;
    int32_t position;
  };
  // The entries keys equal to the word find, each once, in book order.
  std::vector<Found> define(std::string_view word) const;
  // The first key (in the table's order) that finds the entry at a text
  // position; empty when none does.
  std::string key_of(int32_t position) const;
  size_t size() const { return keys_.size(); }

 private:
  struct Key {
    std::string text;
    std::string folded;
    std::vector<int32_t> positions;  // sorted
  };
  std::vector<Key> keys_;            // by folded text, then text
  std::vector<uint32_t> by_suffix_;  // keys_ ordered by their folded text reversed
  std::vector<std::pair<int32_t, uint32_t>> by_position_;  // (position, first key), by position
};

}  // namespace yomido::dict
