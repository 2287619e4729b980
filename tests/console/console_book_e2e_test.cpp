// A real book read on a UTF-8 or EUC-JP console: the catalog, the index
// list, searches typed in the user's code, the item list, mark-up and colour
// give the Shift-JIS text in the user's code; the raw copy stays bytes; the
// book is found under a path in the user's code.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/console/console_support.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

const std::string DISC = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";

// The reader on the test disc, with words and input written in UTF-8 in
// the test and typed in the given code.
RunResult on_disc(Code code, const std::string& program, const std::vector<std::string>& utf8_words,
                  const std::string& utf8_input = "") {
  std::vector<std::string> args{"-D" + DISC};
  for (const auto& w : utf8_words) args.push_back(in_code(code, sj(w)));
  return run({program, args, env_for(code), in_code(code, sj(utf8_input))});
}

TEST(ConsoleBook, EveryCommandGivesTheShiftJisTextInTheUsersCode) {
  struct Case {
    std::string label;
    std::vector<std::string> words;
    std::string input;
    std::string program = yomido_path();
  } cases[] = {
      {"catalog", {"-C"}, ""},
      {"index list", {"-V", "-B1", "-V"}, ""},
      {"kana search", {"あい"}, ""},
      {"kanji search", {"愛"}, ""},
      {"half-width katakana", {"ｶﾅ"}, ""},
      {"code notation", {"[A121]", "じしょ"}, ""},
      {"item list", {"-L3", "か"}, ""},
      {"suffix and conditional", {"-R", "さく", "-J", "心"}, ""},
      {"keys in the report", {"かな", "-A"}, ""},
      {"menu and rights notice", {"-M", "-U"}, ""},
      {"mark-up", {"-S0x800", "2050", "みず"}, ""},
      {"colour", {"-S0x400", "2050", "じしょ"}, ""},
      {"colour and mark-up", {"-S0xC00", "あい"}, ""},
      {"dump", {"-S0x2000", "-Y20", "2050"}, ""},
      {"command mode", {"--"}, "あい\n-R\nさく\n-?ｶﾞ\n"},
      {"compact program", {"あい", "-M", "-A"}, "", lite_path()},
      {"compact command mode", {"--"}, "愛\n-P\n", lite_path()},
  };
  for (const auto& c : cases) {
    RunResult sjis = on_disc(Code::sjis, c.program, c.words, c.input);
    ASSERT_GT(sjis.out.size(), 20u) << c.label;
    for (Code code : {Code::utf8, Code::euc}) {
      RunResult got = on_disc(code, c.program, c.words, c.input);
      EXPECT_EQ(got.out, in_code(code, sjis.out)) << c.label << (code == Code::utf8 ? " in UTF-8" : " in EUC-JP");
      EXPECT_EQ(got.err, "") << c.label;
      EXPECT_EQ(got.status, sjis.status) << c.label;
    }
  }
}

TEST(ConsoleBook, SearchTypedInUtf8ShowsItsEntry) {
  RunResult r = run({yomido_path(), {"-D" + DISC, "あい", "-A"}, {{"CDCODE", "UTF-8"}}});
  EXPECT_EQ(r.out.substr(0, r.out.find("<項目一覧>")),
            "あい【愛】\nいつくしみ、大切に思う心。\n （関連）<こい【恋】|2290>\n\n<次項目:2290>\n\n");
  // The key is the JIS X 0208 code of あい.
  EXPECT_NE(r.out.find("\n検索文字列=$\"$$\n"), std::string::npos);
}

TEST(ConsoleBook, RawCopyIsTheSameBytesInEveryCode) {
  std::string honmon = read_file(DISC + "/kokugo/data/honmon");
  for (Code code : {Code::sjis, Code::utf8, Code::euc}) {
    RunResult r = on_disc(code, yomido_path(), {"-Y600", "2050"});
    EXPECT_EQ(r.out, honmon.substr(2050, 600));
    RunResult lite = on_disc(code, lite_path(), {"-Y600", "2050"});
    EXPECT_EQ(lite.out, honmon.substr(2050, 600));
  }
}

