#include "bench/large_book.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "reader/search/normalise.h"
#include "tests/support/book_writer.h"
#include "tests/support/index_writer.h"
#include "tests/support/text_writer.h"

namespace yomido::bench {
namespace {

using test::BookImage;
using test::IndexPage;
using test::Text;

constexpr const char* VERSION_FILE = "VERSION";
constexpr const char* WORDS_FILE = "words.txt";
constexpr const char* MAIN_FILE = "bench/data/honmon";
// Changes whenever the book's bytes change.
constexpr int FORMAT = 1;

std::string version_text(size_t entries) {
  return "yomido large book " + std::to_string(FORMAT) + " " + std::to_string(entries) + "\n";
}

// splitmix64: the same sequence on every machine.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

// Hiragana of the readings: the full-size letters, voiced ones included (so
// that several readings fold to one key of the kana indexes), without the
// small ones and without ゐ, ゑ and を.
std::vector<uint8_t> kana_cells() {
  std::vector<uint8_t> cells;
  const std::unordered_set<unsigned> left_out = {0x21, 0x23, 0x25, 0x27, 0x29, 0x43, 0x63,
                                                 0x65, 0x67, 0x6E, 0x70, 0x71, 0x72};
  for (unsigned c = 0x21; c <= 0x73; ++c)
    if (!left_out.count(c)) cells.push_back(static_cast<uint8_t>(c));
  return cells;
}

constexpr uint8_t KANA_ROW = 0x24;
constexpr uint8_t N_CELL = 0x73;  // ん, never first
constexpr unsigned OPEN_BRACKET = 0x215A;   // 【
constexpr unsigned CLOSE_BRACKET = 0x215B;  // 】
constexpr unsigned ARROW = 0x222A;          // →

// Two bytes a character, row byte first, as the index keys hold them.
void add_char(std::string& s, unsigned code) {
  s += static_cast<char>(code >> 8);
  s += static_cast<char>(code & 0xFF);
}

unsigned random_kanji(Random& rng) { return (0x30u + rng.below(31)) << 8 | (0x21u + rng.below(94)); }

std::string random_kanji_word(Random& rng) {
  static constexpr unsigned lengths[] = {2, 2, 3, 3, 4};
  std::string w;
  for (unsigned n = lengths[rng.below(5)]; n > 0; --n) add_char(w, random_kanji(rng));
  return w;
}

std::string random_reading(Random& rng, const std::vector<uint8_t>& cells) {
  static constexpr unsigned lengths[] = {3, 4, 4, 5, 5};
  std::string w;
  for (unsigned n = lengths[rng.below(5)], i = 0; i < n; ++i) {
    uint8_t cell;
    do cell = cells[rng.below(static_cast<unsigned>(cells.size()))];
    while (i == 0 && cell == N_CELL);
    add_char(w, KANA_ROW << 8 | cell);
  }
  return w;
}

std::string reversed_chars(const std::string& key) {
  std::string r;
  for (size_t i = key.size(); i >= 2; i -= 2) r += key.substr(i - 2, 2);
  return r;
}

std::string folded(const std::string& kana) {
  std::string f = kana;
  for (size_t i = 1; i < f.size(); i += 2) f[i] = static_cast<char>(kana_fold(static_cast<uint8_t>(f[i])));
  return f;
}

void add_chars(Text& t, const std::string& key) {
  for (size_t i = 0; i + 1 < key.size(); i += 2)
    t.word(static_cast<uint8_t>(key[i]) << 8 | static_cast<uint8_t>(key[i + 1]));
}

unsigned code_at(const std::string& key, size_t i) {
  return static_cast<uint8_t>(key[i]) << 8 | static_cast<uint8_t>(key[i + 1]);
}

std::string to_sjis(const std::string& jis) {
  std::string s;
  for (size_t i = 0; i + 1 < jis.size(); i += 2) {
    unsigned h = static_cast<uint8_t>(jis[i]), l = static_cast<uint8_t>(jis[i + 1]);
    l += 0x1F;
    if ((h - 0x21) & 1) l += 0x5E;
    if (l >= 0x7F) ++l;
    h = (h - 0x21) / 2 + 0x81;
    if (h >= 0xA0) h += 0x40;
    s += static_cast<char>(h);
    s += static_cast<char>(l);
  }
  return s;
}

struct Item {
  std::string kanji, kana;  // JIS bytes
  int32_t text = 0;
  bool last = false;
};

int32_t position_of(int32_t page, size_t offset) {
  return BookImage::position(page, static_cast<int32_t>(offset));
}

// A line of body text: kanji and kana at random.
void body_line(Text& t, Random& rng, unsigned chars, const std::vector<uint8_t>& cells) {
  for (unsigned i = 0; i < chars; ++i) {
    if (rng.below(5) < 3) t.word(random_kanji(rng));
    else t.word(KANA_ROW << 8 | cells[rng.below(static_cast<unsigned>(cells.size()))]);
  }
}

// The text part: one item per word, each a text of its own (1F02 .. 1F03):
// the heading line, then indented lines, some with small text, some with a
// reference to an earlier item.
std::string text_part(std::vector<Item>& items, int32_t start_page, Random& rng,
                      const std::vector<uint8_t>& cells) {
  std::string part;
  for (size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    item.text = position_of(start_page, part.size());
    Text t;
    t.begin();
    add_chars(t, item.kanji);
    t.word(OPEN_BRACKET);
    add_chars(t, item.kana);
    t.word(CLOSE_BRACKET).line();
    t.margin(2);
    body_line(t, rng, 18 + rng.below(10), cells);
    t.line();
    if (rng.below(2) == 0) {
      body_line(t, rng, 4 + rng.below(6), cells);
      t.code(0x1F04);
      body_line(t, rng, 6 + rng.below(6), cells);
      t.code(0x1F05).line();
    }
    if (i > 0 && rng.below(2) == 0) {
      const Item& other = items[rng.below(static_cast<unsigned>(i))];
      t.word(ARROW).code(0x1F42, {code_at(other.kanji, 0)});
      add_chars(t, other.kanji.substr(2));
      t.code(0x1F62).bcd_ref(static_cast<uint32_t>(other.text / 2048 + 1), static_cast<unsigned>(other.text % 2048));
      t.line();
    }
    t.end_text();
    part += t.bytes();
  }
  part += std::string(2, '\0');  // end of data
  return part;
}

// One entry of an index: the key that is searched (folded for the kana
// indexes), the key as spelt, and the item.
struct Entry {
  std::string key, spelling;
  size_t item;
  int32_t heading = 0;
};

// The headings of an index's entries, in the index's order.
std::string heading_part(std::vector<Entry>& entries, const std::vector<Item>& items, int32_t start_page) {
  std::string part;
  for (Entry& e : entries) {
    e.heading = position_of(start_page, part.size());
    const Item& item = items[e.item];
    Text t;
    add_chars(t, item.kanji);
    t.word(OPEN_BRACKET);
    add_chars(t, item.kana);
    t.word(CLOSE_BRACKET).line();
    part += t.bytes();
  }
  part += std::string(2, '\0');
  return part;
}

constexpr size_t PAGE_ROOM = test::PAGE - 4;

struct Leaves {
  std::vector<IndexPage> pages;
  std::vector<std::string> highest;  // the highest key on each page
};

Leaves leaf_pages(const std::vector<Entry>& entries, const std::vector<Item>& items) {
  Leaves out;
  size_t used = PAGE_ROOM;
  for (const Entry& e : entries) {
    size_t size = 1 + e.key.size() + 12;
    if (used + size > PAGE_ROOM) {
      out.pages.push_back(IndexPage::leaf());
      out.highest.emplace_back();
      used = 0;
    }
    out.pages.back().entry(e.key, items[e.item].text, e.heading);
    out.highest.back() = e.key;
    used += size;
  }
  return out;
}

// Grouped pages of the kana layout: a key that only one entry holds, spelt
// as it is folded, is a plain entry; every other key is a group head with
// its members. A group never crosses a page.
Leaves grouped_pages(const std::vector<Entry>& entries, const std::vector<Item>& items) {
  Leaves out;
  size_t used = PAGE_ROOM;
  for (size_t i = 0; i < entries.size();) {
    size_t end = i;
    while (end < entries.size() && entries[end].key == entries[i].key) ++end;
    const std::string& key = entries[i].key;
    bool plain = end - i == 1 && entries[i].spelling == key;
    size_t size = plain ? 2 + key.size() + 12 : 4 + key.size();
    if (!plain)
      for (size_t m = i; m < end; ++m) size += 2 + entries[m].spelling.size() + 12;
    if (used + size > PAGE_ROOM) {
      out.pages.push_back(IndexPage::grouped());
      out.highest.emplace_back();
      used = 0;
    }
    IndexPage& page = out.pages.back();
    if (plain) {
      page.plain(key, items[entries[i].item].text, entries[i].heading);
    } else {
      page.group(key, static_cast<unsigned>(end - i));
      for (size_t m = i; m < end; ++m) page.member(entries[m].spelling, items[entries[m].item].text, entries[m].heading);
    }
    out.highest.back() = key;
    used += size;
    i = end;
  }
  return out;
}

// The index part: upper pages from the root down, then the leaves. The
// part begins at start_page; the root is its first page.
std::string index_part(const Leaves& leaves, int32_t start_page) {
  size_t key_length = 0;
  for (const std::string& k : leaves.highest) key_length = std::max(key_length, k.size());
  size_t per_page = PAGE_ROOM / (key_length + 4);
  // Page counts of the upper levels, lowest first.
  std::vector<size_t> counts;
  for (size_t n = leaves.pages.size(); n > 1;) {
    n = (n + per_page - 1) / per_page;
    counts.push_back(n);
  }
  size_t uppers = 0;
  for (size_t c : counts) uppers += c;
  // First page of each level (lowest first); the leaves follow the uppers.
  std::vector<int32_t> first(counts.size());
  int32_t at = start_page;
  for (size_t level = counts.size(); level-- > 0;) {
    first[level] = at;
    at += static_cast<int32_t>(counts[level]);
  }
  std::vector<std::string> level_pages(counts.size());
  // Children of the level being built: their first page and highest keys.
  int32_t child_first = start_page + static_cast<int32_t>(uppers);
  std::vector<std::string> child_highest = leaves.highest;
  for (size_t level = 0; level < counts.size(); ++level) {
    std::vector<std::string> highest;
    std::string bytes;
    for (size_t c = 0; c < child_highest.size(); c += per_page) {
      IndexPage page = IndexPage::upper(static_cast<unsigned>(key_length));
      size_t end = std::min(child_highest.size(), c + per_page);
      for (size_t k = c; k < end; ++k) page.child(child_highest[k], child_first + static_cast<int32_t>(k));
      bytes += page.bytes();
      highest.push_back(child_highest[end - 1]);
    }
    level_pages[level] = bytes;
    child_first = first[level];
    child_highest = highest;
  }
  std::string part;
  for (size_t level = counts.size(); level-- > 0;) part += level_pages[level];
  for (const IndexPage& p : leaves.pages) part += p.bytes();
  return part;
}

bool by_key(const Entry& a, const Entry& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.spelling < b.spelling;
}

}  // namespace

size_t write_large_book(const std::string& root, size_t count) {
  std::filesystem::remove_all(root);
  Random rng{20240611};
  const std::vector<uint8_t> cells = kana_cells();

  std::vector<Item> items;
  items.reserve(count);
  std::unordered_set<std::string> kanji_seen, kana_seen;
  while (items.size() < count) {
    std::string kanji = random_kanji_word(rng);
    std::string kana = random_reading(rng, cells);
    if (kanji_seen.count(kanji) || kana_seen.count(kana)) continue;
    kanji_seen.insert(kanji);
    kana_seen.insert(kana);
    items.push_back({kanji, kana});
  }

  BookImage book;
  book.add_part(0x00, text_part(items, book.next_page(), rng, cells));

  // The four indexes, each with its headings: prefix kana (0x90, headings
  // 0x04), prefix (0x91, 0x05), suffix kana (0x70, 0x06), suffix (0x71, 0x07).
  struct Index {
    unsigned id, heading_id;
    bool kana, suffix;
    std::vector<Entry> entries;
  } indexes[] = {{0x90, 0x04, true, false, {}},
                 {0x91, 0x05, false, false, {}},
                 {0x70, 0x06, true, true, {}},
                 {0x71, 0x07, false, true, {}}};
  for (Index& index : indexes) {
    index.entries.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      std::string spelling = index.kana ? items[i].kana : items[i].kanji;
      if (index.suffix) spelling = reversed_chars(spelling);
      std::string key = index.kana ? folded(spelling) : spelling;
      index.entries.push_back({key, spelling, i});
    }
    std::sort(index.entries.begin(), index.entries.end(), by_key);
    items[index.entries.back().item].last = true;
    book.add_part(index.heading_id, heading_part(index.entries, items, book.next_page()));
  }
  for (Index& index : indexes) {
    Leaves leaves = index.kana ? grouped_pages(index.entries, items) : leaf_pages(index.entries, items);
    book.add_part(index.id, index_part(leaves, book.next_page()));
  }

