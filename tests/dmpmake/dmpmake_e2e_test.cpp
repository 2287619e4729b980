// dmpmake seen from outside: the table it writes, its console echo, its
// error reports and its exit codes.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

// Runs the built dmpmake as a child process on lists written into temporary directories, then
// compares console bytes, error text, exit status and the written table with exact values.
// Expected tables are spelled out byte by byte: the code with its low byte first, the replacement,
// a 0 byte, and END after the last record. Expected text with Japanese in it is written in UTF-8
// and passed through sj(), because output is compared as raw Shift-JIS. FileSizeLimit changes a
// limit of the whole test process that the child inherits, so it may only be alive around the run
// itself.
RunResult dmpmake(std::vector<std::string> args, const std::string& cwd = "") {
  return run({.program = program_path("dmpmake"), .args = std::move(args), .cwd = cwd});
}

// The shown name is what the program was started as: its full path by default, or argv0 where a
// test sets one.
std::string usage(const std::string& shown) {
  return sj("YOMIDO.EXE 用　外字定義ファイル作成プログラム 1995/05/14\n"
            "\t\t\t\t\t<InterNet:yomido-team@yomido.dev>\n" +
            shown +
            " from [to]\n"
            "\tto を省略すると、from の拡張子を'.DMP'に変えたものとなる\n");
}

// Every file below a directory, as paths relative to it.
std::set<std::string> files_below(const std::string& dir) {
  // A set makes the comparison independent of the order in which the directory is read.
  // Directories are left out, so a test can create some without listing them.
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (!e.is_directory()) out.insert(e.path().lexically_relative(dir).string());
  return out;
}

// The explicit length keeps the final 0 byte, at which a plain C string would end. The end record
// has the form of a normal one: code FFFF with an empty replacement.
const std::string END = std::string("\xFF\xFF\x00", 3);

