// Searches on books that freepwing wrote: prefix and suffix searches of kana
// and kanji words, and a conditional search, find the entries the books'
// sources list. -S0x20 lets each entry's item-start code end the text shown.
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

const std::string DISC = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";

// The words are written in UTF-8 here and typed in Shift-JIS.
RunResult search(std::vector<std::string> words) {
  std::vector<std::string> args = {"-D" + DISC};
  for (const std::string& w : words) args.push_back(sj(w));
  return run({yomido_path(), std::move(args)});
}

const std::string TAIL = "みず【水】\nじしょ【辞書】[A121]\nシーディーロム【CD-ROM】\n\n<次項目:8336>\n\n";

TEST(FreepwingSearch, FindsTheEntriesOfTheSource) {
  struct Case {
    std::vector<std::string> args;
    std::string out;  // UTF-8
  } cases[] = {
      {{"-S0x20", "あい"},
       "あい【愛】\nいつくしみ、大切に思う心。\n （関連）<こい【恋】|2290>\n\n<次項目:2290>\n\n"
       "<項目一覧>\nカナ【仮名】\n" + TAIL},
      {{"-S0x20", "大作"},
       "たいさく【大作】\n大掛かりな作品。\n大作を仕上げる。\n\n<次項目:2122>\n\n"
       "<項目一覧>\nこい【恋】\nカナ【仮名】\n" + TAIL},
      // Katakana headwords are found through the kana index by hiragana.
      {{"-S0x20", "かな"},
       "カナ【仮名】\n日本語の音節文字。ひらがなとカタカナ。\n\n<次項目:2408>\n\n"
       "<項目一覧>\nこい【恋】\nカナ【仮名】\n" + TAIL},
      // Two entries share the word; both are shown.
      {{"-S0x20", "-R", "たいさく"},
       "たいさく【大作】\n大掛かりな作品。\n大作を仕上げる。\n\n<次項目:2122>\n\n"
       "たいさく【対策】\n状況に応じてとる手段や策略。\n→<たいさく【大作】|2050>\n\n<次項目:2210>\n\n"
       "<項目一覧>\n" + TAIL},
      {{"-S0x20", "-R", "恋"}, "こい【恋】\n特定の人を強く思う気持ち。\n\n<次項目:2344>\n\n"},
      {{"-B1", "-S0x20", "dictionary"}, ""},
  };
  for (const auto& c : cases) {
    RunResult r = search(c.args);
    if (c.out.empty()) {
      EXPECT_NE(r.out.find(sj("辞書、辞典。")), std::string::npos) << c.args.back();
    } else {
      EXPECT_EQ(r.out, sj(c.out)) << c.args.back();
    }
    EXPECT_EQ(r.err, "");
  }
}

TEST(FreepwingSearch, ConditionalSearchByKeyword) {
  // Both entries with the keyword 心 are shown; the conditional layout
  // shows its item list as one heading line.
  RunResult r = search({"-J", "心"});
  std::string out = r.out;
  size_t ai = out.find(sj("あい【愛】\nいつくしみ、大切に思う心。"));
  size_t koi = out.find(sj("こい【恋】\n特定の人を強く思う気持ち。"));
  EXPECT_EQ(ai, 0u);
  EXPECT_NE(koi, std::string::npos);
  EXPECT_TRUE(out.ends_with(sj("<項目一覧>\nたいさく【大作】")));
}

}  // namespace
}  // namespace yomido::test
