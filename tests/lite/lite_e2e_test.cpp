// The compact program seen from outside: what it refuses, what it leaves
// out, and the same output as the full program wherever the two agree.
#include <gtest/gtest.h>

#include "tests/support/book_writer.h"
#include "tests/support/index_writer.h"
#include "tests/support/run.h"
#include "tests/support/text_writer.h"

namespace yomido::test {
namespace {

// The text part of the test book begins on page 2.
constexpr int32_t TEXT_AT = 2048;

struct Items {
  Text text;
  int32_t here() const { return TEXT_AT + static_cast<int32_t>(text.size()); }
};

// A book with a menu, a rights notice, items with tags and a main index.
struct LiteBook {
  std::string bytes;
  int32_t kana_item, kanji_item, tagged_item, end_word;
};

LiteBook lite_book() {
  Items t;
  LiteBook b;
  b.kana_item = t.here();
  t.text.begin().chars("かな：仮名のこと").line().margin(3).chars("ひらがなとかたかな").line().end_text();
  b.kanji_item = t.here();
  t.text.begin().chars("漢字：中国から来た文字").code(0x1F04).chars("小").code(0x1F05).line().end_text();
  b.tagged_item = t.here();
  t.text.begin().chars("参照").code(0x1F42, {0x10, 0x2A}).chars("注").code(0x1F62).bcd_ref(2, 4);
  t.text.code(0x1F44, {0x12}).bcd8(345).bcd8(678).code(0x1F43).chars("語").code(0x1F63).bcd_ref(2, 8);
  t.text.line().end_text();
  b.end_word = t.here() + 2;
  t.text.chars("終").end_of_data();
  int32_t heading = t.here();
  t.text.chars("見出し").line().end_text();

  BookImage img;
  img.add_part(0x00, t.text.bytes());
  img.add_part(0x01, Text().chars("メニュー画面").line().end_text().bytes());
  img.add_part(0x02, Text().chars("著作権表示です").line().end_text().bytes());
  std::string leaf = IndexPage::leaf()
                         .entry(Bytes().jis("かな").data, b.kana_item, heading)
                         .entry(Bytes().jis("漢字").data, b.kanji_item, heading)
                         .bytes();
  img.add_part(0x91, leaf);
  b.bytes = img.bytes();
  return b;
}

class Lite : public ::testing::Test {
 protected:
  TempDir dir;
  LiteBook book = lite_book();
  std::string drive;

  void SetUp() override {
    Disc disc{Layout::epwing, {{{"小辞典", "JITEN"}, book.bytes}}};
    drive = dir.path() + "/disc";
    disc.write(drive);
  }
  RunResult run_on(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), "-D" + drive);
    return run({program, std::move(args)});
  }
  RunResult lite(std::vector<std::string> args) { return run_on(lite_path(), std::move(args)); }
  RunResult full(std::vector<std::string> args) { return run_on(yomido_path(), std::move(args)); }
};

std::string next_item(int32_t position) { return sj("\n<次項目:" + std::to_string(position) + ">\n\n"); }

