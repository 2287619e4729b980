// -Q seen from outside: the dump of an index's pages, with the keys on
// standard output and the order and grouping findings on standard error.
#include <gtest/gtest.h>

#include "tests/support/book_writer.h"
#include "tests/support/index_writer.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

std::string key(const std::string& utf8) { return Bytes().jis(utf8).data; }
std::string pos(int32_t page, int32_t offset) { return std::to_string(BookImage::position(page, offset)); }

// References point into page 2, which holds a text part; -Q only prints them.
BookImage book_with_text() {
  BookImage book;
  book.add_part(0x00, Bytes().jis("本文").u16(0x1F0A).u16(0x1F03).data);
  return book;
}

RunResult yomido(const TempDir& dir, const BookImage& book, std::vector<std::string> args) {
  args.insert(args.begin(), "-N" + dir.write("book", book.bytes()));
  return run({.program = yomido_path(), .args = std::move(args)});
}

std::string contact_lines() {
  return sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
            "・本プログラムのバージョン：1995/07/18\n");
}

// Index 0x91 on pages 3 to 5: an upper page routing to two leaf pages. Its
// directory record may claim another page count.
BookImage prefix_book(const std::string& first_key, const std::string& second_key, int32_t page_count = -1) {
  BookImage book = book_with_text();
  IndexPage upper = IndexPage::upper(4);
  upper.child(key(first_key), 4).child(key(second_key), 5);
  IndexPage left = IndexPage::leaf();
  left.entry(key("あ"), BookImage::position(2, 0), BookImage::position(2, 2))
      .entry(key("あい"), BookImage::position(2, 4), BookImage::position(2, 6));
  IndexPage right = IndexPage::leaf(0xA0);
  right.entry(key("かき"), BookImage::position(2, 8), BookImage::position(2, 10));
  book.add_part(0x91, pages({upper, left, right}), page_count);
  return book;
}

std::string prefix_dump(const std::string& first_key, const std::string& second_key) {
  return "Page 3, i=00, length=4, num=2\n" + sj(first_key) + " 4\n" + sj(second_key) + " 5\n" +
         "Page 4, i=80, num=2\n" + sj("あ") + "-> " + pos(2, 0) + ",-> " + pos(2, 2) + "\n" + sj("あい") + "-> " +
         pos(2, 4) + ",-> " + pos(2, 6) + "\n" + "Page 5, i=A0, num=1\n" + sj("かき") + "-> " + pos(2, 8) +
         ",-> " + pos(2, 10) + "\n";
}

TEST(DumpIndex, WellFormedIndexWritesNothingToStandardError) {
  TempDir dir;
  BookImage book = prefix_book("あい", "かき");
  for (std::string q : {"-Q", "-Q0x91", "-Q145"}) {
    RunResult r = yomido(dir, book, {q});
    EXPECT_EQ(r.out, prefix_dump("あい", "かき")) << q;
    EXPECT_EQ(r.err, "") << q;
    EXPECT_EQ(r.status, 0);
  }
}

// The key texts go to standard output, the rest of the dump to the output
// file.
TEST(DumpIndex, KeysOnStandardOutputTheRestToTheOutputFile) {
  TempDir dir;
  RunResult r = yomido(dir, prefix_book("あい", "かき"), {"-O" + dir.file("out"), "-Q"});
  EXPECT_EQ(r.out, sj("あいかきああいかき"));
  EXPECT_EQ(read_file(dir.file("out")), "Page 3, i=00, length=4, num=2\n 4\n 5\nPage 4, i=80, num=2\n-> " + pos(2, 0) +
                                            ",-> " + pos(2, 2) + "\n-> " + pos(2, 4) + ",-> " + pos(2, 6) +
                                            "\nPage 5, i=A0, num=1\n-> " + pos(2, 8) + ",-> " + pos(2, 10) + "\n");
}

TEST(DumpIndex, UpperKeysOutOfOrder) {
  struct Case {
    std::string first, second;
  } cases[] = {{"かき", "あい"}, {"かき", "かき"}};
  for (const auto& c : cases) {
    TempDir dir;
    RunResult r = yomido(dir, prefix_book(c.first, c.second), {"-Q"});
    EXPECT_EQ(r.out, prefix_dump(c.first, c.second));
    // The key's raw bytes: JIS codes read as single bytes.
    EXPECT_EQ(r.err, key(c.second) + " has same entry in page 3\n") << c.second;
  }
}

