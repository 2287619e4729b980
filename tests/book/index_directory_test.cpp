// The index directory: finding parts and compound definitions, and the
// names of the IDs.
#include <gtest/gtest.h>

#include "reader/book/disc.h"
#include "reader/book/index_directory.h"
#include "tests/book/reader_fixture.h"
#include "tests/support/book_writer.h"

namespace yomido::test {
namespace {

using FindIndex = ReaderTest;
using IndexName = ReaderTest;

// Names shared by a range are checked at its ends: 0x81 and 0x8F give the same one, as do 0x93 and
// 0x9F. Just outside a range the name must change, as at 0xF0 and 0xF5 around 0xF1 to 0xF4.
TEST_F(IndexName, EveryRowOfTheTable) {
  struct Case {
    int id;
    const char* name;
  } cases[] = {
      {0x00, "本文"},
      {0x01, "メニュー"},
      {0x02, "著作権表示"},
      {0x03, "条件検索見出し"},
      {0x04, "前方一致（かな）見出し"},
      {0x05, "前方一致見出し"},
      {0x06, "後方一致（かな）見出し"},
      {0x07, "後方一致見出し"},
      {0x08, "前方一致（英字）見出し"},
      {0x09, "後方一致（英字）見出し"},
      {0x0A, "条件検索（その他）見出し"},
      {0x0B, "分類番号見出し"},
      {0x0C, "複合検索見出し"},
      {0x0D, "？"},
      {0x0E, "？"},
      {0x0F, "* 図版一覧"},
      {0x20, "？"},
      {0x30, "* かなインデックス"},
      {0x60, "* 表記インデックス"},
      {0x70, "後方一致（かな）インデックス"},
      {0x71, "後方一致インデックス"},
      {0x72, "後方一致（英字）インデックス"},
      {0x73, "後方一致（その他）インデックス"},
      {0x7F, "後方一致（その他）インデックス"},
      {0x80, "条件検索インデックス"},
      {0x81, "条件検索（その他）インデックス"},
      {0x85, "条件検索（その他）インデックス"},
      {0x8F, "条件検索（その他）インデックス"},
      {0x90, "前方一致（かな）インデックス"},
      {0x91, "前方一致インデックス"},
      {0x92, "前方一致（英字）インデックス"},
      {0x93, "前方一致（その他）インデックス"},
      {0x9F, "前方一致（その他）インデックス"},
      {0xA0, "分類番号インデックス"},
      {0xA1, "複合検索インデックス"},
      {0xA2, "？"},
      {0xD0, "* 音声／図データ"},
      {0xD1, "* 図版データ"},
      {0xF0, "？"},
      {0xF1, "* 外字"},
      {0xF4, "* 外字"},
      {0xF5, "？"},
      {0xFE, "？"},
      {0xFF, "複合検索定義"},
  };
  for (const Case& c : cases) {
    // index_name prints its answer, so the name is taken from the captured output, line end
    // included.
    Outcome o = capture([&] { index_name(r, c.id); });
    EXPECT_EQ(o.out, sj(c.name) + "\n") << std::hex << c.id;
  }
}

// A book whose compound definitions lie in two 0xFF parts: they are
// numbered 1, 2 in the first and 3, 4 in the second.
std::string two_compound_parts() {
  // Parts take pages in the order they are added, from page 2 on, so adding or resizing one shifts
  // the pages that the cases expect.
  BookImage img;
  img.add_part(0x00, "x");  // page 2
  // Each inner triple is an ID, a start page and a page count. Definition 2 lists 0x05 before
  // 0x90, yet the lookup is expected to pass over 0x05 and answer page 12 with 4 pages.
  img.add_part(0xFF, compound_part({{"一", {{0x91, 10, 1}}}, {"二", {{0x05, 11, 1}, {0x90, 12, 4}}}}));  // page 3
  img.add_part(0x91, "");   // page 4
  // Definition 4 is empty, and this part is two pages long. That 2 is the page count left behind
  // when a compound lookup finds no sub-index.
  img.add_part(0xFF, compound_part({{"三", {{0x80, 20, 7}}}, {"四", {}}}), 2);  // page 5
  return img.bytes();
}

TEST_F(FindIndex, FindIndexAcrossCompoundParts) {
  disc.write("book", two_compound_parts());
  r.settings.book_file = disc.file("book");
  struct Case {
    int16_t id;
    int16_t compound;
    int32_t page;
    int16_t index_id;  // afterwards
    int32_t pages;
  } cases[] = {
      {0x00, 0, 2, -1, 1},
      {0x91, 0, 4, -1, 1},
      {0x92, 0, 0, -1, 0},   // absent: the page count stays
      {0x1FF, 0, 0, -1, 0},  // no byte is that ID
      {0xFF, 1, 10, 0x91, 1},
      {0xFF, 2, 12, 0x90, 4},
      {0xFF, 3, 20, 0x80, 7},
      {0xFF, 4, 0, -1, 2},  // no sub-index at all
      {0xFF, 5, 0, -1, 2},  // beyond the definitions
      {0xFF, 0, 0, -1, 2},
  };
  // A PartDirectory answers as find_index does, and the second time
  // without reading the directory, but for compound definitions, which
  // depend on compound_number.
  PartDirectory parts;
  // Round 0 asks find_index itself, round 1 asks parts for the first time, and round 2 repeats the
  // questions to the same parts object, so it must outlive the rounds.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      // Both results are reset before each lookup, so a value left by the previous case cannot
      // pass for an answer: -1 afterwards means that no sub-index was chosen.
      r.settings.index_id = -1;
      r.settings.compound_number = c.compound;
      r.book.index_page_count = 0;
      // With DF_DEBUG on, file access shows up in the output, which is how the last round tells a
      // remembered answer from a fresh reading.
      if (round == 2) r.settings.debug_flags |= DF_DEBUG;
      int32_t page = -5;
      Outcome o = capture([&] { page = round == 0 ? find_index(r, c.id) : parts.find(r, c.id); });
      r.settings.debug_flags &= ~DF_DEBUG;
      // An absent ID is no error: it gives page 0 and the program goes on.
      EXPECT_EQ(o.error, 0);
      EXPECT_EQ(page, c.page) << round << " " << c.id << " " << c.compound;
      EXPECT_EQ(r.settings.index_id, c.index_id) << round << " " << c.id << " " << c.compound;
      EXPECT_EQ(r.book.index_page_count, c.pages) << round << " " << c.id << " " << c.compound;
      if (round == 2) {
        // Only 0xFF may print here. 0x1FF shares its low byte but must stay silent, so the ID has
        // to be compared in full.
        EXPECT_EQ(o.out.empty(), c.id != 0xFF) << c.id << " " << c.compound;
      }
    }
  }
}

