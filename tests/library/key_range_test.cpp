// The library's searches find the same entries wherever the index entries
// that the walk takes lie: whole in the reader's buffer, across the end of
// one of its blocks (a page whose entries run on past its end), or in a
// book read through a file-definition table; on leaf and grouped pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/book_writer.h"
#include "tests/support/index_writer.h"
#include "yomido/yomido.h"

namespace fs = std::filesystem;
using namespace yomido::test;
using yomido::SearchMode;

namespace {

constexpr int32_t KANA = 2048;       // the item かな
constexpr int32_t KANAME = 2048 + 16;  // the item かなめ

std::string item(const std::string& word) {
  return Bytes().u16(0x1F02).jis(word).u16(0x1F0A).u16(0x1F03).align(16).data;
}

std::string references(int32_t text) {
  Bytes b;
  reference(b, text);
  reference(b, text);
  return b.data;
}

// Entries of a leaf page, and of a grouped page (a plain entry, a group
// head with its member).
std::string leaf_entry(const std::string& key, int32_t text) {
  return Bytes().u8(static_cast<unsigned>(key.size())).raw(key).raw(references(text)).data;
}
std::string plain_entry(const std::string& key, int32_t text) {
  return Bytes().u8(0x00).raw(leaf_entry(key, text)).data;
}
std::string member_entry(const std::string& key, int32_t text) {
  return Bytes().u8(0xC0).raw(leaf_entry(key, text)).data;
}
std::string group_head(const std::string& key, unsigned members) {
  return Bytes().u8(0x80).u8(static_cast<unsigned>(key.size())).u16(members).raw(key).data;
}

struct Page {
  unsigned id;
  std::vector<std::string> taken;  // the entries the searches take
  size_t first_taken;              // which of them crosses the page's end
  // An entry before `key` that the walk passes: a leaf page's, or a plain
  // one.
  std::string passed(const std::string& key) const {
    return id == LEAF_PAGE ? leaf_entry(key, KANA) : plain_entry(key, KANA);
  }
};

// The index page's bytes with its taken entries; with `across`, entries
// that the walk passes before them put the start of taken[first_taken] 7
// bytes before the page's end, so that it runs on into the next page.
std::string index_bytes(const Page& page, bool across) {
  constexpr size_t HEAD = 4, BEFORE_END = 7;
  std::vector<std::string> entries;
  if (across) {
    size_t room = PAGE - BEFORE_END - HEAD;  // for the entries before the one that crosses
    for (size_t i = 0; i < page.first_taken; ++i) room -= page.taken[i].size();
    const size_t passed_size = page.passed("").size();
    const std::string key(2, '\x22');  // sorts before かな
    while (room >= 2 * (passed_size + key.size())) {
      entries.push_back(page.passed(key));
      room -= entries.back().size();
    }
    entries.push_back(page.passed(std::string(room - passed_size, '\x22')));
  }
  entries.insert(entries.end(), page.taken.begin(), page.taken.begin() + static_cast<long>(page.first_taken));
  Bytes b;
  b.u8(page.id).u8(0).u16(static_cast<unsigned>(entries.size() + page.taken.size() - page.first_taken));
  for (const std::string& e : entries) b.raw(e);
  if (across) {
    EXPECT_EQ(b.size(), PAGE - BEFORE_END);
  }
  for (size_t i = page.first_taken; i < page.taken.size(); ++i) b.raw(page.taken[i]);
  return b.align(PAGE).data;
}

}  // namespace

TEST(KeyRange, EntriesReadAlikeWhereverTheyLie) {
  const std::string kana = Bytes().jis("かな").data, kaname = Bytes().jis("かなめ").data;
  const std::vector<Page> pages = {
      {LEAF_PAGE, {leaf_entry(kana, KANA), leaf_entry(kaname, KANAME)}, 0},
      {GROUPED_PAGE, {group_head(kana, 1), member_entry(kana, KANA), plain_entry(kaname, KANAME)}, 1},
  };
  const fs::path dir = fs::temp_directory_path() / ("yomido-key-range-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "table") << "0,\tbook\n";
  for (const Page& page : pages) {
    for (bool across : {false, true}) {
      for (bool table : {false, true}) {
        BookImage image;
        image.add_part(0x00, item("かな") + item("かなめ"));
        // One page of the index; the bytes that run on past it follow.
        image.add_part(0x91, index_bytes(page, across), 1);
        std::ofstream(dir / "book", std::ios::binary) << image.bytes();
        yomido::Disc disc = table ? yomido::Disc::open_with_file_table(dir.string(), (dir / "table").string())
                                  : yomido::Disc::open_book_file((dir / "book").string());
        yomido::Book book = disc.book(0);
        const std::string where = "page " + std::to_string(page.id) + (across ? ", across" : "") +
                                  (table ? ", by a table" : "");
        struct Case {
          SearchMode mode;
          std::vector<std::pair<int32_t, std::string>> hits;  // position, key
        };
        for (const Case& c : {Case{SearchMode::exact, {{KANA, "かな"}}},
                              Case{SearchMode::prefix, {{KANA, "かな"}, {KANAME, "かなめ"}}}}) {
          std::vector<std::pair<int32_t, std::string>> hits;
          for (const yomido::Hit& hit : book.search("かな", {.mode = c.mode}).hits) {
            hits.emplace_back(hit.position, hit.key);
            EXPECT_EQ(yomido::plain_text(hit.heading), hit.key) << where;
          }
          EXPECT_EQ(hits, c.hits) << where;
        }
      }
    }
  }
  fs::remove_all(dir);
}