// Commands sent together through "--" with both streams on one pipe: what a
// command writes on standard error comes after all that the commands before
// it wrote on standard output.
TEST(DumpIndex, FindingsFollowTheOutputOfEarlierCommands) {
  TempDir dir;
  std::string book = dir.write("book", prefix_book("かき", "あい").bytes());
  RunResult r = run({.program = "/bin/sh",
                     .args = {"-c", "exec \"$0\" -N\"$1\" -- 2>&1", yomido_path(), book},
                     .input = "-Q\n-Q\n"});
  std::string finding = key("あい") + " has same entry in page 3\n";
  std::string first = "\nYOMIDO> " + finding + prefix_dump("かき", "あい") + "\nYOMIDO> ";
  ASSERT_EQ(r.out.substr(0, first.size()), first);
  std::string second = r.out.substr(first.size());
  EXPECT_NE(second.find(finding), std::string::npos) << second;
  EXPECT_EQ(second.size(), finding.size() + prefix_dump("かき", "あい").size() + 9) << second;
}

// The kana layout: group heads hold the folded key, members their own
// spellings. A group may go on over the next page.
TEST(DumpIndex, KanaGroupMemberWithAnotherFoldedKey) {
  BookImage book = book_with_text();
  IndexPage first = IndexPage::grouped();
  first.plain(key("あか"), BookImage::position(2, 0), BookImage::position(2, 2))
      .group(key("かき"), 4)
      .member(key("かき"), BookImage::position(2, 4), BookImage::position(2, 6))
      .member(key("カキ"), BookImage::position(2, 8), BookImage::position(2, 10))
      .member(key("かく"), BookImage::position(2, 12), BookImage::position(2, 14));
  IndexPage second = IndexPage::grouped(0xB0);
  // がき folds to the key of the group that began on the page before.
  second.member(key("がき"), BookImage::position(2, 16), BookImage::position(2, 18)).raw_entry("\x42");
  book.add_part(0x90, pages({first, second}));

  TempDir dir;
  RunResult r = yomido(dir, book, {"-Q0x90"});
  auto refs = [](int32_t text, int32_t heading) { return "-> " + pos(2, text) + ",-> " + pos(2, heading) + "\n"; };
  EXPECT_EQ(r.out, "Page 3, i=90, num=5\n00:" + sj("あか") + refs(0, 2) + "80:" + sj("かき") + sj(" 4 個\n") +
                       "C0:" + sj("かき") + refs(4, 6) + "C0:" + sj("カキ") + refs(8, 10) + "C0:" + sj("かく") +
                       refs(12, 14) + sj("次ページに継続します\n") + "Page 4, i=B0, num=2\nC0:" + sj("がき") +
                       refs(16, 18) + "42:");
  // The bad entry type is reported with the position after it.
  int32_t after_type = BookImage::position(4, 4 + 1 + 1 + 4 + 12 + 1);
  EXPECT_EQ(r.err, "\npage 3\n" + sj("かき\nかく\nかく\n") + sj("\n変なＩＤ at page 4, pos ") +
                       std::to_string(after_type) + ", 42\n");
}

// 0xA0 is read in the conditional layout (the search reads it in the kana
// layout): group heads carry a word and, for an even ID, a heading;
// members carry only references.
TEST(DumpIndex, ConditionalLayout) {
  struct Case {
    unsigned id;
    bool even;
  } cases[] = {{0xA0, true}, {0x80, true}, {0x81, false}};
  for (const auto& c : cases) {
    BookImage book = book_with_text();
    IndexPage page = IndexPage::grouped(0xD0);
    page.plain(key("あ"), BookImage::position(2, 0), BookImage::position(2, 2));
    if (c.even) {
      page.conditional_group(key("かき"), 2, BookImage::position(2, 4), 0x1234)
          .conditional_member(BookImage::position(2, 6))
          .conditional_member(BookImage::position(2, 8));
    } else {
      page.conditional_group(key("かき"), 2, std::nullopt, 0x1234)
          .conditional_member(BookImage::position(2, 6), BookImage::position(2, 10))
          .conditional_member(BookImage::position(2, 8), BookImage::position(2, 12));
    }
    book.add_part(c.id, pages({page}));
    TempDir dir;
    char option[16];
    std::snprintf(option, sizeof option, "-Q0x%X", c.id);
    RunResult r = yomido(dir, book, {option, "-A"});
    std::string head = "Page 3, i=D0, num=4\n00:" + sj("あ") + "-> " + pos(2, 0) + ",-> " + pos(2, 2) + "\n80:[1234]" +
                       sj("かき");
    std::string expected =
        c.even ? head + "-> " + pos(2, 4) + "," + sj(" 2 個\n") + "C0:-> " + pos(2, 6) + "\nC0:-> " + pos(2, 8) + "\n"
               : head + sj(" 2 個\n") + "C0:-> " + pos(2, 6) + "\t-> " + pos(2, 10) + "\nC0:-> " + pos(2, 8) +
                     "\t-> " + pos(2, 12) + "\n";
    ASSERT_EQ(r.out.substr(0, expected.size()), expected) << option;
    EXPECT_EQ(r.err, "") << option;
    // Afterwards the layout bit is clear and the search mode is as before.
    std::string report = r.out.substr(expected.size());
    EXPECT_NE(report.find(sj("-K: 前方一致検索\n")), std::string::npos) << report;
    EXPECT_NE(report.find("-S/CDDEBUG=0x00000000\n"), std::string::npos) << report;
  }
}

