// The passes over the leading entries of upper and leaf pages, which
// compare in the reader's buffer, against compare_entry on the same
// entries: keys that share more or fewer than eight bytes with the
// entries, keys and entries shorter than eight bytes, NUL bytes, and pages
// whose entries are out of order (an upper page in order is searched by
// halves, one out of order entry by entry).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/book/index_directory.h"
#include "reader/commands/console_errors.h"
#include "reader/search/index_walk.h"
#include "tests/support/book_writer.h"
#include "tests/support/index_writer.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

const std::string BASE = "\x30\x21\x30\x22\x30\x23\x30\x24\x30\x25\x30\x26";

// Prefixes of BASE, and BASE with one byte moved up or down.
std::vector<std::string> keys_around_base() {
  std::vector<std::string> keys;
  for (size_t n = 0; n <= BASE.size(); ++n) keys.push_back(BASE.substr(0, n));
  for (size_t i = 0; i < BASE.size(); ++i) {
    for (int step : {-1, 1}) {
      std::string k = BASE;
      k[i] = static_cast<char>(k[i] + step);
      keys.push_back(k);
    }
  }
  return keys;
}

class EntryPass : public ::testing::Test {
 protected:
  TempDir dir;
  ConsoleReader r;
  int32_t page_ = 0;
  // The upper page's key length: more than eight bytes, or fewer.
  unsigned key_length_ = 12;

  // Opens a book of the page in place of the last one.
  void open(const IndexPage& page) {
    BookImage image;
    page_ = image.add_part(0x91, page.bytes());
    close_book_files(r);
    r.settings.book_file = dir.write("book" + std::to_string(page_ + books_++), image.bytes());
    find_index(r, -1);
  }
  // Opens an upper page of the entries' keys.
  void open_upper(const std::vector<std::string>& entries) {
    IndexPage upper = IndexPage::upper(key_length_);
    for (const std::string& e : entries) upper.child(e.substr(0, key_length_), 3);
    open(upper);
  }
  // How many leading entries of the upper page are in order, as the walk
  // finds it.
  unsigned sorted(unsigned count) {
    at_entries();
    return sorted_upper_entries(r, page_, key_length_ + 4, count);
  }
  // At the first entry of the page, its head read through the buffer.
  void at_entries() {
    seek_page(r, page_);
    cdbyte(r);
    cdbyte(r);
    cdword(r);
  }

  // How many leading entries are in order on the upper page.
  unsigned leading_in_order(const std::vector<std::string>& entries) const {
    auto upper_key = [&](size_t i) {
      std::string k = entries[i].substr(0, key_length_);
      return k + std::string(key_length_ - k.size(), '\0');
    };
    unsigned n = entries.empty() ? 0 : 1;
    while (n < entries.size() && upper_key(n - 1) <= upper_key(n)) ++n;
    return n;
  }
  // What the walk passes with compare_entry on an upper page from entry
  // `from` on: entries that the key sorts after and does not begin with.
  unsigned compared_from(unsigned from, unsigned count, const std::string& key) {
    at_entries();
    cd_skip(r, static_cast<int32_t>(from * (key_length_ + 4)));
    unsigned n = 0;
    for (; from + n < count; ++n) {
      int cmp = compare_entry(r, static_cast<int>(key_length_), key);
      cd_skip(r, 4);
      if (cmp <= 1) break;
    }
    return n;
  }

  // What the walk passes with compare_entry on a leaf page: leading
  // entries that the key sorts after.
  unsigned leaf_compared(unsigned count, const std::string& key) {
    at_entries();
    unsigned n = 0;
    for (; n < count; ++n) {
      int cmp = compare_entry(r, cdbyte(r), key);
      cd_skip(r, 12);
      if (cmp <= 0) break;
    }
    return n;
  }

