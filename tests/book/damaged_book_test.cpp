// Damaged books and tables, read with errors ignored. Counts that run past
// the end of the book: the directory, the compound definitions and the
// catalog are read as far as the book's data goes, and no further. Reading
// on would give zeros, with a read error for every byte, for every record
// the count claims (65535 of them: the program would seem to hang).
#include <gtest/gtest.h>

#include "reader/book/catalog.h"
#include "reader/book/disc.h"
#include "reader/book/index_directory.h"
#include "tests/book/discs.h"
#include "tests/book/reader_fixture.h"
#include "tests/support/book_writer.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

using CountsPastTheEnd = ReaderTest;

std::string read_failure(int32_t position) {
  return sj("データ読み込みに失敗しました(BYTE:pos=" + std::to_string(position) + ")\n") + "error 9.\n";
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A directory that claims 0xFFFF records and holds two, where the book ends.
std::string short_directory() {
  return Bytes().u16(0xFFFF).zeros(14).u8(0x00).u8(0).u32(2).u32(1).zeros(6).u8(0x01).u8(0).u32(3).u32(1).zeros(6).data;
}

// A directory of one 0xFF record; its part claims 0xFFFF definitions and
// holds one, where the book ends.
std::string short_compound_part() {
  std::string book = Bytes().u16(1).zeros(14).u8(0xFF).u8(0).u32(2).u32(1).zeros(6).align(PAGE).data;
  return book + compound_part({{"人名", {{0x91, 5, 1}}}}).replace(0, 2, "\xFF\xFF");
}

TEST_F(CountsPastTheEnd, DirectoryListingEndsWithTheBook) {
  disc.write("book", short_directory());
  r.settings.book_file = disc.file("book");
  r.settings.debug_flags = DF_IGNORE_ERRORS;
  Outcome o = capture([&] { list_indexes(r); });
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(o.out, sj("INDEX:START -  END\t内容（*:未対応）\n"
                      " 0x00:     2-    2\t本文\n"
                      " 0x01:     3-    3\tメニュー\n") +
                       read_failure(48));
}

TEST_F(CountsPastTheEnd, PartsPastTheEndAreNotFound) {
  disc.write("book", short_directory());
  r.settings.book_file = disc.file("book");
  r.settings.debug_flags = DF_IGNORE_ERRORS;
  int32_t page = -5;
  Outcome o = capture([&] { page = find_index(r, 0x91); });
  EXPECT_EQ(page, 0);
  EXPECT_EQ(o.out, read_failure(48));
  // Errors not ignored: the first failed read ends the command, as before.
  r.settings.debug_flags = 0;
  o = capture([&] { find_index(r, 0x91); });
  EXPECT_EQ(o.error, ERR_READ);
  EXPECT_EQ(o.out, read_failure(48) + contact_lines());
}

TEST_F(CountsPastTheEnd, CompoundDefinitionsEndWithTheBook) {
  disc.write("book", short_compound_part());
  r.settings.book_file = disc.file("book");
  r.settings.debug_flags = DF_IGNORE_ERRORS;
  // The second definition would begin at 2048 + 16 + 32 + 16.
  Outcome o = capture([&] { list_indexes(r); });
  EXPECT_EQ(o.out, sj("INDEX:START -  END\t内容（*:未対応）\n"
                      " 0xFF:     2-    2\t複合検索定義\n"
                      "+\t\t  -X1:\t人名") +
                       std::string(26, ' ') + "\n" + sj("|0x91:     5-    5\t前方一致インデックス\n") +
                       read_failure(2112));
  r.settings.compound_number = 1;
  int32_t page = -5;
  o = capture([&] { page = find_index(r, 0xFF); });
  EXPECT_EQ(page, 5);
  EXPECT_EQ(o.out, "");
  r.settings.compound_number = 2;
  o = capture([&] { page = find_index(r, 0xFF); });
  EXPECT_EQ(page, 0);
  EXPECT_EQ(o.out, read_failure(2112));
}

TEST_F(CountsPastTheEnd, CatalogListingEndsWithTheFile) {
  std::string catalog = epwing_catalog({{"辞典", "jiten"}});
  disc.write("catalogs", catalog.replace(0, 2, "\xFF\xFF"));
  r.settings.debug_flags = DF_IGNORE_ERRORS;
  Outcome o = capture([&] { select_book(r, -1); });
  EXPECT_EQ(o.error, 0);
  // The second title, 40 codes read byte by byte, is where the file ends.
  EXPECT_EQ(o.out, "-B0 ; " + padded_title("辞典", 40) + " : jiten\n" + repeated(read_failure(182), 80));
  std::optional<std::string> path;
  o = capture([&] { path = select_book(r, 1); });
  EXPECT_FALSE(path);
  EXPECT_EQ(o.out, repeated(read_failure(182), 80));
}


// A loaded table whose first entry starts before block 0: the -1 that
// cdtell gives once no file is open (errors ignored) is no position in that
// file. Reading on from it went round the table's files for ever; it now
// finds no entry (error 6), the read fails, and the text ends there.
TEST(DamagedTable, NegativeStartIsNoPlaceToReadOnFrom) {
  TempDir d;
  d.write("drive/t1", std::string(2048, '\0'));
  d.write("drive/t2", std::string(2047, '\0') + "\x24");
  std::string table = d.write("table", "-1,t1\n0,t2\n1,gone\n");
  // From the last byte of t2, with errors ignored and no stop at the end
  // of data.
  RunResult r = run({yomido_path(), {"-D" + d.file("drive"), "-F" + table, "-S0x9000", "2047"}});
  const std::string not_open = "error in cdtell: file not open\nerror 2.\n";
  const std::string no_entry = "cdseek error at -1(0:2047)error 6.\n";
  const std::string failed_read = not_open + no_entry + not_open + read_failure(-1);
  // The word at 2047: its second byte is in the missing file; then the next
  // word is read from nowhere, and is the end of the data.
  EXPECT_EQ(r.out, "error 4.\n" + not_open + read_failure(-1) + "\x82\x7D" + not_open + not_open + no_entry +
                       failed_read + failed_read + "<<End of data>>\n" + not_open + sj("\n<次項目:-1>\n\n"));
  EXPECT_EQ(r.err, "gone: No such file or directory\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace yomido::test