// A page that is no index page is reported and passed over.
TEST(DumpIndex, PageThatIsNoIndexPage) {
  BookImage book = book_with_text();
  IndexPage leaf = IndexPage::leaf();
  leaf.entry(key("あ"), BookImage::position(2, 0), BookImage::position(2, 2));
  book.add_part(0x91, pages({IndexPage::leaf(0xF0), leaf}));
  TempDir dir;
  RunResult r = yomido(dir, book, {"-Q"});
  EXPECT_EQ(r.out, "Page 3, i=F0Page 4, i=80, num=1\n" + sj("あ") + "-> " + pos(2, 0) + ",-> " + pos(2, 2) + "\n");
  EXPECT_EQ(r.err, sj("\n変なページＩＤ 3 F0\n"));
}

// -X: the index is the compound definition's first sub-index of ID 0x80 or
// above, read in the layout its ID gives.
TEST(DumpIndex, CompoundDefinitionsSubIndex) {
  BookImage book = book_with_text();
  IndexPage page = IndexPage::grouped();
  page.conditional_group(key("かき"), 1, BookImage::position(2, 4)).conditional_member(BookImage::position(2, 6));
  int32_t sub = book.add_part(0xA2, pages({page}));
  Bytes defs;
  defs.u16(1).zeros(14).u8(2).u8(0).jis("複合").zeros(26);
  defs.u8(0x05).u8(0).u32(2).u32(1).zeros(6);
  defs.u8(0xA2).u8(0).u32(static_cast<uint32_t>(sub)).u32(1).zeros(6);
  book.add_part(0xFF, defs.data);
  TempDir dir;
  RunResult r = yomido(dir, book, {"-X1", "-Q"});
  EXPECT_EQ(r.out, "Page 3, i=90, num=2\n80:[0]" + sj("かき") + "-> " + pos(2, 4) + "," + sj(" 1 個\n") + "C0:-> " +
                       pos(2, 6) + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(DumpIndex, AbsentIndexIsError8) {
  TempDir dir;
  BookImage book = prefix_book("あい", "かき");
  RunResult r = yomido(dir, book, {"-Q0x42", "-A"});
  std::string error = sj("ページ番号が不正です(0)\n") + "error 8.\n";
  ASSERT_EQ(r.out.substr(0, error.size() + contact_lines().size()), error + contact_lines());
  EXPECT_NE(r.out.find(sj("-K: 前方一致検索\n")), std::string::npos) << r.out;
  // Errors ignored: nothing to dump, even after another index set the page
  // count.
  RunResult ignored = yomido(dir, book, {"-S0x8000", "-Q", "-Q0x42"});
  EXPECT_EQ(ignored.out, prefix_dump("あい", "かき") + error);
}

// Errors ignored, a page count that outruns the book ends the dump at the
// first page past its end.
TEST(DumpIndex, PageCountBeyondTheBook) {
  BookImage book = prefix_book("あい", "かき", 0x7FFFFFFF);
  TempDir dir;
  RunResult r = yomido(dir, book, {"-S0x8000", "-Q"});
  std::string read_error = sj("データ読み込みに失敗しました(BYTE:pos=10240)\n") + "error 9.\n";
  EXPECT_EQ(r.out, prefix_dump("あい", "かき") + read_error);
  // Not ignored, the read error ends the command as any read error does.
  RunResult stopped = yomido(dir, book, {"-Q"});
  EXPECT_EQ(stopped.out, prefix_dump("あい", "かき") + read_error + contact_lines());
}

// Errors ignored, an entry count that outruns the book ends the dump at the
// first entry past its end, not after a failed read for every entry named.
TEST(DumpIndex, EntryCountBeyondTheBook) {
  BookImage book = book_with_text();
  IndexPage leaf = IndexPage::leaf();
  leaf.entry(key("あ"), BookImage::position(2, 0), BookImage::position(2, 2)).count(60000);
  book.add_part(0x91, pages({leaf}));
  TempDir dir;
  RunResult r = yomido(dir, book, {"-S0x8000", "-Q"});
  std::string head = "Page 3, i=80, num=60000\n" + sj("あ") + "-> " + pos(2, 0) + ",-> " + pos(2, 2) + "\n";
  ASSERT_EQ(r.out.substr(0, head.size()), head);
  size_t failures = 0;
  for (size_t at = 0; (at = r.out.find("error 9.\n", at)) != std::string::npos; ++at) ++failures;
  EXPECT_GT(failures, 0u);
  EXPECT_LT(failures, 40u);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace yomido::test
