// dmpmake on a console that does not speak Shift-JIS: the list is read in
// the user's code and its texts are stored in Shift-JIS, so the .DMP file is
// the same whatever the console; the echo comes back in the user's code.
#include <gtest/gtest.h>

#include "platform/codeconv.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

// EUC-JP of a few characters, for a list typed on an EUC-JP console.
std::string euc_list() {
  return "* \xA4\xB3\xA4\xE1\xA4\xF3\xA4\xC8\n"  // * こめんと
         "A121 \xA4\xAB\xA4\xCA\n"                // かな
         "A122 \x8E\xB6\x8E\xC5\\202\\240\n"      // ｶﾅ and あ as escapes
         "A123 \\101\xB4\xC1\xBB\xFA\\102\n";     // A漢字B
}

// The same list in UTF-8 and in Shift-JIS. The texts hold no Shift-JIS
// byte 0x5C, which a Shift-JIS list would read as a backslash.
const std::string LIST_UTF8 =
    "* こめんと\n"
    "A121 かな\n"
    "A122 ｶﾅ\\202\\240\n"
    "A123 \\101漢字\\102\n";

struct Made {
  RunResult result;
  std::string table;
};

Made dmpmake(const std::string& list, std::map<std::string, std::string> env, const std::string& name = "list.txt") {
  TempDir dir;
  std::string from = dir.write(name, list);
  std::string to = dir.file("out.DMP");
  Made made;
  made.result = run({program_path("dmpmake"), {from, to}, env, "", "dmpmake"});
  made.table = read_file(to);
  return made;
}

TEST(DmpmakeCode, SameTableFromEveryCodeAndTheEchoInTheUsersCode) {
  Made sjis = dmpmake(sj(LIST_UTF8), {});
  std::string expected_table =
      std::string("\x21\xA1") + sj("かな") + '\0' + "\x22\xA1\xB6\xC5\x82\xA0" + '\0' + "\x23\xA1" + "A" +
      sj("漢字") + "B" + '\0' + "\xFF\xFF" + '\0';
  ASSERT_EQ(sjis.table, expected_table);
  struct Case {
    std::string label, list;
    std::map<std::string, std::string> env;
    bool utf8_echo;
  } cases[] = {
      {"CDCODE UTF-8", LIST_UTF8, {{"CDCODE", "UTF-8"}}, true},
      {"UTF-8 locale", LIST_UTF8, {{"LANG", "ja_JP.UTF-8"}}, true},
      {"CDCODE EUC-JP", euc_list(), {{"CDCODE", "EUC-JP"}}, false},
  };
  for (const auto& c : cases) {
    Made got = dmpmake(c.list, c.env);
    EXPECT_EQ(got.table, expected_table) << c.label;
    EXPECT_EQ(got.result.err, "") << c.label;
    EXPECT_EQ(got.result.status, 0) << c.label;
    if (c.utf8_echo) {
      EXPECT_EQ(got.result.out, sjis_to_utf8(sjis.result.out)) << c.label;
    }
  }
  // The echo in EUC-JP: the code, a tab and the stored text.
  Made euc = dmpmake(euc_list(), {{"CDCODE", "EUC-JP"}});
  EXPECT_EQ(euc.result.out,
            "A121\t\xA4\xAB\xA4\xCA\nA122\t\x8E\xB6\x8E\xC5\xA4\xA2\nA123\tA\xB4\xC1\xBB\xFA" "B\n");
}

TEST(DmpmakeCode, TextsWithAShiftJisBackslashByte) {
  // ソ and 表 end in the byte 0x5C in Shift-JIS; typed in UTF-8 they are
  // characters, not escapes.
  Made got = dmpmake("A121 ソ表\\101\n", {{"CDCODE", "UTF-8"}});
  EXPECT_EQ(got.table, std::string("\x21\xA1\x83\x5C\x95\x5C" "A") + '\0' + "\xFF\xFF" + '\0');
  EXPECT_EQ(got.result.out, "A121\tソ表A\n");
}

TEST(DmpmakeCode, CharacterShiftJisLacksIsStoredAsQuestionMarkAndNamed) {
  TempDir dir;
  std::string from = dir.write("一覧.txt", "* x\nA121 x😀y\nA122 z\n");
  RunResult r = run({program_path("dmpmake"), {from}, {{"CDCODE", "UTF-8"}}, "", "dmpmake"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, from + ":2: a character that Shift-JIS does not have is stored as \"?\"\n");
  EXPECT_EQ(r.out, "A121\tx?y\nA122\tz\n");
  // The output name is derived from the name as typed.
  EXPECT_EQ(read_file(dir.file("一覧.DMP")), std::string("\x21\xA1x?y") + '\0' + "\x22\xA1z" + '\0' + "\xFF\xFF" + '\0');
}

TEST(DmpmakeCode, UsageNamesAndUnknownCode) {
  RunResult sjis_usage = run({program_path("dmpmake"), {}, {}, "", "dmpmake"});
  RunResult utf8_usage = run({program_path("dmpmake"), {}, {{"CDCODE", "UTF-8"}}, "", "dmpmake"});
  EXPECT_EQ(utf8_usage.out, sjis_to_utf8(sjis_usage.out));
  EXPECT_NE(utf8_usage.out.find("YOMIDO.EXE 用　外字定義ファイル作成プログラム"), std::string::npos);

  TempDir dir;
  std::string missing = dir.file("無い.txt");
  RunResult r = run({program_path("dmpmake"), {missing}, {{"CDCODE", "UTF-8"}}, "", "dmpmake"});
  EXPECT_EQ(r.err, missing + ": No such file or directory\n");
  EXPECT_EQ(r.status, 1);

  Made unknown = dmpmake(sj(LIST_UTF8), {{"CDCODE", "NO-SUCH-CODE"}, {"LANG", "ja_JP.UTF-8"}});
  EXPECT_EQ(unknown.result.err, "dmpmake: CDCODE=NO-SUCH-CODE: unknown character code; using Shift-JIS\n");
  EXPECT_EQ(unknown.table, dmpmake(sj(LIST_UTF8), {}).table);
}

}  // namespace
}  // namespace yomido::test
