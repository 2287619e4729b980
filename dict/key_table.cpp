/*
 * Turns loose (key, position) pairs into one sorted list of keys with two side orders, one by
 * reversed text and one by position, which hold indexes into that list. The list must therefore be
 * in its final order before either is filled, and must not be reordered later. Lookups fold the
 * word the way the keys were folded, find the first candidate by binary search and walk on until
 * one no longer fits.
 */
#include "dict/key_table.h"

#include <algorithm>

namespace yomido::dict {
namespace {

// Bytes other than A to Z stay as they are, so the length never changes and multi-byte UTF-8
// characters are left whole.
std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Compares two texts from their ends.
bool reversed_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

}  // namespace

KeyTable KeyTable::of(Book& book) {
  std::vector<std::pair<std::string, int32_t>> pairs;
  book.for_each_index_entry([&](const IndexEntry& e) { pairs.emplace_back(e.key, e.position); },
                            [](int, int32_t, const Error&) {});
  return of(std::move(pairs));
}

KeyTable KeyTable::of(std::vector<std::pair<std::string, int32_t>> pairs) {
  // Sorting puts equal keys side by side with their positions ascending, so the loop finds
  // duplicates by looking at the last element alone: (a,5), (a,3), (a,5) become one key with 3 and
  // 5.
  std::sort(pairs.begin(), pairs.end());
  KeyTable table;
  for (auto& [key, position] : pairs) {
    if (key.empty()) continue;
    if (table.keys_.empty() || table.keys_.back().text != key) {
      table.keys_.push_back({key, folded(key), {}});
    }
    std::vector<int32_t>& positions = table.keys_.back().positions;
    if (positions.empty() || positions.back() != position) positions.push_back(position);
  }
  // The first order was by raw bytes, with "Zoo" before "apple"; searches need the folded order,
  // with "apple" first. The text breaks ties, so "Cat" comes before "cat".
  std::sort(table.keys_.begin(), table.keys_.end(), [](const Key& a, const Key& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.text < b.text;
  });
  table.by_suffix_.resize(table.keys_.size());
  for (uint32_t i = 0; i < table.by_suffix_.size(); ++i) table.by_suffix_[i] = i;
  // Read from their ends, "cat", "bat" and "dog" sort as dog, bat, cat, which puts the two ending
  // in "at" together.
  std::sort(table.by_suffix_.begin(), table.by_suffix_.end(), [&](uint32_t a, uint32_t b) {
    return reversed_less(table.keys_[a].folded, table.keys_[b].folded);
  });
  for (uint32_t k = 0; k < table.keys_.size(); ++k) {
    for (int32_t position : table.keys_[k].positions) table.by_position_.emplace_back(position, k);
  }
  std::sort(table.by_position_.begin(), table.by_position_.end());
  return table;
}

std::string KeyTable::key_of(int32_t position) const {
  // Index 0 is the lowest a pair can hold, so the search lands on the position's first key.
  auto at = std::lower_bound(by_position_.begin(), by_position_.end(), std::pair<int32_t, uint32_t>(position, 0));
  if (at == by_position_.end() || at->first != position) return "";
  return keys_[at->second].text;
}

std::vector<std::string> KeyTable::match(std::string_view word, Strategy strategy) const {
  // An empty word matches every key as a prefix or suffix, and none exactly, since empty keys were
  // left out.
  std::string want = folded(word);
  std::vector<std::string> out;
  if (strategy == Strategy::suffix) {
    // The keys ending in the word lie together in the reversed order.
    auto first = std::lower_bound(by_suffix_.begin(), by_suffix_.end(), want,
                                  [&](uint32_t k, const std::string& w) { return reversed_less(keys_[k].folded, w); });
    std::vector<uint32_t> found;
    for (auto it = first; it != by_suffix_.end() && ends_with(keys_[*it].folded, want); ++it) found.push_back(*it);
    // An index is also a key's rank in the table, so sorting the indexes brings back the table's
    // order.
    std::sort(found.begin(), found.end());
    for (uint32_t k : found) out.push_back(keys_[k].text);
    return out;
  }
  auto first = std::lower_bound(keys_.begin(), keys_.end(), want,
                                [](const Key& k, const std::string& w) { return k.folded < w; });
  for (auto it = first; it != keys_.end(); ++it) {
    bool takes = strategy == Strategy::exact ? it->folded == want : it->folded.compare(0, want.size(), want) == 0;
    if (!takes) break;
    out.push_back(it->text);
  }
  return out;
}

std::vector<KeyTable::Found> KeyTable::define(std::string_view word) const {
  std::string want = folded(word);
  std::vector<Found> found;
  auto first = std::lower_bound(keys_.begin(), keys_.end(), want,
                                [](const Key& k, const std::string& w) { return k.folded < w; });
  for (auto it = first; it != keys_.end() && it->folded == want; ++it) {
    for (int32_t position : it->positions) found.push_back({it->text, position});
  }
  // Keys that differ only in case may find the same entry; sorting by position makes such repeats
  // neighbours, which unique needs.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.position < b.position; });
  found.erase(std::unique(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.position == b.position; }),
              found.end());
  return found;
}

}  // namespace yomido::dict