  void expect_passes_as_compared(const std::vector<std::string>& entries, const std::vector<std::string>& keys) {
    IndexPage leaf = IndexPage::leaf();
    for (const std::string& e : entries) leaf.entry(e, 2048, 2048);
    auto count = static_cast<unsigned>(entries.size());
    open_upper(entries);
    unsigned in_order = sorted(count);
    EXPECT_EQ(in_order, leading_in_order(entries));
    for (const std::string& key : keys) {
      // From the first entry and from the one after.
      for (unsigned from : {0u, 1u}) {
        at_entries();
        cd_skip(r, static_cast<int32_t>(from * (key_length_ + 4)));
        unsigned passed = pass_upper_entries(r, key_length_ + 4, count - from, in_order - from, key);
        EXPECT_EQ(passed, compared_from(from, count, key)) << "upper, key of " << key.size();
      }
    }
    open(leaf);
    for (const std::string& key : keys) {
      at_entries();
      unsigned passed = pass_leaf_entries(r, count, key);
      EXPECT_EQ(passed, leaf_compared(count, key)) << "leaf, key of " << key.size();
    }
  }

  // What a key range's walk passes on a grouped page with compare_entry.
  unsigned range_compared(unsigned count, const std::string& key, const std::string& typed, int& group_cmp) {
    at_entries();
    unsigned n = 0;
    for (; n < count; ++n) {
      int type = cdbyte(r);
      int length = cdbyte(r);
      if (type == 0x80) {
        cdword(r);
        int cmp = compare_entry(r, length, key);
        if (past_key_range(cmp)) break;
        group_cmp = cmp;
        continue;
      }
      int cmp = compare_entry(r, length, type == 0x00 ? key : typed);
      cd_skip(r, 12);
      if (type == 0x00 && cmp <= 0) break;
      if (type == 0x00) group_cmp = 1;
      else if (in_key_range(group_cmp) && in_key_range(cmp)) break;
    }
    return n;
  }

 private:
  int books_ = 0;
};

TEST_F(EntryPass, SortedEntriesAroundTheKey) {
  std::vector<std::string> entries = keys_around_base();
  std::sort(entries.begin(), entries.end());
  for (unsigned length : {12u, 4u}) {
    key_length_ = length;
    expect_passes_as_compared(entries, keys_around_base());
  }
}

TEST_F(EntryPass, EntriesOutOfOrderAndWithNulBytes) {
  // A NUL inside the first entry, then the sorted entries from the middle
  // on and from the start.
  std::vector<std::string> sorted = keys_around_base();
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> entries = {std::string("\x30\x21\0\x22", 4)};
  entries.insert(entries.end(), sorted.begin() + 12, sorted.end());
  entries.insert(entries.end(), sorted.begin(), sorted.begin() + 12);
  std::vector<std::string> keys = keys_around_base();
  keys.push_back(std::string("\x30\x21\0\x22\x30\x23\x30\x24\x30", 9));
  keys.push_back(std::string("\x30\x21\0\x21", 4));
  for (unsigned length : {12u, 4u}) {
    key_length_ = length;
    expect_passes_as_compared(entries, keys);
    // The page is one where a search by halves over all its entries would
    // pass another count for some key.
    open_upper(entries);
    bool differs = false;
    auto count = static_cast<unsigned>(entries.size());
    for (const std::string& key : keys) {
      at_entries();
      differs |= pass_upper_entries(r, key_length_ + 4, count, count, key) != compared_from(0, count, key);
    }
    EXPECT_TRUE(differs);
  }
}

TEST_F(EntryPass, GroupedEntriesOfAKeyRange) {
  // Heads with members that begin, equal or pass the keys, plain entries
  // between them, and a short head last on the page.
  std::vector<std::string> keys = keys_around_base();
  std::sort(keys.begin(), keys.end());
  IndexPage page = IndexPage::grouped();
  unsigned count = 0;
  for (size_t i = 0; i + 1 < keys.size(); i += 2, count += 4) {
    page.group(keys[i], 2).member(keys[i], 2048, 2048).member(keys[i + 1], 2048, 2048).plain(keys[i + 1], 2048, 2048);
  }
  page.group("\x30", 0);
  ++count;
  open(page);
  for (const std::string& key : keys) {
    for (const std::string& typed : {key, BASE}) {
      at_entries();
      int group_cmp = 1, expected_cmp = 1;
      unsigned passed = pass_range_grouped_entries(r, count, key, typed, group_cmp);
      EXPECT_EQ(passed, range_compared(count, key, typed, expected_cmp)) << "key of " << key.size();
      EXPECT_EQ(group_cmp > 0, expected_cmp > 0);
      EXPECT_EQ(in_key_range(group_cmp), in_key_range(expected_cmp));
    }
  }
}

}  // namespace
}  // namespace yomido::test
