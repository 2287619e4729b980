// How a run ends, seen from outside: the exit status after commands that
// ran or failed, output that could not be written, the lines that name a
// path that cannot be opened, and --help and --version.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

const std::string DISC = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";
const std::string NOT_FOUND = ": No such file or directory\n";

RunResult reader(const std::string& program, std::vector<std::string> args, std::string input = "") {
  return run({program, std::move(args), {}, std::move(input)});
}

// The program with its standard output sent where `redirect` says, through
// a shell as a user writes it; standard error and the status come back.
RunResult through_shell(const std::string& program, const std::vector<std::string>& args,
                        const std::string& redirect, std::string input = "") {
  std::vector<std::string> words = {"-c", "\"$0\" \"$@\" " + redirect + "; exit ${PIPESTATUS[0]}", program};
  words.insert(words.end(), args.begin(), args.end());
  return run({"/bin/bash", words, {}, std::move(input)});
}

TEST(ExitStatus, ZeroWhenEveryCommandRanOneWhenAnyFailed) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
  } cases[] = {
      {"a search that finds", {"-D" + DISC, "-L0", sj("かな")}, "", 0},
      {"settings and a listing", {"-D" + DISC, "-B1", "-C"}, "", 0},
      {"no drive: error 1", {sj("かな")}, "", 1},
      {"no catalog: error 16", {"-D/nonexistent", "-C"}, "", 1},
      {"no index: error 24", {"-D" + DISC, "-I", sj("かな")}, "", 1},
      {"an error, then commands that run", {"-D" + DISC, "-P", "-C"}, "", 1},
      {"-O that cannot be opened", {"-O/nonexistent/out.txt", "-D" + DISC, "-C"}, "", 1},
      {"\"--\": every line runs", {"-D" + DISC, "--"}, "-C\n" + sj("かな") + "\n", 0},
      {"\"--\": one line fails", {"-D" + DISC, "--"}, "-P\n-C\n", 1},
      {"\"--\" fails, later arguments run", {"--", "-D" + DISC, "-C"}, sj("かな") + "\n", 1},
  };
  for (const std::string& program : {yomido_path(), lite_path()}) {
    for (const auto& c : cases) {
      RunResult r = reader(program, c.args, c.input);
      EXPECT_EQ(r.status, c.status) << c.what << " " << program;
    }
  }
  // An option that does not exist: a message in the full program, error 26
  // in the compact one; a failure in both.
  EXPECT_EQ(reader(yomido_path(), {"-!"}).status, 1);
  EXPECT_EQ(reader(lite_path(), {"-V"}).status, 1);
}

TEST(ExitStatus, StartUpTablesThatDoNotLoadFailTheRunButNotTheUsageText) {
  for (const char* variable : {"CDFILES", "CDGAIJI", "CDHANKAKU"}) {
    RunResult r = run({yomido_path(), {"-D" + DISC, "-C"}, {{variable, "/nonexistent/table"}}});
    EXPECT_EQ(r.status, 1) << variable;
    r = run({yomido_path(), {}, {{variable, "/nonexistent/table"}}});
    EXPECT_EQ(r.status, 0) << variable;
  }
}

TEST(WriteErrors, FullDeviceIsToldOnceAndFailsTheRun) {
  const std::string full_out = "standard output: No space left on device\n";
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string redirect, input, err;
  } cases[] = {
      {"standard output", yomido_path(), {"-D" + DISC, sj("かな")}, ">/dev/full", "", "yomido: " + full_out},
      {"the usage text", yomido_path(), {}, ">/dev/full", "", "yomido: " + full_out},
      {"--help", yomido_path(), {"--help"}, ">/dev/full", "", "yomido: " + full_out},
      {"\"--\" mode", yomido_path(), {"-D" + DISC, "--"}, ">/dev/full", "-C\n-C\n", "yomido: " + full_out},
      {"-O", yomido_path(), {"-O/dev/full", "-D" + DISC, sj("かな")}, "", "",
       "yomido: /dev/full: No space left on device\n"},
      {"-O, then another -O", yomido_path(), {"-D" + DISC, "-O/dev/full", "-C", "-O/dev/null", "-C"}, "", "",
       "yomido: /dev/full: No space left on device\n"},
      {"the raw copy", yomido_path(), {"-D" + DISC, "-Y600", "0"}, ">/dev/full", "", "yomido: " + full_out},
      {"compact, standard output", lite_path(), {"-D" + DISC, sj("かな")}, ">/dev/full", "",
       "yomido-lite: " + full_out},
      {"compact, -O", lite_path(), {"-O/dev/full", "-D" + DISC, "-C"}, "", "",
       "yomido-lite: /dev/full: No space left on device\n"},
  };
  for (const auto& c : cases) {
    RunResult r = through_shell(c.program, c.args, c.redirect, c.input);
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
  }
}

