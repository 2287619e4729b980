// The disc reader: opening a book's files, positions over one file or the
// files of a table, reading with its retry, and its errors.
#include <gtest/gtest.h>

#include "platform/codeconv.h"
#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "tests/book/reader_fixture.h"
#include "tests/support/book_writer.h"

namespace yomido::test {
namespace {

using Disc = ReaderTest;

// The int16_t is promoted to int, so the handle comes out as decimal digits and a failed open
// reads "-1".
std::string h(int16_t handle) { return std::to_string(handle); }

// Every row checks the name in the debug line and the result of the open separately. The line is
// expected for the missing names too, where it carries the negative handle.
TEST_F(Disc, CdopenBuildsTheLowerCasedPath) {
  disc.write("KOKUGO/DATA/HONMON", "x");
  disc.write("catalog", "x");
  disc.write("data/honmon.dat", "x");
  disc.write("a.b/start", "x");
  r.settings.debug_flags |= DF_DEBUG;
  struct Case {
    std::string name;
    // With this flag a dot goes on the end only when the last part of the path has none:
    // "data/honmon.dat" stays as it is, while "a.b/start" becomes "a.b/start." because a dot in a
    // directory name does not count.
    bool add_dot;
    std::string opened;  // after the drive path
    bool found;
  } cases[] = {
      {"KOKUGO/DATA/HONMON", false, "kokugo/data/honmon", true},
      {"kokugo/data/honmon", false, "kokugo/data/honmon", true},
      {"catalog", true, "catalog.", true},
      {"data/honmon.dat", true, "data/honmon.dat", true},
      {"a.b/start", true, "a.b/start.", true},
      {"CATALOG", false, "catalog", true},
      {"missing", false, "missing", false},
      {"missing", true, "missing.", false},
  };
  for (const Case& c : cases) {
    set_flag(r, DF_ADD_DOT, c.add_dot);
    // The 0 would count as found below, so the rows with found false pass only if cdopen returns a
    // negative handle rather than ending in an error.
    int16_t handle = 0;
    Outcome o = capture([&] { handle = cdopen(r, c.name); });
    EXPECT_EQ(handle >= 0, c.found) << c.name;
    EXPECT_EQ(o.out, "Open file " + lower_drive() + c.opened + " as " + h(handle) + ".\n") << c.name;
    close_handle(r, handle);
  }
  EXPECT_TRUE(r.book.open_files.empty());
}

// A missing drive setting is an error that ends the command, unlike a missing file, which only
// gives a negative handle.
TEST_F(Disc, CdopenWithoutDriveIsErrorOne) {
  r.settings.drive_path.clear();
  Outcome o = capture([&] { cdopen(r, "catalogs"); });
  EXPECT_EQ(o.error, ERR_NO_DRIVE);
  EXPECT_EQ(o.out, sj("CD-ROM のドライブを設定してください\n（環境変数 CDDRIVE、もしくは -D オプション）\n"
                      "error 1.\n") + contact_lines());
  r.settings.debug_flags |= DF_IGNORE_ERRORS;
  // Starts as 0 so that the -1 checked below must have come from cdopen returning normally.
  int16_t handle = 0;
  o = capture([&] { handle = cdopen(r, "catalogs"); });
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(o.error, 0);
}

TEST_F(Disc, CdopenRefusesAPathLongerThan511) {
  // Names of at most 100 bytes each, since the file system has a limit too.
  std::string name;
  // The limit is on the whole path, so the name gets what the drive path leaves of 511 bytes. With
  // 450 bytes left, the loop adds four directories of 100 bytes, slash included, and the last name
  // fills the other 50.
  size_t length = 511 - r.settings.drive_path.size();
  while (name.size() + 101 < length) name += std::string(99, 'd') + "/";
  name += std::string(length - name.size(), 'x');
  disc.write(name, "fits");
  int16_t handle = cdopen(r, name);
  EXPECT_GE(handle, 0);
  EXPECT_LT(cdopen(r, name + "y"), 0);
  r.settings.debug_flags |= DF_ADD_DOT;  // the dot would make it 512
  // The file exists, and an added dot alone does not keep a file from being found (see "catalog."
  // above), so the length is what refuses this one.
  EXPECT_LT(cdopen(r, name), 0);
}

// The checks share one file position and must stay in this order: each read or seek starts where
// the one before it stopped.
TEST_F(Disc, SingleFilePositionsAndValues) {
  Bytes b;
  // 1 + 2 + 4 + 2041 bytes make exactly 2048, so the fields of the next line begin on the page
  // boundary that seek_page(r, 2) goes to.
  b.u8(0xAB).u16(0x1234).u32(0x89ABCDEF).zeros(2041);                    // page 1
  b.u32(12).u16(100).u16(0x0000).u16(0x0012).u16(0x0100).u16(0x00A5);  // page 2
  disc.write("book", b.data);
  r.book.current_handle = cdopen(r, "book");
  ASSERT_GE(r.book.current_handle, 0);
  Outcome o = capture([&] {
    EXPECT_EQ(cdbyte(r), 0xAB);
    EXPECT_EQ(cdword(r), 0x1234u);
    EXPECT_EQ(cddword(r), 0x89ABCDEFu);
    // 1 + 2 + 4 bytes have been read.
    EXPECT_EQ(cdtell(r), 7);
    EXPECT_EQ(seek_page(r, 2), 2048);
    // A reference is a page counted from 1 and an offset in it: page 12, offset 100 is 11 * 2048 +
    // 100 = 22628. The next six bytes encode the same place in BCD, as 0000 0012 and 0100, and so
    // must give the same number.
    EXPECT_EQ(read_position(r), 11 * 2048 + 100);
    EXPECT_EQ(read_bcd_position(r), 22628);
    EXPECT_EQ(bcd4(cdword(r)), 105);
    // The last argument picks the origin: 0 the start, 1 the current position, 2 the end. The
    // reads have reached 2062, which is also the file's length, so -2 from here gives 2060 and -4
    // from the end gives 2058.
    EXPECT_EQ(cdseek(r, -2, 1), 2060);
    EXPECT_EQ(cdseek(r, -4, 2), 2058);
    EXPECT_EQ(seek_page(r, 1), 0);
    // A move beyond the end is no failure.
    EXPECT_EQ(cdseek(r, 1 << 20, 0), 1 << 20);
    // A relative move that the file system refuses is dropped.
    EXPECT_EQ(cdseek(r, 100, 0), 100);
    // 100 - 200 would lie before the start of the file; the position stays at 100 and no error is
    // raised.
    EXPECT_EQ(cdseek(r, -200, 1), 100);
  });
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(o.out, "");
}

// Each nibble is multiplied by its decimal place without a check that it is a digit. 0x00A5 gives
// 10 * 10 + 5 = 105, and 0xFFFF gives 15 * 1111 = 16665.
TEST(Bcd, DigitsAndNibblesAboveNine) {
  struct Case {
    unsigned word;
    int32_t value;
  } cases[] = {{0x1234, 1234}, {0x0000, 0}, {0x9999, 9999}, {0x00A5, 105}, {0xFFFF, 16665}};
  for (const Case& c : cases) EXPECT_EQ(bcd4(c.word), c.value) << std::hex << c.word;
}

// The expected values are computed in unsigned arithmetic, where wrapping is defined, and only
// then converted to int32_t; the same products in signed arithmetic would overflow.
TEST_F(Disc, PositionReferencesWrapIn32Bits) {
  Bytes b;
  b.u32(0).u16(5);                 // page 0: offset − 2048
  b.u32(0x00200000).u16(0);        // wraps past 2^31
  b.u16(0x9999).u16(0x9999).u16(0x9999);
  disc.write("book", b.data);
  r.book.current_handle = cdopen(r, "book");
  EXPECT_EQ(read_position(r), 5 - 2048);
  // 0x1FFFFF * 2048 is 0xFFFFF800, which is -2048 as a signed 32-bit value.
  EXPECT_EQ(read_position(r), static_cast<int32_t>(0x001FFFFFu * 2048u));
  // The two page words join to 99999999, less 1 for counting from page 1. The result modulo 2^32
  // is -1358424305.
  EXPECT_EQ(read_bcd_position(r), static_cast<int32_t>(99999998u * 2048u + 9999u));
}

TEST_F(Disc, SingleFileErrors) {
  disc.write("book", "AB");
  struct Case {
    const char* what;
    std::function<void()> call;
    int error;
    std::string message;  // before the "error" line
  };
  // These run while no file is open, so the handle shown is -1. The seek message gives the
  // position again as block and offset, with blocks counted from 0: 4096 is 2:0. It has no line
  // end of its own, so the "error" line follows directly.
  std::vector<Case> cases = {
      {"tell, nothing open", [&] { cdtell(r); }, ERR_TELL_NOT_OPEN, "error in cdtell: file not open\n"},
      {"byte, nothing open", [&] { cdbyte(r); }, ERR_TELL_NOT_OPEN, "error in cdtell: file not open\n"},
      {"word, nothing open", [&] { cdword(r); }, ERR_TELL_NOT_OPEN, "error in cdtell: file not open\n"},
      {"seek, nothing open", [&] { cdseek(r, 4096, 0); }, ERR_SEEK, "cdseek error at 4096(2:0) of -1"},
      {"page 0", [&] { seek_page(r, 0); }, ERR_BAD_PAGE, sj("ページ番号が不正です(0)\n")},
      {"page -3", [&] { seek_page(r, -3); }, ERR_BAD_PAGE, sj("ページ番号が不正です(-3)\n")},
  };
  for (const Case& c : cases) {
    Outcome o = capture(c.call);
    EXPECT_EQ(o.error, c.error) << c.what;
    EXPECT_EQ(o.out, c.message + "error " + std::to_string(c.error) + ".\n" + contact_lines()) << c.what;
  }

  // The reads go by current_handle, so the handle is stored there as well as kept for the expected
  // messages.
  int16_t handle = r.book.current_handle = cdopen(r, "book");
  Outcome o = capture([&] { cdseek(r, -5, 0); });
  EXPECT_EQ(o.error, ERR_SEEK);
  // For a negative position the pair is not a real place: -5 shows block 0 and offset 2048 - 5 =
  // 2043.
  EXPECT_EQ(o.out, "cdseek error at -5(0:2043) of " + h(handle) + "error 7.\n" + contact_lines());

  // At the end of the one file the retry cannot help.
  r.settings.debug_flags |= DF_DEBUG;
  // The file holds two bytes, so the word at 1 is one byte short. cdword seeks back to 1 and goes
  // byte by byte; the first byte succeeds, the second fails at 2, is retried there once and then
  // reported. The error therefore names position 2, not 1 where the word began.
  o = capture([&] {
    cdseek(r, 1, 0);
    cdword(r);
  });
  EXPECT_EQ(o.error, ERR_READ);
  std::string on = " on " + h(handle) + "\n";
  EXPECT_EQ(o.out, "cdseek(1,0)" + on + "cdword retry\ncdseek(1,0)" + on + "cdbyte retry\ncdseek(2,0)" + on +
                       sj("データ読み込みに失敗しました(BYTE:pos=2)\n") + "error 9.\n" + contact_lines());
}

// With errors ignored the message and the "error" line are still written, but not the contact
// lines, and the call returns a value.
TEST_F(Disc, IgnoredErrorsGiveTheirFallbackValues) {
  disc.write("book", "A");
  r.settings.debug_flags |= DF_IGNORE_ERRORS;
  int32_t tell = 0;
  Outcome o = capture([&] { tell = cdtell(r); });
  EXPECT_EQ(tell, -1);
  EXPECT_EQ(o.out, "error in cdtell: file not open\nerror 2.\n");

  r.book.current_handle = cdopen(r, "book");
  // Both start with values other than the fallbacks, so a call that never returned would show.
  int byte = -1;
  unsigned word = 1;
  o = capture([&] {
    cdseek(r, 1, 0);
    byte = cdbyte(r);
    cdseek(r, 0, 0);
    word = cdword(r);
  });
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(word, 0x4100u);  // 'A', then the 0 of the failed byte
  // One message comes from cdbyte at 1, the other from the low byte of the word at 0; its high
  // byte was read without trouble.
  EXPECT_EQ(o.out, sj("データ読み込みに失敗しました(BYTE:pos=1)\nerror 9.\n"
                      "データ読み込みに失敗しました(BYTE:pos=1)\nerror 9.\n"));
}

// Table mode over the built-in table: the files of the Heibonsha disc.
TEST_F(Disc, BuiltInTableChoosesTheEntryOfThePosition) {
  // Exactly one block of 2048 bytes, with a different last byte, so that position 2047 is the end
  // of the first entry's file and 2048 the start of the second's.
  disc.write("start", std::string(2047, 's') + "S");
  disc.write("INDEX/KANA.IDX", "k");
  set_flag(r, DF_TABLE, true);
  r.settings.debug_flags |= DF_DEBUG;
  int32_t pos = 0;
  int c = 0;
  Outcome o = capture([&] {
    pos = cdseek(r, 2047, 0);
    c = cdbyte(r);
  });
  int16_t start = r.book.builtin_table[0].handle;
  EXPECT_EQ(pos, 2047);
  EXPECT_EQ(c, 'S');
  // The seek line shows the handle from before the move, here none. An entry's file is opened when
  // a position first falls in it.
  EXPECT_EQ(o.out, "cdseek(2047,0) on -1\nOpen file " + lower_drive() + "start as " + h(start) + ".\n");
  EXPECT_EQ(r.book.current_handle, start);

  o = capture([&] {
    pos = cdseek(r, 2048, 0);
    c = cdbyte(r);
  });
  int16_t kana = r.book.builtin_table[1].handle;
  // In table mode cdseek returns the position inside the chosen file, while cdtell below counts
  // over the whole book: 2048 + 1 byte read = 2049.
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(c, 'k');
  EXPECT_EQ(o.out, "cdseek(2048,0) on " + h(start) + "\nOpen file " + lower_drive() + "index/kana.idx as " +
                       h(kana) + ".\n");
  EXPECT_EQ(r.book.current_handle, kana);
  EXPECT_EQ(cdtell(r), 2049);
  // The file that was current before stays open and is used again.
  o = capture([&] { cdseek(r, 5, 0); });
  EXPECT_EQ(o.out, "cdseek(5,0) on " + h(kana) + "\n");
  EXPECT_EQ(r.book.current_handle, start);
}

// The first entry starts at block 1, so everything below 2048 belongs to no file. Both -1 and
// 2047, the last byte before it, give the no-entry error; 4096 does have an entry, but its file
// cannot be opened.
TEST_F(Disc, TableModeErrors) {
  disc.write("a", "a");
  load_file_table(r, disc.write("t.tbl", "1,a\n2,missing\n").c_str());
  Outcome o = capture([&] { cdseek(r, -1, 0); });
  EXPECT_EQ(o.error, ERR_SEEK_NO_ENTRY);
  EXPECT_EQ(o.out, "cdseek error at -1(0:2047)error 6.\n" + contact_lines());
  o = capture([&] { cdseek(r, 2047, 0); });
  EXPECT_EQ(o.error, ERR_SEEK_NO_ENTRY);
  EXPECT_EQ(o.out, "cdseek error at 2047(0:2047)error 6.\n" + contact_lines());

  // The system's reason goes to standard error, apart from the output that capture checks, so it
  // is caught separately.
  testing::internal::CaptureStderr();
  o = capture([&] { cdseek(r, 4096, 0); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "missing: No such file or directory\n");
  EXPECT_EQ(o.error, ERR_SEEK_OPEN);
  EXPECT_EQ(o.out, "error 4.\n" + contact_lines());

  // A handle that no entry holds: the table is listed.
  capture([&] { cdseek(r, 2048, 0); });
  int16_t a = r.book.current_handle;
  // This opens the same file a second time, outside the table. cdtell needs the entry of the
  // current handle to know the start block, and no entry has this one.
  r.book.current_handle = open_exact(r, disc.file("a"));
  o = capture([&] { cdtell(r); });
  EXPECT_EQ(o.error, ERR_TELL_TABLE);
  // Handles are padded to two columns in the listing, hence the blank before a one-digit handle;
  // -1 fills both.
  EXPECT_EQ(o.out, "error in cdtell: file_table out (" + h(r.book.current_handle) + ")\n" +
                       (a < 10 ? " " : "") + h(a) + ":     1:a\n-1:     2:missing\nerror 3.\n" + contact_lines());
}

// The retry is what crosses the boundary. cdword finds one byte at 2047, seeks back and reads 0x12
// alone; the next byte fails at the end of "one", and the seek to 2048 in cdbyte's retry opens
// "two", which supplies 0x34.
TEST_F(Disc, AWordAcrossTwoFilesOfTheTable) {
  disc.write("one", std::string(2047, '\0') + "\x12");
  disc.write("two", "\x34\x56");
  load_file_table(r, disc.write("t.tbl", "0,one\n1,two\n").c_str());
  r.settings.debug_flags |= DF_DEBUG;
  unsigned word = 0;
  Outcome o = capture([&] {
    cdseek(r, 2047, 0);
    word = cdword(r);
  });
  const std::vector<FileEntry>& t = r.book.file_table();
  // Taken after the reads, since the entries get their handles only when the seeks open the files.
  std::string one = h(t[0].handle), two = h(t[1].handle);
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(word, 0x1234u);
  EXPECT_EQ(o.out, "cdseek(2047,0) on -1\nOpen file " + lower_drive() + "one as " + one + ".\n" +
                       "cdword retry\ncdseek(2047,0) on " + one + "\n" + "cdbyte retry\ncdseek(2048,0) on " + one +
                       "\nOpen file " + lower_drive() + "two as " + two + ".\n");
  EXPECT_EQ(cdtell(r), 2049);
  EXPECT_EQ(cdbyte(r), 0x56);
}

// The buffered reader and the one that makes a system call per read give
// the same values and positions, also over the files of a table.
TEST_F(Disc, BothReadingModesReadTheSame) {
  // The multipliers are odd, so neighbouring bytes always differ and a read that is off by one
  // shows up in the values.
  std::string one, two;
  for (int i = 0; i < 3 * 2048; ++i) one += static_cast<char>(i * 31 + 7);
  for (int i = 0; i < 20000; ++i) two += static_cast<char>(i * 17 + 3);
  disc.write("one", one);
  disc.write("two", two);
  auto walk = [&](bool one_call) {
    // A new reader for each walk, so that no open file or position passes from one mode to the
    // other.
    ConsoleReader fresh;
    fresh.settings.drive_path = r.settings.drive_path;
    fresh.book.one_call_per_read = one_call;
    load_file_table(fresh, disc.file("t.tbl").c_str());
    std::vector<int64_t> seen;
    for (int32_t at : {0, 2047, 6142, 6143, 8191, 8192, 16385, 3 * 2048 + 8190}) {
      cdseek(fresh, at, 0);
      seen.push_back(cdword(fresh));
      seen.push_back(cdbyte(fresh));
      seen.push_back(cddword(fresh));
      seen.push_back(cdtell(fresh));
      // Word, byte and double word have moved the position 7 bytes on, so this lands on the
      // starting position + 4. It checks a relative move straight after reads.
      cdseek(fresh, -3, 1);
      seen.push_back(cdbyte(fresh));
      seen.push_back(cdtell(fresh));
    }
    return seen;
  };
  // The second file starts at block 3 because "one" is 3 * 2048 bytes long. The table must exist
  // before the first walk, which loads it.
  disc.write("t.tbl", "0,one\n3,two\n");
  std::vector<int64_t> buffered = walk(false);
  EXPECT_EQ(buffered, walk(true));
  // Spot checks against the bytes: the word across the two files.
  auto u = [](const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); };
  // Each starting position adds six values, so index 18 is the first one of the fourth position,
  // 6143: the last byte of "one" followed by the first of "two".
  EXPECT_EQ(buffered[18], u(one, 6143) * 256 + u(two, 0));
  EXPECT_EQ(buffered[0], u(one, 0) * 256 + u(one, 1));
}

}  // namespace
}  // namespace yomido::test
