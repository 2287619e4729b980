// The books that Debian's freepwing wrote (tests/data/freepwing): their
// catalog and their parts as the reader lists them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/book/discs.h"

namespace yomido::test {
namespace {

// The data directory is fixed when the tests are compiled, so the disc is found whatever directory
// they run from.
std::string freepwing_disc() { return std::string(YOMIDO_TEST_DATA) + "/freepwing/disc"; }

// The disc is named only through CDDRIVE, which leaves the argument list to the options under
// test.
RunResult yomido(const std::string& drive, std::vector<std::string> args) {
  return run({yomido_path(), std::move(args), {{"CDDRIVE", drive}}});
}

std::string catalog_listing() {
  return "-B0 ; " + padded_title("テスト用国語辞典", 40) + " : KOKUGO\n" + "-B1 ; " +
         padded_title("テスト用英和辞典", 40) + " : EIWA\n";
}

// The rows are neither in ID nor in page order: 0x80 on page 8 stands before 0x01 on page 3. The
// comparison is of the whole text, so this order counts.
std::string kokugo_parts() {
  return sj("INDEX:START -  END\t内容（*:未対応）\n"
            " 0x00:     2-    2\t本文\n"
            " 0x05:     5-    5\t前方一致見出し\n"
            " 0x07:     5-    5\t後方一致見出し\n"
            " 0x91:     6-    6\t前方一致インデックス\n"
            " 0x71:     7-    7\t後方一致インデックス\n"
            " 0x80:     8-    8\t条件検索インデックス\n"
            " 0x01:     3-    3\tメニュー\n"
            " 0x02:     4-    4\t著作権表示\n");
}

// There is no 0x01 row here, which is what EiwaHasNoMenu depends on.
std::string eiwa_parts() {
  return sj("INDEX:START -  END\t内容（*:未対応）\n"
            " 0x00:     2-    2\t本文\n"
            " 0x05:     4-    4\t前方一致見出し\n"
            " 0x07:     4-    4\t後方一致見出し\n"
            " 0x91:     5-    5\t前方一致インデックス\n"
            " 0x71:     6-    6\t後方一致インデックス\n"
            " 0x02:     3-    3\t著作権表示\n");
}

TEST(FreepwingBooks, CatalogAndParts) {
  // Options act in the order given: the first -V lists book 0, as no -B has come yet, and the
  // second lists book 1 after -B1.
  RunResult r = yomido(freepwing_disc(), {"-C", "-V", "-B1", "-V"});
  EXPECT_EQ(r.out, catalog_listing() + kokugo_parts() + eiwa_parts());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(FreepwingBooks, EiwaHasNoMenu) {
  // With no 0x01 part there is no page to go to, so the message reports page 0 and the run ends
  // with error 8.
  EXPECT_EQ(yomido(freepwing_disc(), {"-B1", "-M"}).out,
            sj("ページ番号が不正です(0)\n") + "error 8.\n" + contact_lines());
}

TEST(FreepwingBooks, UpperCaseCopyGivesTheSameBytes) {
  TempDir t;
  for (const auto& e : std::filesystem::recursive_directory_iterator(freepwing_disc())) {
    if (!e.is_regular_file()) continue;
    std::string relative = std::filesystem::relative(e.path(), freepwing_disc()).string();
    write_disc_file(t.path() + "/CDROM", relative, read_file(e.path().string()), true);
  }
  // Checks that the copy really has upper-case names; otherwise the run below would prove nothing
  // about case.
  ASSERT_TRUE(std::filesystem::exists(t.path() + "/CDROM/KOKUGO/DATA/HONMON"));
  // The drive path is lower-cased too, so the CDROM directory itself must be found whatever its
  // case.
  RunResult r = yomido(t.path() + "/cdrom", {"-C", "-V", "-B1", "-V"});
  EXPECT_EQ(r.out, catalog_listing() + kokugo_parts() + eiwa_parts());
}

}  // namespace
}  // namespace yomido::test
