// dmpmake's --help and --version, and a table larger than the readers load.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

RunResult dmpmake(std::vector<std::string> args) {
  return run({.program = program_path("dmpmake"), .args = std::move(args)});
}

const std::string BANNER = sj("YOMIDO.EXE 用　外字定義ファイル作成プログラム 1995/05/14\n");

TEST(DmpmakeOptions, HelpIsTheUsageTextAndVersionItsFirstLine) {
  RunResult usage = dmpmake({});
  RunResult help = dmpmake({"--help"});
  EXPECT_EQ(help.out, usage.out);
  EXPECT_EQ(help.out.rfind(BANNER, 0), 0u);
  EXPECT_EQ(help.status, 0);
  RunResult version = dmpmake({"--version"});
  EXPECT_EQ(version.out, BANNER);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
}

// A list of `records` codes from 2121 up, each with a replacement of 20
// bytes: 2 + 21 bytes a record, and the end record of 3.
std::string list_of(size_t records) {
  std::string text;
  for (size_t i = 0; i < records; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%04zX", 0x2121 + i);
    text += std::string(code) + "\t" + std::string(20, 'x') + "\n";
  }
  return text;
}

TEST(DmpmakeOptions, TableLargerThanTheReadersLoadIsWrittenWithAWarning) {
  // 2847 records make 65,484 bytes, the most under the limit; 2848 make
  // 65,507.
  for (size_t records : {size_t{2847}, size_t{2848}, size_t{3000}}) {
    TempDir dir;
    std::string from = dir.write("big.txt", list_of(records));
    std::string to = dir.file("big.DMP");
    RunResult r = dmpmake({from});
    size_t bytes = records * 23 + 3;
    std::string err = bytes > 65500 ? "dmpmake: " + to + ": " + std::to_string(bytes) +
                                          " bytes; the readers load tables of at most 65500 bytes\n"
                                    : "";
    EXPECT_EQ(r.err, err) << records;
    EXPECT_EQ(r.status, 0) << records;
    EXPECT_EQ(read_file(to).size(), bytes) << records;
  }
}

}  // namespace
}  // namespace yomido::test
