// Books written by freepwing, an independent EPWING writer: the menu, the
// rights notice and book positions show their real text.
#include <gtest/gtest.h>

#include "tests/render/render_test_support.h"

namespace yomido::test {
namespace {

// Runs the built program on discs kept in the test data and compares its Shift-JIS output with the
// text those discs hold. The yomido helper puts the disc's path before a test's own arguments; the
// test of references calls run itself, as it needs another disc and both programs. An expected
// output is the shown text followed by next_item with the position where the next item starts.
// These positions belong to the disc files, so discs written anew with another layout need new
// numbers here.
const std::string DISC = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";

// args is taken by value, so the disc option can be put in front without touching the caller's
// list.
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

  // -B1 picks another book of the same disc, whose rights notice has its own text and end
  // position.
  RunResult english = yomido({"-B1", "-U"});
  EXPECT_EQ(english.out, "Test English-Japanese dictionary.\n" + next_item(4176));
}

TEST(Freepwing, ReferenceFromTheMenuShowsItsText) {
  RunResult r = yomido({"4196"});
  EXPECT_EQ(r.out, sj("この辞典の使い方\nかなでも漢字でも引けます。\nカタカナの見出しはひらがなでも引けます。\n") +
                       next_item(4290));
}

TEST(Freepwing, EntriesUpToTheReturnToTheLeftEdge) {
  // With no switch, reading runs on through three entries and stops at 2290, the very position
  // that the last reference names.
  RunResult r = yomido({"2050"});
  EXPECT_EQ(r.out, sj("たいさく【大作】\n大掛かりな作品。\n大作を仕上げる。\n"
                      "たいさく【対策】\n状況に応じてとる手段や策略。\n→<たいさく【大作】|2050>\n"
                      "あい【愛】\nいつくしみ、大切に思う心。\n （関連）<こい【恋】|2290>\n") +
                       next_item(2290));
  RunResult markup = yomido({"-S0x800", "2050"});
  // Only the first line is compared, up to its line end; the two searches below pick out the bold
  // text and the reference.
  EXPECT_EQ(markup.out.substr(0, markup.out.find("\n")),
            sj("\\leftmargin{1}\\setfont[100]{たいさく【大作】}\\\\"));
  EXPECT_NE(markup.out.find(sj("\\bf{大作}を仕上げる。\\\\\n")), std::string::npos);
  EXPECT_NE(markup.out.find(sj("→<たいさく【大作】|1F62|2050>")), std::string::npos);
}

TEST(Freepwing, NarrowTextGaijiAndItemStarts) {
  TempDir dir;
  std::string gaiji = dir.write("g.dmp", dmp_table({{0xA121, sj("◆")}}));
  std::string entries = sj("みず【水】\n水素と酸素の化合物。H2O。\n温度は0℃で凍る。103グラムで１キログラム。\n");
  // 0x20 stops at the next item's start, 2540. Without it the second run goes on from 2404 through
  // the entries behind, up to 2716.
  RunResult item_start = yomido({"-S0x20", "2404"});
  EXPECT_EQ(item_start.out, entries + next_item(2540));

  RunResult r = yomido({"-G" + gaiji, "2404"});
  // The first entry has no gaiji, so its text is the same with and without the table.
  EXPECT_EQ(r.out.substr(0, entries.size()), entries);
  EXPECT_NE(r.out.find(sj("じしょ【辞書】◆\n言葉を集めて意味を説いた本。◆\n半角の外字：◆。\n")),
            std::string::npos);
  EXPECT_NE(r.out.find(sj("シーディーロム【CD-ROM】\n読み出し専用の光ディスク。\n") + next_item(2716)),
            std::string::npos);
}

// References that begin with mark-up: in an EPWING book the words after
// 1F42 are the reference's text, so each reads whole, with its target, in
// every form and in the compact program. 0x10 ends each entry at its own
// margin.
TEST(Freepwing, ReferencesThatBeginWithMarkup) {
  const std::string links = "-D" + std::string(YOMIDO_TEST_DATA) + "/freepwing/links-disc";
  // plain is the output with -S0x10, hidden adds 0x8 and drops the targets, and markup adds 0x800
  // to 0x10 and writes the font commands and the code 1F62 before each target.
  struct Case {
    std::string kind, position, plain, hidden, markup;
  } cases[] = {
      {"narrow text", "2104", "letters【英字】\n半角の英字で始まる参照。\n→<dictionary|2050>。\n",
       "letters【英字】\n半角の英字で始まる参照。\n→<dictionary>。\n",
       "\\leftmargin{1}\\setfont[100]{\\small{ｌｅｔｔｅｒｓ}【英字】}\\\\\n半角の英字で始まる参照。\\\\\n"
       "→<\\small{ｄｉｃｔｉｏｎａｒｙ}|1F62|2050>。\\\\\n"},
      {"emphasis", "2208", "きょうちょう【強調】\n→<強調の語|2104>、強調で始まる参照。\n",
       "きょうちょう【強調】\n→<強調の語>、強調で始まる参照。\n",
       "\\leftmargin{1}\\setfont[100]{きょうちょう【強調】}\\\\\n→<\\bf{強調}の語|1F62|2104>、強調で始まる参照。\\\\\n"},
      {"italic and bold fonts", "2286", "しゃたい【斜体】\n→<italicの語|2208>\n→<boldの語|2050>\n",
       "しゃたい【斜体】\n→<italicの語>\n→<boldの語>\n",
       "\\leftmargin{1}\\setfont[100]{しゃたい【斜体】}\\\\\n→<\\attr{(1)\\small{ｉｔａｌｉｃ}}の語|1F62|2208>\\\\\n"
       "→<\\attr{(3)\\small{ｂｏｌｄ}}の語|1F62|2050>\\\\\n"},
      {"no-wrap", "2390", "ぶんかつきんし【分割禁止】\n→<分割しない語|2286>\n", "ぶんかつきんし【分割禁止】\n→<分割しない語>\n",
       "\\leftmargin{1}\\setfont[100]{ぶんかつきんし【分割禁止】}\\\\\n→<\\it{分割しない}語|1F62|2286>\\\\\n"},
      {"sub- and superscript", "2458", "そえじ【添え字】\n→<2番|2390>、→<3乗|2050>\n", "そえじ【添え字】\n→<2番>、→<3乗>\n",
       "\\leftmargin{1}\\setfont[100]{そえじ【添え字】}\\\\\n"
       "→<\\subscript{\\small{２}}番|1F62|2390>、→<\\superscript{\\small{３}}乗|1F62|2050>\\\\\n"},
      {"a half-width gaiji, a kana", "2538", "がいじ【外字】\n→<[A121]印|2458>\n→<かなの語|2104>\n",
       "がいじ【外字】\n→<[A121]印>\n→<かなの語>\n",
       "\\leftmargin{1}\\setfont[100]{がいじ【外字】}\\\\\n→<\\small{[A121]}印|1F62|2458>\\\\\n"
       "→<かなの語|1F62|2104>\\\\\n"},
  };
  // Where each entry ends, in the order of cases. The first five are also the positions of the
  // following cases: the entry at 2104 ends at 2208, where "emphasis" starts. A new case needs its
  // number here too.
  const std::string next[] = {"2208", "2286", "2390", "2458", "2538", "2608"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string end = sj("\n<次項目:" + next[i] + ">\n\n");
    EXPECT_EQ(run({yomido_path(), {links, "-S0x10", c.position}}).out, sj(c.plain) + end) << c.kind;
    EXPECT_EQ(run({yomido_path(), {links, "-S0x18", c.position}}).out, sj(c.hidden) + end) << c.kind;
    EXPECT_EQ(run({yomido_path(), {links, "-S0x810", c.position}}).out, sj(c.markup) + end) << c.kind;
    // The compact program must give the same bytes as the full one in the plain and hidden forms;
    // the markup form is asked of the full program alone.
    EXPECT_EQ(run({lite_path(), {links, "-S0x10", c.position}}).out, sj(c.plain) + end) << c.kind << ", compact";
    EXPECT_EQ(run({lite_path(), {links, "-S0x18", c.position}}).out, sj(c.hidden) + end) << c.kind << ", compact";
  }

  // The menu's references, in the same forms.
  RunResult menu = run({yomido_path(), {links, "-M"}});
  EXPECT_EQ(menu.out, sj("テスト用リンク辞典　メニュー\n<dictionary|2104>\n<強調の語|2208>\n<italicの語|2286>\n"
                         "<分割しない語|2390>\n<2番|2458>\n") + next_item(4284));
  RunResult hidden = run({lite_path(), {links, "-S0x8", "-M"}});
  EXPECT_EQ(hidden.out, sj("テスト用リンク辞典　メニュー\n<dictionary>\n<強調の語>\n<italicの語>\n"
                           "<分割しない語>\n<2番>\n") + next_item(4284));
  RunResult markup = run({yomido_path(), {links, "-S0x800", "-M"}});
  // Searched for rather than compared whole, so the menu's heading and end may carry mark-up of
  // their own.
  EXPECT_NE(markup.out.find(sj("<\\small{ｄｉｃｔｉｏｎａｒｙ}|1F62|2104>\\\\\n<\\bf{強調}の語|1F62|2208>\\\\\n"
                               "<\\attr{(1)\\small{ｉｔａｌｉｃ}}の語|1F62|2286>\\\\\n<\\it{分割しない}語|1F62|2390>\\\\\n"
                               "<\\subscript{\\small{２}}番|1F62|2458>\\\\\n")),
            std::string::npos);
}

}  // namespace
}  // namespace yomido::test