TEST(DmpmakeTable, ListsGiveTablesAndEcho) {
  // "A121 " and 506 x make exactly 511 bytes, so the piece ends right before B122, which is then
  // read as a line of its own.
  const std::string x506(506, 'x');
  struct Case {
    std::string name, list;
    std::string console;  // UTF-8; compared as Shift-JIS
    std::string table;    // without the end record
  } cases[] = {
      {"octal escapes", "A121 \\101\\102\n", "A121\tAB\n", std::string("\x21\xA1" "AB\0", 5)},
      {"comments, leading blanks, trailing blanks kept",
       "* a comment\n*A121\tz\n  a122\tx y \n\n \t\n",
       "A122\tx y \n", std::string("\x22\xA1" "x y \0", 7)},
      {"\\0 and a backslash without digits end the replacement",
       "B121 abc\\0def\nB122 abc\\zdef\n",
       "B121\tabc\nB122\tabc\n", std::string("\x21\xB1" "abc\0" "\x22\xB1" "abc\0", 12)},
      {"\\400 is a 0 byte", "B121 q\\400r\n", "B121\tq\n", std::string("\x21\xB1" "q\0", 4)},
      {"five hexadecimal digits keep the last four", "1A121 five\n", "A121\tfive\n",
       std::string("\x21\xA1" "five\0", 7)},
      {"equal codes are accepted", "A121 a\nA121 b\n", "A121\ta\nA121\tb\n",
       std::string("\x21\xA1" "a\0" "\x21\xA1" "b\0", 8)},
      {"code 0 and lines without a code are ignored", "0000 zero\n10000 zero\n-A121 x\nxyz\nA123\n",
       "A123\t\n", std::string("\x23\xA1\0", 3)},
      {"Shift-JIS text and escapes to high bytes", "A121 漢字\\202\\240\n", "A121\t漢字あ\n",
       "\x21\xA1" + sj("漢字あ") + std::string(1, '\0')},
      {"cr lf lines", "A121 a\r\nA122 b\r\n", "A121\ta\nA122\tb\n",
       std::string("\x21\xA1" "a\0" "\x22\xA1" "b\0", 8)},
      {"last line without a line feed", "A121 a", "A121\ta\n", std::string("\x21\xA1" "a\0", 4)},
      {"a line longer than 511 bytes goes on as the next line", "A121 " + x506 + "B122y\n",
       "A121\t" + x506 + "\nB122\ty\n",
       "\x21\xA1" + x506 + std::string("\0" "\x22\xB1" "y\0", 5)},
      {"empty list", "", "", ""},
      {"comments only", "* GAIJI width=16, hight=16, code=A121-, 1 chars\n*A121\t\n  OOOO\n\n",
       "", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // With no second argument the table goes to the derived name, gaiji.DMP in the same directory.
    std::string from = dir.write("gaiji.txt", sj(c.list));
    RunResult r = dmpmake({from});
    EXPECT_EQ(r.out, sj(c.console)) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    // Even a list without records gives a file, of the three END bytes alone.
    EXPECT_EQ(read_file(dir.file("gaiji.DMP")), c.table + END) << c.name;
  }
}

TEST(DmpmakeTable, CodeGoingDownStopsWithACompleteTable) {
  TempDir dir;
  std::string from = dir.write("gaiji.txt", "A122 x\nA121 y\nA123 z\n");
  RunResult r = dmpmake({from});
  // The code and tab are echoed before the order is checked, so the message stands where the
  // replacement of A121 would. A123 is not read any more, yet the end record is still written and
  // the status stays 0.
  EXPECT_EQ(r.out, sj("A122\tx\nA121\tソートされていません\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.file("gaiji.DMP")), std::string("\x22\xA1" "x\0", 4) + END);
}

TEST(DmpmakeTable, NamedOutputIsEmptiedFirst) {
  TempDir dir;
  std::string from = dir.write("list", "A121 a\n");
  // The old content is longer than the new table of 7 bytes, so any o left behind would show in
  // the comparison.
  std::string to = dir.write("out/table.bin", std::string(100, 'o'));
  RunResult r = dmpmake({from, to});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "A121\ta\n");
  EXPECT_EQ(read_file(to), std::string("\x21\xA1" "a\0", 4) + END);
  // Also shows that no list.DMP appears when the output is named.
  EXPECT_EQ(files_below(dir.path()), (std::set<std::string>{"list", "out/table.bin"}));
}

TEST(DmpmakeNames, DerivedOutputName) {
  struct Case {
    std::string input, cwd, arg, output;  // input and output relative to the directory
  } cases[] = {
      {"gaiji.txt", "", "gaiji.txt", "gaiji.DMP"},
      {"gaiji", "", "gaiji", "gaiji.DMP"},
      {"a.b.c", "", "a.b.c", "a.b.DMP"},
      {"lists.d/gaiji", "", "lists.d/gaiji", "lists.d/gaiji.DMP"},
      {"gaiji", "sub.d", "../gaiji", "gaiji.DMP"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write(c.input, "A121 a\n");
    // An empty cwd stands for the temporary directory itself. sub.d is needed for the case that
    // reaches its input through "..", whose dots must not be taken for an extension.
    std::filesystem::create_directories(dir.file(c.cwd));
    RunResult r = dmpmake({c.arg}, dir.file(c.cwd));
    EXPECT_EQ(r.status, 0) << c.arg;
    EXPECT_EQ(r.err, "") << c.arg;
    EXPECT_EQ(files_below(dir.path()), (std::set<std::string>{c.input, c.output})) << c.arg;
    EXPECT_EQ(read_file(dir.file(c.output)), std::string("\x21\xA1" "a\0", 4) + END) << c.arg;
  }
}

TEST(DmpmakeUsage, WrongArgumentCountWritesUsageAndExitsZero) {
  const std::vector<std::string> arg_lists[] = {{}, {"a.txt", "b.DMP", "c"}, {"a", "b", "c", "d"}};
  for (const auto& args : arg_lists) {
    TempDir dir;
    dir.write("a.txt", "A121 a\n");
    RunResult r = run({.program = program_path("dmpmake"), .args = args, .cwd = dir.path()});
    EXPECT_EQ(r.out, usage(program_path("dmpmake"))) << args.size();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // a.txt is a usable list, so a run that went on despite the extra argument would leave a table
    // here.
    EXPECT_EQ(files_below(dir.path()), std::set<std::string>{"a.txt"});
  }
  RunResult r = run({.program = program_path("dmpmake"), .argv0 = "DMPMAKE.EXE"});
  EXPECT_EQ(r.out, usage("DMPMAKE.EXE"));
}

TEST(DmpmakeErrors, OpenAndCreateFailures) {
  TempDir dir;
  const std::string list = dir.write("g.txt", "A121 a\n");
  std::filesystem::create_directory(dir.file("g.DMP"));  // the derived name is a directory
  std::filesystem::create_directory(dir.file("sub.txt"));
  dir.write("t.DMP", "A121 a\n");
  // Both links have names that differ from t.DMP, so only comparing the files themselves, not
  // their paths, can detect them.
  std::filesystem::create_hard_link(dir.file("t.DMP"), dir.file("hard.DMP"));
  std::filesystem::create_symlink("t.DMP", dir.file("soft.DMP"));
  // Status 1 is for the input, 2 for a derived output name and 3 for a named one. The cases share
  // one directory because none may change it, which is checked after the loop.
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {{"missing.txt"}, "missing.txt: No such file or directory\n", 1},
      {{"sub.txt"}, "sub.txt: Is a directory\n", 1},
      {{"g.txt"}, "g.DMP: Is a directory\n", 2},
      {{"g.txt", "no/such/dir.DMP"}, "no/such/dir.DMP: No such file or directory\n", 3},
      // The output would be the input itself: refused before it is emptied.
      {{"t.DMP"}, "t.DMP: Same file as the input\n", 2},
      {{"t.DMP", "./t.DMP"}, "./t.DMP: Same file as the input\n", 3},
      {{"t.DMP", "hard.DMP"}, "hard.DMP: Same file as the input\n", 3},
      {{"t.DMP", "soft.DMP"}, "soft.DMP: Same file as the input\n", 3},
  };
  for (const auto& c : cases) {
    RunResult r = dmpmake(c.args, dir.path());
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.status, c.status) << c.args[0];
  }
  EXPECT_EQ(read_file(dir.file("t.DMP")), "A121 a\n");
  EXPECT_EQ(files_below(dir.path()),
            (std::set<std::string>{"g.txt", "t.DMP", "hard.DMP", "soft.DMP"}));
}

TEST(DmpmakeErrors, FullDevice) {
  // /dev/full can be opened, but writes to it fail with ENOSPC. In the first case the code is
  // already echoed when its write fails, hence "A121\t" without a replacement. Lists without
  // records fail only at the end record, reported as -EOF-.
  struct Case {
    std::string list, out, err;
    int status;
  } cases[] = {
      {"A121 a\nA122 b\n", "A121\t", "/dev/full: No space left on device\n", 4},
      {"", "", "-EOF-: No space left on device\n", 6},
      {"* only a comment\n", "", "-EOF-: No space left on device\n", 6},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunResult r = dmpmake({dir.write("g.txt", c.list), "/dev/full"});
    EXPECT_EQ(r.out, c.out) << c.status;
    EXPECT_EQ(r.err, c.err) << c.status;
    EXPECT_EQ(r.status, c.status);
  }
}

// Limits the size of files that this process and its children write, so
// that a write fails after a chosen number of bytes (EFBIG).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The default action of SIGXFSZ ends the process. An ignored signal stays ignored across exec,
    // so the child sees a failed write instead.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
    // again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes first, so that the signal is still ignored for as long as the limit holds.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  // A copy would restore the saved state a second time.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int) = SIG_DFL;
};

