// The programs on a console that does not speak Shift-JIS: with CDCODE or a
// locale of UTF-8 or EUC-JP, every command gives the same text as on a
// Shift-JIS console, in the user's code; typed words and lines are taken in
// that code, file names as they are typed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/console/console_support.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

const std::string FFFD = "\xEF\xBF\xBD";

// Runs a program with arguments and input written in UTF-8 in the test,
// typed in the given code.
RunResult run_in(Code code, const std::string& program, const std::vector<std::string>& utf8_args,
                 const std::string& utf8_input, std::map<std::string, std::string> extra_env = {}) {
  std::vector<std::string> args;
  for (const auto& a : utf8_args) args.push_back(in_code(code, sj(a)));
  std::map<std::string, std::string> env = env_for(code);
  env.insert(extra_env.begin(), extra_env.end());
  return run({program, args, env, in_code(code, sj(utf8_input)), "yomido"});
}

TEST(ConsoleCode, EveryCommandGivesTheShiftJisTextInTheUsersCode) {
  struct Case {
    std::string label, program;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"usage", yomido_path(), {}, ""},
      {"settings report", yomido_path(), {"-A"}, ""},
      {"search modes and English", yomido_path(), {"-K3", "-X2", "-E", "-L 30", "-A"}, ""},
      {"wrong options", yomido_path(), {"-?かな", "/ｶﾅ", "-", "-\xEF\xBD\x9E"}, ""},
      {"command mode", yomido_path(), {"--", "-A"}, "-K0x91\n\n-A\n-?漢字\n-J\n"},
      {"compact: refused options", lite_path(), {"-A", "-?か", "-Q"}, ""},
      {"compact: command mode", lite_path(), {"--"}, "-V\n\n-P\n"},
  };
  for (const auto& c : cases) {
    RunResult sjis = run_in(Code::sjis, c.program, c.args, c.input);
    ASSERT_FALSE(sjis.out.empty()) << c.label;
    for (Code code : {Code::utf8, Code::euc}) {
      RunResult got = run_in(code, c.program, c.args, c.input);
      EXPECT_EQ(got.out, in_code(code, sjis.out)) << c.label << " in " << name_of(code);
      EXPECT_EQ(got.err, sjis.err) << c.label << " in " << name_of(code);
      EXPECT_EQ(got.status, sjis.status) << c.label;
    }
  }
}

TEST(ConsoleCode, TextsInTheirBytes) {
  // The settings report line and the usage line with "－" (U+FF0D), which
  // plain EUC-JP conversion through Unicode would lose.
  RunResult utf8 = run({yomido_path(), {"-A"}, {{"CDCODE", "UTF-8"}}});
  EXPECT_NE(utf8.out.find("\n-E: 日本語モード\n"), std::string::npos);
  RunResult euc = run({yomido_path(), {}, {{"CDCODE", "EUC-JP"}}});
  EXPECT_NE(euc.out.find("\t-D[path]\xA3\xC3\xA3\xC4\xA1\xDD\xA3\xD2\xA3\xCF\xA3\xCD"), std::string::npos);
}

TEST(ConsoleCode, LocaleGivesTheDefault) {
  struct Case {
    std::map<std::string, std::string> env;
    Code code;
  } cases[] = {
      {{{"LANG", "ja_JP.UTF-8"}}, Code::utf8},
      {{{"LC_CTYPE", "ja_JP.eucJP"}, {"LANG", "en_US.UTF-8"}}, Code::euc},
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, Code::sjis},
      {{{"LANG", "ja_JP.SJIS"}}, Code::sjis},
      {{{"LANG", "C"}}, Code::sjis},
      {{{"CDCODE", "SHIFT_JIS"}, {"LANG", "ja_JP.UTF-8"}}, Code::sjis},
      {{{"CDCODE", "UTF-8"}, {"LC_ALL", "ja_JP.eucJP"}}, Code::utf8},
  };
  std::string sjis = run({yomido_path(), {"-A", sj("-?あ")}}).out;
  for (const auto& c : cases) {
    std::vector<std::string> args{"-A", in_code(c.code, sj("-?あ"))};
    RunResult r = run({yomido_path(), args, c.env});
    EXPECT_EQ(r.out, in_code(c.code, sjis)) << c.env.begin()->second;
    EXPECT_EQ(r.err, "");
  }
}