  std::string bytes = book.bytes();
  test::write_disc_file(root, "catalogs", test::epwing_catalog({{"ベンチマーク辞書", "bench"}}));
  test::write_disc_file(root, MAIN_FILE, bytes);

  std::ofstream words(root + "/" + WORDS_FILE, std::ios::binary);
  for (const Item& item : items)
    words << item.text << '\t' << to_sjis(item.kanji) << '\t' << to_sjis(item.kana) << '\t' << item.last << '\n';
  words.close();
  std::ofstream(root + "/" + VERSION_FILE, std::ios::binary) << version_text(count);
  return bytes.size();
}

bool large_book_is_current(const std::string& root, size_t entries) {
  std::ifstream in(root + "/" + VERSION_FILE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return in && text.str() == version_text(entries) && std::filesystem::exists(root + "/" + MAIN_FILE);
}

std::vector<BookWord> read_book_words(const std::string& root) {
  std::ifstream in(root + "/" + WORDS_FILE, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + root + "/" + WORDS_FILE);
  std::vector<BookWord> words;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    BookWord w;
    std::string text, last;
    std::getline(fields, text, '\t');
    std::getline(fields, w.kanji, '\t');
    std::getline(fields, w.kana, '\t');
    std::getline(fields, last, '\t');
    w.text = static_cast<int32_t>(std::stol(text));
    w.last_in_an_index = last == "1";
    words.push_back(std::move(w));
  }
  return words;
}

}  // namespace yomido::bench