TEST(LiteAlone, NoArgumentsWritesNothing) {
  RunResult r = run({lite_path(), {}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(LiteAlone, FailuresWriteOnlyTheirNumber) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-P"}, "error 1\n"},  // the book is opened before the page
      {{sj("かな")}, "error 1\n"},
      {{"-Gno-such.dmp"}, "error 11\n"},
      {{"-Fno-such.tbl"}, "error 10\n"},
      {{"-Dnowhere", "-C"}, "error 16\n"},
  };
  for (const auto& c : cases) {
    RunResult r = run({lite_path(), c.args});
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Lite, RefusedOptionWordsAreErrorTwentySix) {
  for (std::string word : {"-A", "-Q5", "-T", "-V", "-#", "-$x", "-a", "-1", "-", "/", "/v", "-\x82\xa0"}) {
    RunResult r = lite({word, "0x800"});
    // The next command runs: the menu-less position 0x800 is the first item.
    EXPECT_EQ(r.out.substr(0, 9), "error 26\n") << word;
    EXPECT_NE(r.out.find(sj("かな：仮名のこと")), std::string::npos) << word;
  }
}

TEST_F(Lite, EmptyPageIsErrorEight) {
  EXPECT_EQ(lite({"-P"}).out, "error 8\n");
  EXPECT_EQ(lite({"-S0x8000", "-P"}).out, "error 8\n") << "errors are never ignored";
}

TEST_F(Lite, InertSwitchesRenderPlainText) {
  RunResult plain = lite({"2048"});
  ASSERT_NE(plain.out.find(sj("かな")), std::string::npos);
  for (std::string flags : {"-S0x2000", "-S0x800", "-S0x400", "-S0x1000", "-S0x4000", "-S0x100"}) {
    EXPECT_EQ(lite({flags, "2048"}).out, plain.out) << flags;
  }
  // The full program dumps, marks up and goes on past the item.
  EXPECT_NE(full({"-S0x2000", "2048"}).out, plain.out);
  EXPECT_NE(full({"-S0x800", "2048"}).out, plain.out);
}

TEST_F(Lite, EndOfDataEndsTheItemWithoutItsLine) {
  std::string position = std::to_string(book.end_word - 2);
  EXPECT_EQ(lite({position}).out, sj("終") + next_item(book.end_word));
  EXPECT_EQ(full({position}).out, sj("終<<End of data>>\n") + next_item(book.end_word));
}

TEST_F(Lite, BackslashInTheDrivePathIsKept) {
  // A directory whose name holds a backslash: only the compact program
  // finds the disc under it, since the full one turns it into "/".
  Disc disc{Layout::epwing, {{{"小辞典", "JITEN"}, book.bytes}}};
  std::string odd = dir.path() + "/a\\b";
  disc.write(odd);
  RunResult lite_run = run({lite_path(), {"-D" + odd, "-C"}});
  EXPECT_EQ(lite_run.out.substr(0, 6), "-B0 ; ");
  EXPECT_NE(run({yomido_path(), {"-D" + odd, "-C"}}).out.find("error 16."), std::string::npos);
}

TEST_F(Lite, SameOutputAsTheFullProgram) {
  std::vector<std::vector<std::string>> commands = {
      {"-C"},
      {"-M"},
      {"-U"},
      {sj("かな")},
      {sj("漢字")},
      {sj("か")},
      {"-K0x91", sj("かな")},
      {std::to_string(book.kana_item)},
      {std::to_string(book.tagged_item)},
      {"-S8", std::to_string(book.tagged_item)},
      {"-W10", std::to_string(book.kana_item)},
      {"-L1", "-W8", std::to_string(book.kanji_item)},
      {"-B1", "-C"},
  };
  for (const auto& c : commands) {
    RunResult a = full(c), b = lite(c);
    EXPECT_EQ(b.out, a.out) << c[0];
    EXPECT_EQ(b.err, a.err) << c[0];
  }
}

}  // namespace
}  // namespace yomido::test

namespace yomido::test {
namespace {

// The compact program carries none of the texts it never writes: the usage,
// the error report, the messages, the settings report, the diagnostics.
TEST(LiteBinary, LeavesOutTheTextsItNeverWrites) {
#ifndef NDEBUG
  GTEST_SKIP() << "unoptimised builds keep dead texts";
#endif
  std::string lite = read_file(lite_path());
  std::string full = read_file(yomido_path());
  for (std::string text : {"[--][-option][keyword][number]", "お手数ですが", "オプション指定が間違っています",
                           "<<End of data>>", "Index Pages=", "検索文字列に不当な文字があります",
                           "カタログ・ファイルが見つかりません", "cdseek error", "Stop on page", "leftmargin"}) {
    // Texts are stored as written in the source (UTF-8) or as written out.
    for (std::string form : {text, sj(text)}) {
      EXPECT_EQ(lite.find(form), std::string::npos) << text;
    }
    EXPECT_TRUE(full.find(text) != std::string::npos || full.find(sj(text)) != std::string::npos) << text;
  }
}

}  // namespace
}  // namespace yomido::test

namespace yomido::test {
namespace {

TEST(LiteFreepwing, SameOutputAsTheFullProgram) {
  const std::string disc = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";
  std::vector<std::vector<std::string>> commands = {
      {"-C"},
      {"-M"},
      {"-U"},
      {sj("あい")},
      {sj("大作")},
      {"-R", sj("たいさく")},
      {"-J", sj("心")},
      {"-S0x20", sj("たいさく")},
      {"-B1", "apple"},
      {"-B1", "book"},
      {"-B1", "-S8", "book"},
      {"-B1", "-R", "dictionary"},
      {"2050"},
      {"-P3"},
  };
  for (const auto& c : commands) {
    std::vector<std::string> args = {"-D" + disc};
    args.insert(args.end(), c.begin(), c.end());
    RunResult a = run({yomido_path(), args}), b = run({lite_path(), args});
    EXPECT_EQ(b.out, a.out) << c.back();
    EXPECT_NE(a.out, "") << c.back();
    EXPECT_EQ(b.status, a.status);
  }
}

}  // namespace
}  // namespace yomido::test
