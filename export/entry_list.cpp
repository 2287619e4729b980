#include "export/entry_list.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace yomido::exporter {
namespace {

constexpr int PREFIX_CLASS = 0x90;
constexpr int SUFFIX_CLASS = 0x70;
constexpr uint32_t BLOCK_BITS = 20;
constexpr size_t KEY_BLOCK = size_t{1} << BLOCK_BITS;
constexpr uint64_t EMPTY = ~uint64_t{0};

bool has_class(const BookInfo& info, int index_class) {
  return std::any_of(info.indexes.begin(), info.indexes.end(), [&](int id) { return (id & 0xF0) == index_class; });
}

uint64_t fingerprint(int32_t position, std::string_view key) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<uint64_t>(static_cast<uint32_t>(position)) << 32 | hash;
}

size_t slot_of(uint64_t value, size_t mask) { return static_cast<size_t>((value * 0x9E3779B97F4A7C15ull) >> 20) & mask; }

}  // namespace

bool has_word_index(const BookInfo& info) {
  return has_class(info, PREFIX_CLASS) || has_class(info, SUFFIX_CLASS);
}

EntryList list_index_entries(Book& book, const IndexProblem& problem) {
  EntryList list;
  book.for_each_index_entry(
      [&](const IndexEntry& e) { list.add(e.text, e.heading, e.key); },
      [&](int index, int32_t page, const Error& e) {
        ++list.unreadable_pages;
        char where[64];
        std::snprintf(where, sizeof where, "index 0x%02X, page %ld: ", static_cast<unsigned>(index),
                      static_cast<long>(page));
        problem(where + std::string(e.what()));
      });
  list.finish();
  return list;
}

std::string_view EntryList::key(const Record& r) const {
  return std::string_view(blocks_[r.place >> BLOCK_BITS]).substr(r.place & (KEY_BLOCK - 1), r.size);
}

// True when (position, key) was added before; else notes it.
bool EntryList::seen(int32_t position, std::string_view key) {
  if ((seen_count_ + 1) * 2 > seen_.size()) {
    std::vector<uint64_t> old = std::move(seen_);
    seen_.assign(old.empty() ? 4096 : old.size() * 2, EMPTY);
    seen_count_ = 0;
    for (uint64_t v : old) {
      if (v == EMPTY) continue;
      size_t mask = seen_.size() - 1;
      size_t i = slot_of(v, mask);
      while (seen_[i] != EMPTY) i = (i + 1) & mask;
      seen_[i] = v;
      ++seen_count_;
    }
  }
  uint64_t value = fingerprint(position, key);
  size_t mask = seen_.size() - 1;
  for (size_t i = slot_of(value, mask);; i = (i + 1) & mask) {
    if (seen_[i] == value) return true;
    if (seen_[i] == EMPTY) {
      seen_[i] = value;
      ++seen_count_;
      return false;
    }
  }
}

void EntryList::add(int32_t position, int32_t heading_position, std::string_view key) {
  if (key.size() >= KEY_BLOCK || seen(position, key)) return;
  if (blocks_.empty() || blocks_.back().size() + key.size() > KEY_BLOCK) {
    // The place holds 12 bits of block: 4 GB of keys.
    if (blocks_.size() == size_t{1} << (32 - BLOCK_BITS)) throw std::runtime_error("the indexes hold too many keys");
    blocks_.emplace_back();
    blocks_.back().reserve(KEY_BLOCK);
  }
  std::string& block = blocks_.back();
  auto place = static_cast<uint32_t>((blocks_.size() - 1) << BLOCK_BITS | block.size());
  records_.push_back({position, heading_position, place, static_cast<uint32_t>(key.size())});
  block += key;
}

void EntryList::finish() {
  std::vector<uint64_t>().swap(seen_);
  seen_count_ = 0;
  // Book order; an entry's keys in the order the indexes gave them.
  std::sort(records_.begin(), records_.end(), [](const Record& a, const Record& b) {
    return a.position != b.position ? a.position < b.position : a.place < b.place;
  });
  starts_.clear();
  for (size_t i = 0; i < records_.size(); ++i) {
    if (i == 0 || records_[i].position != records_[i - 1].position) starts_.push_back(static_cast<uint32_t>(i));
  }
}

ListedEntry EntryList::at(size_t i) const {
  size_t end = i + 1 < starts_.size() ? starts_[i + 1] : records_.size();
  ListedEntry entry{records_[starts_[i]].position, records_[starts_[i]].heading_position, "", {}};
  for (size_t r = starts_[i]; r < end; ++r) entry.keys.emplace_back(key(records_[r]));
  return entry;
}

std::optional<size_t> EntryList::find(int32_t position) const {
  auto after = std::upper_bound(starts_.begin(), starts_.end(), position,
                                [this](int32_t p, uint32_t start) { return p < records_[start].position; });
  if (after == starts_.begin()) return std::nullopt;
  return static_cast<size_t>(after - starts_.begin() - 1);
}

}  // namespace yomido::exporter