TEST_F(FindIndex, FindIndexMinusOneOnlyRewinds) {
  disc.write("book", two_compound_parts());
  r.settings.book_file = disc.file("book");
  // This lookup opens the book and moves the position away from 0. It runs before DF_DEBUG is set,
  // so its own output stays out of the comparison below.
  capture([&] { find_index(r, 0x91); });
  int16_t handle = r.book.current_handle;
  ASSERT_GE(handle, 0);
  r.settings.debug_flags |= DF_DEBUG;
  int32_t page = -5;
  Outcome o = capture([&] { page = find_index(r, -1); });
  EXPECT_EQ(page, 0);
  // The whole output is one seek, so nothing was read, and the unchanged handle shows that the
  // book was not opened again.
  EXPECT_EQ(o.out, "cdseek(0,0) on " + std::to_string(handle) + "\n");
  EXPECT_EQ(cdtell(r), 0);
  EXPECT_EQ(r.book.current_handle, handle);
}

TEST_F(FindIndex, RecordsPastTheEndOfTheFile) {
  // Three records announced, one there.
  disc.write("book", Bytes().u16(3).zeros(14).u8(0x00).u8(0).u32(2).u32(1).zeros(6).data);
  r.settings.book_file = disc.file("book");
  // The header and the one record take 16 bytes each. That record is 0x00, not 0x91, so the search
  // goes on to the second, which would start at byte 32, the position named in the message.
  Outcome o = capture([&] { find_index(r, 0x91); });
  EXPECT_EQ(o.error, ERR_READ);
  EXPECT_EQ(o.out, sj("データ読み込みに失敗しました(BYTE:pos=32)\n") + "error 9.\n" + contact_lines());
}

}  // namespace
}  // namespace yomido::test
