// A file-definition table of more than 30 files: the first line that is
// not used is named on standard error, and the 30 files are read as before.
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

std::string entries(int from, int to) {
  std::string text;
  for (int i = from; i < to; ++i) text += std::to_string(i * 10) + ",\tfile" + std::to_string(i) + "\n";
  return text;
}

TEST(FileTableLimit, FirstLineIgnoredIsNamed) {
  const std::string note = ": ignored with the lines after it: a table holds at most 30 files\n";
  struct Case {
    const char* what;
    std::string text;
    std::string line;  // the line named; empty: nothing is said
  } cases[] = {
      {"30 entries", entries(0, 30), ""},
      {"30 entries and comments", entries(0, 30) + "# the end\n# really\n", ""},
      {"31 entries", entries(0, 31), "31"},
      {"comments before the 31st", "# head\n" + entries(0, 30) + "# a comment\n" + entries(30, 40), "33"},
  };
  for (const auto& c : cases) {
    TempDir d;
    std::string table = d.write("split.tbl", c.text);
    RunResult r = run({yomido_path(), {"-F" + table, "-A"}});
    EXPECT_EQ(r.err, c.line.empty() ? "" : "yomido: " + table + ":" + c.line + note) << c.what;
    EXPECT_NE(r.out.find("-F/CDFILES is defined."), std::string::npos) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
    // The compact program loads the same 30 and says nothing.
    RunResult lite = run({lite_path(), {"-F" + table, "-C"}});
    EXPECT_EQ(lite.err, "") << c.what;
  }
}

}  // namespace
}  // namespace yomido::test
