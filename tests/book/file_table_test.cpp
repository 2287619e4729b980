// Loading the file-definition table and closing the book's files.
#include <gtest/gtest.h>

#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "tests/book/reader_fixture.h"

namespace yomido::test {
namespace {

using FileTable = ReaderTest;

// Reduces a table to its starts and names for comparison, and checks on the way that loading has
// opened none of the files.
std::vector<std::pair<int32_t, std::string>> entries(const std::vector<FileEntry>& table) {
  std::vector<std::pair<int32_t, std::string>> out;
  for (const FileEntry& e : table) {
    EXPECT_EQ(e.handle, -1) << e.name;
    out.emplace_back(e.start, e.name);
  }
  return out;
}

// A line is a comment only with # in its first column; " # word" becomes an entry. Numbers may be
// decimal, hexadecimal or octal (0x5B0 is 1456, 017 is 15), and a line without one starts at 0. A
// comma is skipped only directly after the number, so "12 ,start" keeps it in the name. The name
// ends at the next white space, and an empty line still makes an entry.
TEST_F(FileTable, EntryLines) {
  std::string text =
      "# a comment line\n"
      " # word\n"
      "12 ,start\n"
      "0x5B0,\tindex/kana.idx\n"
      "  1401,\tindex/hyoki.idx\n"
      "\n"
      "017\tsekai/honmon.dat trailing words\r\n"
      "#another comment\n"
      "-3,name\n"
      "8,  spaced\tafter\n"
      "junk\n";
  load_file_table(r, disc.write("t.tbl", text).c_str());
  EXPECT_TRUE(has_flag(r, DF_TABLE));
  EXPECT_FALSE(file_table_is_builtin(r));
  // Entries keep the order of their lines and are not sorted: 1456 stays before 1401.
  std::vector<std::pair<int32_t, std::string>> expected = {
      {0, "#"},
      {12, ",start"},
      {1456, "index/kana.idx"},
      {1401, "index/hyoki.idx"},
      {0, ""},
      {15, "sekai/honmon.dat"},
      {-3, "name"},
      {8, "spaced"},
      {0, "junk"},
  };
  EXPECT_EQ(entries(r.book.file_table()), expected);
}

// The 31st line is dropped without an error, and the first 30 stay in use.
TEST_F(FileTable, ThirtyEntriesAtMost) {
  std::string text;
  for (int i = 0; i < 31; ++i) text += std::to_string(i * 10) + ",\tfile" + std::to_string(i) + "\n";
  load_file_table(r, disc.write("t.tbl", text).c_str());
  ASSERT_EQ(r.book.file_table().size(), 30u);
  EXPECT_EQ(r.book.file_table().back().name, "file29");
}

// The first piece is "7," and 509 letters, 511 bytes in all. The other 91 letters are then read as
// a line of their own, which has no number and so becomes a second entry at 0.
TEST_F(FileTable, LongLinesArriveInPiecesOf511) {
  std::string name(600, 'n');
  load_file_table(r, disc.write("t.tbl", "7," + name + "\n").c_str());
  std::vector<std::pair<int32_t, std::string>> expected = {{7, std::string(509, 'n')}, {0, std::string(91, 'n')}};
  EXPECT_EQ(entries(r.book.file_table()), expected);
}

// A table is loaded first so that the call without a name has something to replace and table mode
// to turn off.
TEST_F(FileTable, NoNameGivesTheBuiltInTableWithTableModeOff) {
  load_file_table(r, disc.write("t.tbl", "0,a\n").c_str());
  load_file_table(r, nullptr);
  EXPECT_FALSE(has_flag(r, DF_TABLE));
  EXPECT_TRUE(file_table_is_builtin(r));
  EXPECT_TRUE(r.book.loaded_table.empty());  // its names were released
  const std::vector<FileEntry>& table = r.book.file_table();
  ASSERT_EQ(table.size(), 23u);
  EXPECT_EQ(table[0].start, 0);
  EXPECT_EQ(table[0].name, "start");
  // Starts are in blocks of 2048 bytes: this file begins at byte 319266816 of the book.
  EXPECT_EQ(table[15].start, 155892);
  EXPECT_EQ(table[15].name, "sekai/honmon.dat");
  EXPECT_EQ(table[22].start, 282675);
  EXPECT_EQ(table[22].name, "gaiji/gai24.han");
}

// The outcome depends on whether the error ends the call. If it does, the loaded table stays
// selected; if errors are ignored, the call runs on and leaves an empty one. Table mode is off
// either way.
TEST_F(FileTable, UnreadableTableIsErrorTenWithTableModeOff) {
  load_file_table(r, disc.write("t.tbl", "0,a\n").c_str());
  std::string missing = disc.file("missing.tbl");
  testing::internal::CaptureStderr();
  Outcome o = capture([&] { load_file_table(r, missing.c_str()); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), missing + ": No such file or directory\n");
  EXPECT_EQ(o.error, ERR_FILE_TABLE_OPEN);
  EXPECT_EQ(o.out, "error 10.\n" + contact_lines());
  EXPECT_FALSE(has_flag(r, DF_TABLE));
  EXPECT_FALSE(file_table_is_builtin(r));  // -F ended before storing anything

  // With errors ignored, the loaded table (its names released) is returned.
  r.settings.debug_flags |= DF_IGNORE_ERRORS;
  // Loading a good table again turns table mode back on; without this, the last check would hold
  // even if the failed load left the flag alone.
  load_file_table(r, disc.write("t2.tbl", "0,a\n").c_str());
  testing::internal::CaptureStderr();
  o = capture([&] { load_file_table(r, missing.c_str()); });
  // The text was checked above; taking it here only ends the capture and keeps it out of the
  // test's output.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(o.out, "error 10.\n");
  EXPECT_FALSE(file_table_is_builtin(r));
  EXPECT_TRUE(r.book.file_table().empty());
  EXPECT_FALSE(has_flag(r, DF_TABLE));
}

// Closing goes by current_handle outside table mode and by the handles in the entries within it,
// so the two modes are checked in turn on the same reader.
TEST_F(FileTable, CloseBookFilesWritesItsDebugLines) {
  disc.write("a", std::string(2048, 'a'));
  disc.write("b", "b");
  r.settings.debug_flags |= DF_DEBUG;
  // Not in table mode: the current handle, also when none is open.
  Outcome o = capture([&] { close_book_files(r); });
  EXPECT_EQ(o.out, "close -1\n");
  int16_t h = 0;
  o = capture([&] {
    h = r.book.current_handle = cdopen(r, "A");
    close_book_files(r);
  });
  EXPECT_EQ(o.out, "Open file " + lower_drive() + "a as " + std::to_string(h) + ".\nclose " +
                       std::to_string(h) + "\n");
  EXPECT_TRUE(r.book.open_files.empty());

  // In table mode: every entry that holds a handle, and no line otherwise.
  load_file_table(r, disc.write("t.tbl", "0,a\n1,b\n2,c\n").c_str());
  // Debug lines are off while the files are opened, so only those of the closing remain to be
  // compared.
  r.settings.debug_flags &= ~DF_DEBUG;
  int16_t ha = 0, hb = 0;
  capture([&] {
    cdseek(r, 0, 0);
    ha = r.book.current_handle;
    // Moving to the second file leaves the first one open, so there are two handles to close.
    // Nothing seeks into "c", whose entry stays at -1 and gets no line.
    cdseek(r, 2048, 0);
    hb = r.book.current_handle;
  });
  ASSERT_GE(ha, 0);
  ASSERT_GE(hb, 0);
  r.settings.debug_flags |= DF_DEBUG;
  o = capture([&] { close_book_files(r); });
  EXPECT_EQ(o.out, "close " + std::to_string(ha) + "(a)\nclose " + std::to_string(hb) + "(b)\n");
  EXPECT_EQ(r.book.current_handle, -1);
  // The entries must forget their handles too: a number left behind would make a later seek use a
  // closed file instead of opening it again.
  for (const FileEntry& e : r.book.file_table()) EXPECT_EQ(e.handle, -1);
  EXPECT_TRUE(r.book.open_files.empty());
}

}  // namespace
}  // namespace yomido::test
