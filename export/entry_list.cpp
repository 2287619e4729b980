#include "export/entry_list.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unordered_set>

#include "yomido/present.h"

namespace yomido::exporter {
namespace {

constexpr int PREFIX_CLASS = 0x90;
constexpr int SUFFIX_CLASS = 0x70;
constexpr uint32_t BLOCK_BITS = 20;
constexpr size_t KEY_BLOCK = size_t{1} << BLOCK_BITS;
// A key's length is a byte before it; this byte says two bytes follow.
constexpr size_t LONG_KEY = 0xFF;

bool has_class(const BookInfo& info, int index_class) {
  return std::any_of(info.indexes.begin(), info.indexes.end(), [&](int id) { return (id & 0xF0) == index_class; });
}

// Records in arrival order sorted by their positions alone, stably (a
// radix sort, eleven bits at a time): as std::sort of the records, whose
// places grow with arrival, would sort them, in a few passes.
void sort_by_position(std::vector<uint64_t>::iterator begin, std::vector<uint64_t>::iterator end) {
  constexpr int DIGIT = 11;
  constexpr size_t VALUES = size_t{1} << DIGIT;
  std::vector<uint64_t> other(static_cast<size_t>(end - begin));
  uint64_t* from = &*begin;
  uint64_t* to = other.data();
  const size_t n = other.size();
  for (int shift = 32; shift < 64; shift += DIGIT) {
    std::vector<size_t> counts(VALUES + 1);
    for (size_t i = 0; i < n; ++i) ++counts[((from[i] >> shift) & (VALUES - 1)) + 1];
    if (std::find(counts.begin(), counts.end(), n) != counts.end()) continue;  // all alike: nothing to move
    for (size_t v = 1; v <= VALUES; ++v) counts[v] += counts[v - 1];
    for (size_t i = 0; i < n; ++i) to[counts[(from[i] >> shift) & (VALUES - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != &*begin) std::copy(from, from + n, begin);
}

}  // namespace

bool has_word_index(const BookInfo& info) {
  return has_class(info, PREFIX_CLASS) || has_class(info, SUFFIX_CLASS);
}

EntryList list_index_entries(Book& book, const IndexProblem& problem) {
  EntryList list;
  book.for_each_index_entry(
      [&](const IndexEntry& e) { list.add(e.index, e.position, e.key); },
      [&](int index, int32_t page, const Error& e) {
        ++list.unreadable_pages;
        char where[64];
        std::snprintf(where, sizeof where, "index 0x%02X, page %ld: ", static_cast<unsigned>(index),
                      static_cast<long>(page));
        problem(where + std::string(e.what()));
      },
      [&](const IndexEntry& e) {
        ++list.unusable_records;
        char where[32];
        std::snprintf(where, sizeof where, "index 0x%02X: ", static_cast<unsigned>(e.index));
        problem(std::string(where) + "the entry of \"" + e.key + "\" at position " + std::to_string(e.position) + ", heading " +
                std::to_string(e.heading_position) + ", is outside the book");
      });
  list.finish();
  return list;
}

bool ListedEntry::is_missing(int32_t media_position) const {
  return std::find(missing_media.begin(), missing_media.end(), media_position) != missing_media.end();
}

void EntryLosses::add(const EntryLosses& more) {
  unreadable += more.unreadable;
  empty += more.empty;
  no_character += more.no_character;
  graphics += more.graphics;
  sounds += more.sounds;
  messages.insert(messages.end(), more.messages.begin(), more.messages.end());
}

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD: the library's code of no character

bool is_media(Node::Kind kind) { return kind == Node::Kind::color_graphic_start || kind == Node::Kind::sound_start; }

// Text, a gaiji or a picture: anything but blanks, line ends and spans.
bool has_content(const std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    if (node.kind == Node::Kind::gaiji || node.kind == Node::Kind::figure || is_media(node.kind)) return true;
    if (node.kind != Node::Kind::text) continue;
    for (size_t i = 0; i < node.text.size(); ++i) {
      if (node.text[i] == ' ') continue;
      if (node.text.compare(i, 3, "\xE3\x80\x80") == 0) {  // U+3000, the full-width blank
        i += 2;
        continue;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

bool EntryReader::has_glyph(uint16_t code, bool full_width) {
  auto [place, added] = glyphs_.try_emplace({full_width, code}, false);
  if (!added) return place->second;
  for (const GaijiFont& font : book_.info().fonts) {
    try {
      if (book_.gaiji_bitmap(code, font.full_width, font.height)) {
        place->second = true;
        break;
      }
    } catch (const Error&) {
      // A font that cannot be read holds no glyph.
    }
  }
  return place->second;
}

// Where the book holds the file whole: found, not read, so that checking
// every entry's media costs no copy of its data.
bool EntryReader::media_readable(const Node& start) {
  try {
    return start.kind == Node::Kind::sound_start ? book_.sound_file(start.position, start.end).has_value()
                                                 : book_.color_graphic_file(start.position).has_value();
  } catch (const Error&) {
    return false;
  }
}

std::optional<Entry> EntryReader::read(ListedEntry& listed, EntryLosses& losses) {
  // The messages' start, made only for an entry that has losses.
  auto where = [&] { return "entry at position " + std::to_string(listed.position) + ": "; };
  Entry entry;
  try {
    entry = book_.entry(listed.position);
  } catch (const Error& e) {
    ++losses.unreadable;
    losses.messages.push_back(where() + e.what() + " (skipped)");
    return std::nullopt;
  }
  if (!has_content(entry.nodes)) {
    ++losses.empty;
    losses.messages.push_back(where() + "the entry has no text (skipped)");
    return std::nullopt;
  }
  listed.heading = heading_text(entry.nodes);
  listed.missing_media.clear();
  size_t codes = 0;
  for (const Node& node : entry.nodes) {
    if (node.kind == Node::Kind::text) {
      for (size_t at = node.text.find(REPLACEMENT); at != std::string::npos; at = node.text.find(REPLACEMENT, at + 3)) ++codes;
    } else if (node.kind == Node::Kind::gaiji && !node.mapped && !has_glyph(node.code, node.full_width)) {
      ++codes;
    } else if (is_media(node.kind) && !listed.is_missing(node.position) && !media_readable(node)) {
      listed.missing_media.push_back(node.position);
      bool sound = node.kind == Node::Kind::sound_start;
      ++(sound ? losses.sounds : losses.graphics);
      losses.messages.push_back(where() + (sound ? "the sound at " : "the graphic at ") + std::to_string(node.position) +
                                " cannot be read (left out)");
    }
  }
  if (codes > 0) {
    ++losses.no_character;
    losses.messages.push_back(where() + std::to_string(codes) + (codes == 1 ? " code is" : " codes are") +
                              " no character");
  }
  return entry;
}

const char* EntryList::key_data(Record r) const {
  auto place = static_cast<uint32_t>(r);
  return blocks_[place >> BLOCK_BITS].data() + (place & (KEY_BLOCK - 1));
}

std::string_view EntryList::key(Record r) const {
  const auto* at = reinterpret_cast<const unsigned char*>(key_data(r));
  size_t size = *at++;
  if (size == LONG_KEY) {
    size = at[0] << 8 | at[1];
    at += 2;
  }
  return {reinterpret_cast<const char*>(at), size};
}

void EntryList::add(int index, int32_t position, std::string_view key) {
  if (key.size() > 0xFFFF) return;  // no index holds such a key
  if (index != index_) {
    check_pending();
    settle();
    index_ = index;
  }
  if (settled_ == 0) {
    keep(position, key);
    return;
  }
  pending_.push_back({position, static_cast<uint32_t>(pending_keys_.size()), static_cast<uint32_t>(key.size()), 0});
  pending_keys_ += key;
  if (pending_.size() == PENDING) check_pending();
}

void EntryList::keep(int32_t position, std::string_view key) {
  if (blocks_.empty() || blocks_.back().size() + key.size() + 3 > KEY_BLOCK) {
    // The place holds 12 bits of block: 4 GB of keys.
    if (blocks_.size() == size_t{1} << (32 - BLOCK_BITS)) throw std::runtime_error("the indexes hold too many keys");
    blocks_.emplace_back();
    blocks_.back().reserve(KEY_BLOCK);
  }
  std::string& block = blocks_.back();
  auto place = static_cast<uint32_t>((blocks_.size() - 1) << BLOCK_BITS | block.size());
  records_.push_back(static_cast<uint64_t>(sort_key(position)) << 32 | place);
  if (key.size() < LONG_KEY) {
    block += static_cast<char>(key.size());
  } else {
    block += static_cast<char>(LONG_KEY);
    block += static_cast<char>(key.size() >> 8);
    block += static_cast<char>(key.size() & 0xFF);
  }
  block += key;
}

// The pending entries looked up in three rounds, each fetching ahead what
// the next reads (the records of their spans, then the keys found there),
// so that their cache misses overlap; kept in their order when new.
void EntryList::check_pending() {
  for (Pending& p : pending_) {
    p.found = settled_from(p.position);
    if (p.found < settled_) __builtin_prefetch(&records_[p.found]);
  }
  for (Pending& p : pending_) {
    p.found = settled_first(p.position, p.found);
    if (p.found < settled_) __builtin_prefetch(key_data(records_[p.found]));
  }
  for (const Pending& p : pending_) {
    std::string_view key = std::string_view(pending_keys_).substr(p.at, p.size);
    if (!settled_holds(p.found, p.position, key)) keep(p.position, key);
  }
  pending_.clear();
  pending_keys_.clear();
}

void EntryList::settle() {
  if (settled_ == records_.size()) return;
  // Book order; an entry's keys in the order the indexes gave them (the
  // places grow with it).
  auto middle = records_.begin() + static_cast<ptrdiff_t>(settled_);
  sort_by_position(middle, records_.end());
  std::inplace_merge(records_.begin(), middle, records_.end());
  settled_ = records_.size();
  // About eight records a span: a position is found in a cache line or two.
  uint32_t least = static_cast<uint32_t>(records_.front() >> 32), most = static_cast<uint32_t>(records_.back() >> 32);
  size_t spans = std::max<size_t>(settled_ / 8, 1);
  span_bits_ = 0;
  while (((most - least) >> span_bits_) >= spans) ++span_bits_;
  spans_.assign(((most - least) >> span_bits_) + 2, 0);
  size_t span = 0;
  for (size_t i = 0; i < settled_; ++i) {
    size_t here = (static_cast<uint32_t>(records_[i] >> 32) - least) >> span_bits_;
    while (span <= here) spans_[span++] = static_cast<uint32_t>(i);
  }
  while (span < spans_.size()) spans_[span++] = static_cast<uint32_t>(settled_);
}

size_t EntryList::settled_from(int32_t position) const {
  uint32_t wanted = sort_key(position), least = static_cast<uint32_t>(records_.front() >> 32);
  if (wanted < least || wanted > static_cast<uint32_t>(records_[settled_ - 1] >> 32)) return settled_;
  return spans_[(wanted - least) >> span_bits_];
}

size_t EntryList::settled_first(int32_t position, size_t from) const {
  if (from >= settled_) return settled_;
  // Searched within its span: a book whose positions crowd together still
  // finds each in a few steps.
  uint32_t wanted = sort_key(position), least = static_cast<uint32_t>(records_.front() >> 32);
  auto to = records_.begin() + spans_[((wanted - least) >> span_bits_) + 1];
  return static_cast<size_t>(std::lower_bound(records_.begin() + static_cast<ptrdiff_t>(from), to, Record{wanted} << 32) -
                             records_.begin());
}

bool EntryList::settled_holds(size_t first, int32_t position, std::string_view key) const {
  // A position that a damaged index gives more keys than a few is left to
  // at(), so that each lookup stays short.
  constexpr size_t FEW = 16;
  for (size_t i = first, end = std::min(settled_, first + FEW); i < end && position_of(records_[i]) == position; ++i) {
    if (this->key(records_[i]) == key) return true;
  }
  return false;
}

void EntryList::finish() {
  check_pending();
  settle();
  spans_ = {};
  starts_.clear();
  for (size_t i = 0; i < records_.size(); ++i) {
    if (i == 0 || position_of(records_[i]) != position_of(records_[i - 1])) starts_.push_back(static_cast<uint32_t>(i));
  }
}

ListedEntry EntryList::at(size_t i) const {
  ListedEntry entry;
  at(i, entry);
  return entry;
}

void EntryList::at(size_t i, ListedEntry& entry) const {
  size_t begin = starts_[i];
  size_t end = i + 1 < starts_.size() ? starts_[i + 1] : records_.size();
  // The keys lie in the order they came, not in book order: the next
  // entries' keys are fetched while this one is written.
  constexpr size_t AHEAD = 32;
  for (size_t r = std::min(records_.size(), begin + AHEAD); r < std::min(records_.size(), end + AHEAD); ++r) {
    __builtin_prefetch(key_data(records_[r]));
  }
  entry.position = position_of(records_[begin]);
  entry.heading.clear();
  entry.missing_media.clear();
  // A key met again for the entry is left out. A few keys are compared
  // with each other; the many keys that a damaged index may give one
  // position go through a set. The strings of the keys before are reused.
  constexpr size_t FEW = 16;
  std::unordered_set<std::string_view> seen;
  size_t kept = 0;
  for (size_t r = begin; r < end; ++r) {
    std::string_view k = key(records_[r]);
    bool repeated = end - begin > FEW ? !seen.insert(k).second
                                      : std::find(entry.keys.begin(), entry.keys.begin() + static_cast<ptrdiff_t>(kept), k) !=
                                            entry.keys.begin() + static_cast<ptrdiff_t>(kept);
    if (repeated) continue;
    if (kept < entry.keys.size()) entry.keys[kept].assign(k);
    else entry.keys.emplace_back(k);
    ++kept;
  }
  entry.keys.resize(kept);
}

std::optional<size_t> EntryList::find(int32_t position) const {
  auto after = std::upper_bound(starts_.begin(), starts_.end(), position,
                                [this](int32_t p, uint32_t start) { return p < position_of(records_[start]); });
  if (after == starts_.begin()) return std::nullopt;
  return static_cast<size_t>(after - starts_.begin() - 1);
}

}  // namespace yomido::exporter
