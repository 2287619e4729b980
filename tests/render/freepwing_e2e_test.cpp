// Books written by freepwing, an independent EPWING writer: the menu, the
// rights notice and book positions show their real text.
#include <gtest/gtest.h>

#include "tests/render/render_test_support.h"

namespace yomido::test {
namespace {

const std::string DISC = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";

RunResult yomido(std::vector<std::string> args) {
  args.insert(args.begin(), "-D" + DISC);
  return run({yomido_path(), args});
}

TEST(Freepwing, MenuAndRightsNotice) {
  RunResult r = yomido({"-M", "-U"});
  EXPECT_EQ(r.out, sj("テスト用国語辞典　メニュー\n<この辞典の使い方|4196>\n<見出し語の例：たいさく|2050>\n") +
                       next_item(4194) +
                       sj("テスト用国語辞典\nCopyright (C) 2024 YOMIDO test data.\n自由に使ってかまいません。\n") +
                       next_item(6276));
  EXPECT_EQ(r.err, "");

  RunResult english = yomido({"-B1", "-U"});
  EXPECT_EQ(english.out, "Test English-Japanese dictionary.\n" + next_item(4176));
}

TEST(Freepwing, ReferenceFromTheMenuShowsItsText) {
  RunResult r = yomido({"4196"});
  EXPECT_EQ(r.out, sj("この辞典の使い方\nかなでも漢字でも引けます。\nカタカナの見出しはひらがなでも引けます。\n") +
                       next_item(4290));
}

TEST(Freepwing, EntriesUpToTheReturnToTheLeftEdge) {
  RunResult r = yomido({"2050"});
  EXPECT_EQ(r.out, sj("たいさく【大作】\n大掛かりな作品。\n大作を仕上げる。\n"
                      "たいさく【対策】\n状況に応じてとる手段や策略。\n→<たいさく【大作】|2050>\n"
                      "あい【愛】\nいつくしみ、大切に思う心。\n （関連）<こい【恋】|2290>\n") +
                       next_item(2290));
  RunResult markup = yomido({"-S0x800", "2050"});
  EXPECT_EQ(markup.out.substr(0, markup.out.find("\n")),
            sj("\\leftmargin{1}\\setfont[100]{たいさく【大作】}\\\\"));
  EXPECT_NE(markup.out.find(sj("\\bf{大作}を仕上げる。\\\\\n")), std::string::npos);
  EXPECT_NE(markup.out.find(sj("→<たいさく【大作】|1F62|2050>")), std::string::npos);
}

TEST(Freepwing, NarrowTextGaijiAndItemStarts) {
  TempDir dir;
  std::string gaiji = dir.write("g.dmp", dmp_table({{0xA121, sj("◆")}}));
  std::string entries = sj("みず【水】\n水素と酸素の化合物。H2O。\n温度は0℃で凍る。103グラムで１キログラム。\n");
  RunResult item_start = yomido({"-S0x20", "2404"});
  EXPECT_EQ(item_start.out, entries + next_item(2540));

  RunResult r = yomido({"-G" + gaiji, "2404"});
  EXPECT_EQ(r.out.substr(0, entries.size()), entries);
  EXPECT_NE(r.out.find(sj("じしょ【辞書】◆\n言葉を集めて意味を説いた本。◆\n半角の外字：◆。\n")),
            std::string::npos);
  EXPECT_NE(r.out.find(sj("シーディーロム【CD-ROM】\n読み出し専用の光ディスク。\n") + next_item(2716)),
            std::string::npos);
}

}  // namespace
}  // namespace yomido::test