TEST(ConsoleCode, LocaleNameWithoutItsCodeTakesTheCodeItDefines) {
  // A UTF-8 locale installed under a name that tells no code ("LOCPATH"
  // adds a place to look for locales). The C library's newlocale keeps the
  // list of places it makes from LOCPATH, which the leak check of the
  // sanitizer builds would report.
  const std::string ctype = read_file("/usr/lib/locale/C.utf8/LC_CTYPE");
  if (ctype.empty()) GTEST_SKIP() << "no C.utf8 locale";
  TempDir locales;
  locales.write("yomido/LC_CTYPE", ctype);
  std::string sjis = run({yomido_path(), {"-A", sj("-?あ")}}).out;
  RunResult r = run({yomido_path(),
                     {"-A", "-?あ"},
                     {{"LOCPATH", locales.path()}, {"LANG", "yomido"}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
  EXPECT_EQ(r.out, in_code(Code::utf8, sjis));
  EXPECT_EQ(r.err, "");
}

TEST(ConsoleCode, UnknownCodeIsNamedOnceAndShiftJisIsUsed) {
  std::string sjis_report = run({yomido_path(), {"-A"}}).out;
  struct Case {
    std::string program, name;
  } cases[] = {{yomido_path(), "yomido"}, {lite_path(), "yomido-lite"}};
  for (const auto& c : cases) {
    RunResult r = run({c.program, {"-A"}, {{"CDCODE", "KLINGON-8"}, {"LANG", "ja_JP.UTF-8"}}});
    EXPECT_EQ(r.err, c.name + ": CDCODE=KLINGON-8: unknown character code; using Shift-JIS\n");
    EXPECT_EQ(r.status, c.name == "yomido" ? 0 : 1);  // -A is error 26 in the compact program
    if (c.name == "yomido") EXPECT_EQ(r.out, sjis_report);
    else EXPECT_EQ(r.out, "error 26\n");
  }
}

TEST(ConsoleCode, WordThatCannotBeConvertedKeepsItsMark) {
  // Invalid UTF-8 reaches the command as the converted part and a lone
  // lead byte, which the option message then shows as U+FFFD.
  RunResult r = run({yomido_path(), {"-?か\xFF" "x"}, {{"CDCODE", "UTF-8"}}});
  EXPECT_EQ(r.out, "-?か" + FFFD + ":オプション指定が間違っています\n");
}

TEST(ConsoleCode, PathsStayAsTyped) {
  TempDir dir;
  for (Code code : {Code::utf8, Code::euc}) {
    std::string drive = dir.path() + "/" + in_code(code, sj("辞書"));
    RunResult d = run({yomido_path(), {"-D" + drive, "-A"}, env_for(code)});
    EXPECT_EQ(d.out.substr(0, 13 + drive.size() + 2), "-D/CDDRIVE = " + drive + "/\n") << name_of(code);
    std::string book = drive + "/" + in_code(code, sj("本.dat"));
    RunResult n = run({yomido_path(), {"-n" + book, "-A"}, env_for(code)});
    EXPECT_EQ(n.out.substr(0, 12 + book.size() + 1), "-N/CDFILE = " + book + "\n") << name_of(code);
  }
}

TEST(ConsoleCode, FileNamesInUsageAndDebugLinesStayAsTyped) {
  TempDir dir;
  for (Code code : {Code::utf8, Code::euc}) {
    std::string name = in_code(code, sj("読む"));
    RunResult u = run({.program = yomido_path(), .env = env_for(code), .argv0 = "/bin/" + name});
    EXPECT_NE(u.out.find("\n" + name + " [--][-option]"), std::string::npos) << name_of(code);
    std::string drive = dir.path() + "/" + in_code(code, sj("辞書"));
    RunResult d = run({yomido_path(), {"-D" + drive, "-S0x4000", "-C"}, env_for(code)});
    std::string opened = drive + "/catalogs";  // lower-cased as the book's paths are
    for (char& c : opened)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    EXPECT_NE(d.out.find("Open file " + opened + " as -1.\n"), std::string::npos) << name_of(code);
  }
}

TEST(ConsoleCode, OutputFileUnderItsTypedNameInTheUsersCode) {
  TempDir dir;
  std::string report = run({yomido_path(), {"-A"}}).out;
  struct Case {
    std::string label, name, program;
  } cases[] = {
      {"UTF-8 name", "出力.txt", yomido_path()},
      // Shift-JIS bytes are no UTF-8; the name is used all the same.
      {"Shift-JIS name", sj("出力2.txt"), yomido_path()},
      {"compact program", "出力3.txt", lite_path()},
  };
  for (const auto& c : cases) {
    std::string path = dir.file(c.name);
    std::vector<std::string> args{"-O" + path, "-W40"};
    if (c.program == yomido_path()) args.push_back("-A");
    RunResult r = run({c.program, args, {{"CDCODE", "UTF-8"}}});
    EXPECT_EQ(r.err, "") << c.label;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << c.label;
    if (c.program == yomido_path()) {
      std::string expected = report;
      expected.replace(expected.find("-W/CDWIDTH = 0"), 14, "-W/CDWIDTH = 40");
      EXPECT_EQ(read_file(path), sjis_to_utf8(expected)) << c.label;
    }
  }
  // A name that cannot be opened: the system's report shows it as typed.
  std::string missing = dir.file("無い/x.txt");
  RunResult r = run({yomido_path(), {"-O" + missing}, {{"CDCODE", "UTF-8"}}});
  EXPECT_EQ(r.err, missing + ": No such file or directory\n");
  RunResult euc = run({yomido_path(), {"-O" + euc_of(sj(missing))}, {{"CDCODE", "EUC-JP"}}});
  EXPECT_EQ(euc.err, euc_of(sj(missing)) + ": No such file or directory\n");
}

}  // namespace
}  // namespace yomido::test