TEST(ConsoleBook, KeywordThatCannotBeConvertedIsABadCharacter) {
  std::string message = "検索文字列に不当な文字があります\nerror ";
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"あ\xFF"}, "20."},         // not UTF-8
      {{"か😀"}, "20."},           // no such character in Shift-JIS
      {{"[A1\xFF]"}, "21."},       // the code notation is not closed before it
      {{"-R", "あ\xFF"}, "18."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"-D" + DISC};
    args.insert(args.end(), c.words.begin(), c.words.end());
    RunResult r = run({yomido_path(), args, {{"CDCODE", "UTF-8"}}});
    EXPECT_EQ(r.out.substr(0, message.size() + c.error.size() + 1), message + c.error + "\n") << c.words.back();
    RunResult lite = run({lite_path(), args, {{"CDCODE", "UTF-8"}}});
    EXPECT_EQ(lite.out, "error " + c.error.substr(0, 2) + "\n") << c.words.back();
  }
}

TEST(ConsoleBook, LineCutAtItsPieceSizeSearchesTheWholeCharacter) {
  // 510 bytes of a wrong option, then あい across the 511-byte boundary:
  // the second piece begins with the whole あ and finds its entries.
  std::string word = "-?" + std::string(508, 'x');
  RunResult r = run({yomido_path(), {"-D" + DISC, "--"}, {{"CDCODE", "UTF-8"}}, word + "あい\n"});
  std::string search = sjis_to_utf8(run({yomido_path(), {"-D" + DISC, sj("あい")}}).out);
  EXPECT_EQ(r.out, "\nYOMIDO> " + word + ":オプション指定が間違っています\n\nYOMIDO> " + search + "\nYOMIDO> ");
}

TEST(ConsoleBook, BookUnderPathsInTheUsersCode) {
  TempDir dir;
  std::string expected = run({yomido_path(), {"-D" + DISC, "-C", sj("あい")}}).out;
  for (Code code : {Code::utf8, Code::euc}) {
    // The disc copied under a directory named in the user's code.
    std::string drive = dir.path() + "/" + in_code(code, sj(code == Code::utf8 ? "辞書" : "辞典"));
    std::filesystem::copy(DISC, drive, std::filesystem::copy_options::recursive);
    RunResult d = run({yomido_path(), {"-D" + drive, "-C", in_code(code, sj("あい"))}, env_for(code)});
    EXPECT_EQ(d.out, in_code(code, expected));
    EXPECT_EQ(d.err, "");
    RunResult env = run({yomido_path(), {"-C"}, {{"CDDRIVE", drive}, {"CDCODE", env_for(code)["CDCODE"]}}});
    EXPECT_EQ(env.out, in_code(code, expected.substr(0, expected.find(sj("あい【")))));

    // The main file under a name in the user's code.
    std::string book = dir.path() + "/" + in_code(code, sj(code == Code::utf8 ? "本文.dat" : "本文e.dat"));
    std::filesystem::copy_file(DISC + "/kokugo/data/honmon", book);
    RunResult n = run({yomido_path(), {"-N" + book, in_code(code, sj("あい"))}, env_for(code)});
    EXPECT_EQ(n.out, in_code(code, run({yomido_path(), {"-D" + DISC, sj("あい")}}).out));

    // Results into a file named in the user's code.
    std::string out = dir.path() + "/" + in_code(code, sj(code == Code::utf8 ? "結果.txt" : "結果e.txt"));
    RunResult o = run({yomido_path(), {"-D" + DISC, "-O" + out, in_code(code, sj("あい"))}, env_for(code)});
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(read_file(out), n.out);
  }
}

}  // namespace
}  // namespace yomido::test