TEST(DmpmakeErrors, WritesThatStopPartWay) {
  // The record A121 "abc" takes bytes 0-1 (code) and 2-5; the end record 6-8.
  const std::string full = std::string("\x21\xA1" "abc\0", 6) + END;
  const std::string too_large = std::strerror(EFBIG);
  // Limits 0 and 1 cut the code (status 4), 2 and 4 the replacement after its echo is complete
  // (5), 6 and 8 the end record (6). At 9 the whole table fits.
  struct Case {
    rlim_t limit;
    std::string out;
    std::string err_name;
    int status;
  } cases[] = {
      {0, "A121\t", "to.DMP", 4},
      {1, "A121\t", "to.DMP", 4},
      {2, "A121\tabc\n", "to.DMP", 5},
      {4, "A121\tabc\n", "to.DMP", 5},
      {6, "A121\tabc\n", "-EOF-", 6},
      {8, "A121\tabc\n", "-EOF-", 6},
      {9, "A121\tabc\n", "", 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("g.txt", "A121 abc\n");
    RunResult r;
    {
      // The limit starts after g.txt is written, as its 9 bytes would not fit under the smaller
      // limits, and ends with this block, before the results are reported.
      FileSizeLimit limit(c.limit);
      r = dmpmake({"g.txt", "to.DMP"}, dir.path());
    }
    EXPECT_EQ(r.out, c.out) << c.limit;
    EXPECT_EQ(r.err, c.err_name.empty() ? "" : c.err_name + ": " + too_large + "\n") << c.limit;
    EXPECT_EQ(r.status, c.status) << c.limit;
    // The table is left as far as it was written.
    EXPECT_EQ(read_file(dir.file("to.DMP")), full.substr(0, c.limit)) << c.limit;
  }
}

}  // namespace
}  // namespace yomido::test
