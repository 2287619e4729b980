// The file-definition table from CDFILES and -F, seen from outside.
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

std::string contact() {
  return sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
            "・本プログラムのバージョン：1995/07/18\n");
}

bool has_line(const std::string& out, const std::string& line) { return out.find("\n" + line + "\n") != std::string::npos; }

TEST(FileTableStartup, UnreadableCdfilesFallsBackToTheBuiltInTable) {
  TempDir d;
  std::string missing = d.file("none.tbl");
  RunResult r = run({yomido_path(), {"-A"}, {{"CDFILES", missing}}});
  EXPECT_EQ(r.err, missing + ": No such file or directory\n");
  ASSERT_EQ(r.out.substr(0, 10), "error 10.\n");
  EXPECT_EQ(r.out.find(contact()), 10u);
  EXPECT_EQ(r.out.find("-F/CDFILES"), std::string::npos);
  EXPECT_TRUE(has_line(r.out, "-S/CDDEBUG=0x00000000"));
  EXPECT_EQ(r.status, 1);  // the table asked for is not in use

  // A directory is no table file.
  r = run({yomido_path(), {}, {{"CDFILES", d.path()}}});
  EXPECT_EQ(r.err, d.path() + ": Is a directory\n");
  EXPECT_EQ(r.out.substr(0, 10), "error 10.\n");

  // Errors ignored: the (empty) loaded table stays, table mode off.
  r = run({yomido_path(), {"-A"}, {{"CDFILES", missing}, {"CDDEBUG", "0x8000"}}});
  EXPECT_EQ(r.out.substr(0, 11), "error 10.\n-");
  EXPECT_TRUE(has_line(r.out, "-F/CDFILES is defined."));
  EXPECT_TRUE(has_line(r.out, "-S/CDDEBUG=0x00008000"));

  // The compact program writes nothing for it.
  r = run({lite_path(), {}, {{"CDFILES", missing}}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(FileTableStartup, TablesFromCdfilesAndF) {
  TempDir d;
  std::string table = d.write("disc.tbl", "     0,\tstart\n");
  RunResult r = run({yomido_path(), {"-A", "-F", "-A"}, {{"CDFILES", table}}});
  size_t second = r.out.find("-D/CDDRIVE", 1);
  ASSERT_NE(second, std::string::npos);
  std::string before = r.out.substr(0, second), after = r.out.substr(second);
  EXPECT_TRUE(has_line(before, "-F/CDFILES is defined."));
  EXPECT_TRUE(has_line(before, "-S/CDDEBUG=0x00400000"));
  EXPECT_FALSE(has_line(after, "-F/CDFILES is defined."));
  EXPECT_TRUE(has_line(after, "-S/CDDEBUG=0x00000000"));

  r = run({yomido_path(), {"-F" + d.file("nothing.tbl"), "-A"}, {{"CDFILES", table}}});
  EXPECT_EQ(r.err, d.file("nothing.tbl") + ": No such file or directory\n");
  EXPECT_EQ(r.out.substr(0, 10 + contact().size()), "error 10.\n" + contact());
  // The command ended: the table in use stays, with table mode off.
  EXPECT_TRUE(has_line(r.out, "-F/CDFILES is defined."));
  EXPECT_TRUE(has_line(r.out, "-S/CDDEBUG=0x00000000"));
}

TEST(FileTableStartup, DebugLineOfTheFirstClose) {
  // The start-up load closes the (unopened) book once; -S then ends the
  // debug lines, so the end of the run writes none.
  RunResult r = run({yomido_path(), {"-S"}, {{"CDDEBUG", "0x4000"}}});
  EXPECT_EQ(r.out, "close -1\n");
  r = run({yomido_path(), {"-Dx"}, {{"CDDEBUG", "0x4000"}}});
  EXPECT_EQ(r.out, "close -1\nclose -1\nclose -1\n");
}

}  // namespace
}  // namespace yomido::test