TEST(WriteErrors, ClosedPipeEndsQuietly) {
  // Far more than the pipe and the output buffer hold, so that writes fail
  // after the reader of the pipe has gone (the shell ignores SIGPIPE here,
  // as the test runner does, so the writes see EPIPE).
  std::string commands;
  for (int i = 0; i < 3000; ++i) commands += sj("かな") + "\n";
  for (const std::string& program : {yomido_path(), lite_path()}) {
    RunResult r = through_shell(program, {"-D" + DISC, "--"}, "| head -c 10 >/dev/null", commands);
    EXPECT_EQ(r.err, "") << program;
    EXPECT_EQ(r.status, 0) << program;
  }
}

TEST(NamedPaths, WhatCannotBeOpenedIsNamedBesideTheReportOrAlone) {
  TempDir d;
  // A disc whose catalog is a directory: there, but no file to open.
  std::string odd = d.path() + "/odd";
  mkdir(odd.c_str(), 0755);
  mkdir((odd + "/catalogs").c_str(), 0755);
  // A disc whose catalog names a book that is not there.
  d.write("bare/catalogs", read_file(DISC + "/catalogs"));
  std::string plain = d.write("plain.txt", "not a disc");
  const std::string contact = sj(
      "お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
      "・本プログラムのバージョン：1995/07/18\n");
  const std::string no_catalog = sj("カタログ・ファイルが見つかりません\n") + "error 16.\n" + contact;
  // A book file that cannot be opened is named on standard error, once: no
  // report of the first read from no file follows.
  const std::string not_open = "";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {"-N", {"-N/nonexistent/book", "-V"}, not_open, "yomido: /nonexistent/book" + NOT_FOUND},
      {"a drive that does not exist", {"-D/nonexistent/disc", "-C"}, no_catalog,
       "yomido: /nonexistent/disc" + NOT_FOUND},
      {"a drive that is a plain file", {"-D" + plain, "-C"}, no_catalog, "yomido: " + plain + ": Not a directory\n"},
      {"a drive without a catalog", {"-D" + d.path(), "-C"}, no_catalog,
       "yomido: " + d.path() + "/catalogs" + NOT_FOUND},
      {"a catalog that cannot be opened", {"-D" + odd, "-C"}, no_catalog,
       "yomido: " + odd + "/catalogs: Is a directory\n"},
      {"the book's main file", {"-D" + d.path() + "/bare", "-V"}, not_open,
       "yomido: " + d.path() + "/bare/KOKUGO/data/honmon" + NOT_FOUND},
  };
  for (const auto& c : cases) {
    RunResult r = reader(yomido_path(), c.args);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    // The compact program writes its number and nothing else.
    RunResult lite = reader(lite_path(), c.args);
    EXPECT_EQ(lite.err, "") << c.what;
    EXPECT_EQ(lite.status, 1) << c.what;
  }
}

TEST(HelpAndVersion, FirstArgumentOnlyAndWithoutTheEnvironment) {
  const std::string banner = "YOMIDO: EB/EPWING CD-ROM reader, version 1995/07/18\n";
  RunResult usage = reader(yomido_path(), {});
  // A table named at start-up is not loaded for --help: nothing else is written.
  RunResult help = run({yomido_path(), {"--help"}, {{"CDFILES", "/nonexistent/table"}}});
  EXPECT_EQ(help.out, usage.out);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  RunResult version = reader(yomido_path(), {"--version"});
  EXPECT_EQ(version.out, banner);
  EXPECT_EQ(version.status, 0);

  RunResult lite_help = reader(lite_path(), {"--help"});
  EXPECT_EQ(lite_help.out,
            "yomido-lite: the compact YOMIDO reader. It takes the commands of yomido\n"
            "except -A, -Q, -T, -V, -# and -$; a failed command writes \"error n\".\n"
            "See yomido-lite(1).\n");
  EXPECT_EQ(lite_help.status, 0);
  RunResult lite_version = reader(lite_path(), {"--version"});
  EXPECT_EQ(lite_version.out, "yomido-lite, the compact build of YOMIDO 1995/07/18\n");
  EXPECT_EQ(lite_version.status, 0);

  // Elsewhere they are option words like any other.
  RunResult later = reader(yomido_path(), {"-D" + DISC, "--help"});
  EXPECT_EQ(later.out, sj("--help:オプション指定が間違っています\n"));
  EXPECT_EQ(later.status, 1);
  EXPECT_EQ(reader(lite_path(), {"-D" + DISC, "--version"}).out, "error 26\n");
}

}  // namespace
}  // namespace yomido::test
