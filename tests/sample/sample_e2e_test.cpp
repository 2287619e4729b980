// The sample book (samples/), as the build writes it, read by the programs:
// its catalog, directory, menu and rights notice, searches of every kind,
// the references between entries and its gaiji with and without the
// replacement table made by dmpmake.
//
// Book positions move whenever the sample's text changes, so the expected
// texts write them as "#"; the references are followed to check where they
// lead.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

#ifdef YOMIDO_SAMPLE_BOOK
const std::string kBook = YOMIDO_SAMPLE_BOOK;
#else
const std::string kBook;
#endif

class SampleBook : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kBook.empty()) GTEST_SKIP() << "no sample book in this build (fpwmake not found)";
    ASSERT_TRUE(std::filesystem::exists(kBook + "/catalogs")) << kBook;
  }
};

// Runs a reader on the sample book; every word is given in UTF-8.
RunResult reader(std::vector<std::string> words, const std::string& program = yomido_path()) {
  std::vector<std::string> args{"-D" + kBook};
  for (const auto& w : words) args.push_back(sj(w));
  return run({program, args, {}});
}

bool sjis_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The output with every book position of "|%ld>" and "<次項目:%ld>" written
// as "#". Walks the text a character at a time, so that the second byte of
// a two-byte character is never taken for a "|".
std::string masked(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (sjis_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      out += s.substr(i, 2);
      i += 2;
      continue;
    }
    if ((s[i] == '|' || s[i] == ':') && i + 1 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1]))) {
      size_t j = i + 1;
      while (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) ++j;
      if (j < s.size() && s[j] == '>') {
        out += s[i];
        out += "#>";
        i = j + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

// The position written after the text `before` (UTF-8), such as "<夜|".
std::string position_after(const std::string& out, const std::string& before) {
  size_t at = out.find(sj(before));
  if (at == std::string::npos) return "";
  at += sj(before).size();
  size_t end = at;
  while (end < out.size() && isdigit(static_cast<unsigned char>(out[end]))) ++end;
  return out.substr(at, end - at);
}

TEST_F(SampleBook, CatalogListsTheBook) {
  RunResult r = reader({"-C"});
  // The title is 40 codes; the unused ones are zero and show as blanks.
  EXPECT_EQ(r.out, sj("-B0 ; ＹＯＭＩＤＯ見本辞典") + std::string(60, ' ') + " : SAMPLE\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(SampleBook, DirectoryNamesEveryPartWithinTheBook) {
  RunResult r = reader({"-V"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::string head = sj("INDEX:START -  END\t内容（*:未対応）\n");
  ASSERT_EQ(r.out.substr(0, head.size()), head);
  struct Part {
    unsigned id;
    const char* name;
  } expected[] = {
      {0x00, "本文"},           {0x05, "前方一致見出し"},       {0x07, "後方一致見出し"},
      {0x91, "前方一致インデックス"}, {0x71, "後方一致インデックス"}, {0x01, "メニュー"},
      {0x02, "著作権表示"},
  };
  long pages = static_cast<long>(std::filesystem::file_size(kBook + "/sample/data/honmon") / 2048);
  size_t at = head.size();
  for (const auto& part : expected) {
    size_t end = r.out.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "no line for " << part.name;
    std::string line = r.out.substr(at, end - at);
    unsigned id = 0;
    long first = 0, last = 0;
    int name_at = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), " 0x%X:%ld-%ld\t%n", &id, &first, &last, &name_at), 3) << line;
    EXPECT_EQ(id, part.id) << line;
    EXPECT_EQ(line.substr(static_cast<size_t>(name_at)), sj(part.name)) << line;
    EXPECT_GE(first, 2) << line;  // page 1 is the directory itself
    EXPECT_GE(last, first) << line;
    EXPECT_LE(last, pages) << line;
    at = end + 1;
  }
  EXPECT_EQ(at, r.out.size()) << "more parts than expected";
}

TEST_F(SampleBook, MenuListsItsPagesAndTheSections) {
  RunResult r = reader({"-M"});
  EXPECT_EQ(masked(r.out), sj("ＹＯＭＩＤＯ見本辞典　メニュー\n"
                              " <この辞典について|#>\n"
                              " <引き方|#>\n"
                              " 分類から見る\n"
                              "  <時と暦|#>\n"
                              "  <天気と自然|#>\n"
                              "  <からだ|#>\n"
                              "  <人と家族|#>\n"
                              "  <家と暮らし|#>\n"
                              "  <食べ物と飲み物|#>\n"
                              "  <台所と料理|#>\n"
                              "  <町と乗り物|#>\n"
                              "  <動物と植物|#>\n"
                              "  <学びと仕事|#>\n"
                              "  <動く|#>\n"
                              "  <ようす|#>\n"
                              "  <色と形|#>\n"
                              "  <かず|#>\n"
                              "  <気持ちとあいさつ|#>\n"
                              "\n<次項目:#>\n\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Each link of the menu, given as a position, shows the page or entry it
// names: a menu page from its title, a section from its first entry.
TEST_F(SampleBook, MenuLinksLeadWhereTheySay) {
  const std::string menu = reader({"-M"}).out;
  struct Case {
    const char* link;
    const char* shows;
  } cases[] = {
      {"<この辞典について|", "この辞典について\n ＹＯＭＩＤＯ見本辞典は、"},
      {"<引き方|", "引き方\n 見出しは、読みのかなでも、漢字の表記でも引けます。\n"},
      {"<時と暦|", "あさ【朝】\n"},
      {"<からだ|", "あたま【頭】\n"},
      {"<気持ちとあいさつ|", "きもち【気持ち】\n"},
  };
  for (const auto& c : cases) {
    std::string position = position_after(menu, c.link);
    ASSERT_FALSE(position.empty()) << c.link;
    RunResult r = reader({position});
    EXPECT_EQ(r.out.substr(0, sj(c.shows).size()), sj(c.shows)) << c.link << position;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(SampleBook, RightsNotice) {
  RunResult r = reader({"-U"});
  EXPECT_EQ(masked(r.out),
            sj("ＹＯＭＩＤＯ見本辞典\n"
               "Copyright (C) 2026 YOMIDO プロジェクト\n"
               "この辞典の本文、見出し、メニュー、外字の図柄は、YOMIDO プロジェクトがこの見本のために"
               "書き下ろしたものです。\n"
               "クリエイティブ・コモンズ 表示 4.0 国際 ライセンス（CC BY 4.0）のもとで、出典を示せば、"
               "誰でも自由に複製、配布、改変することができます。\n"
               "ライセンスの全文： https://creativecommons.org/licenses/by/4.0/legalcode.ja\n"
               "\n<次項目:#>\n\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Kana and kanji words, whole and in part, forwards and with -R. An exact
// word shows its entry; then the list of items goes on with the words that
// follow in the searched index, so a part of a word lists the words that
// begin (or, with -R, end) with it.
TEST_F(SampleBook, Searches) {
  struct Case {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{"-L3", "あさ"},
       "あさ【朝】\n 夜が明けてから昼ごろまでの時間。一日の始まり。反対は<夜|#>。\n\n<次項目:#>\n\n"
       "<項目一覧>\nあし【足】\nあした【明日】\nあじ【味】\n\n<次項目:#>\n\n"},
      {{"-L2", "朝"},
       "あさ【朝】\n 夜が明けてから昼ごろまでの時間。一日の始まり。反対は<夜|#>。\n\n<次項目:#>\n\n"
       "<項目一覧>\nちょうしょく【朝食】\nまち【町】\n\n<次項目:#>\n\n"},
      {{"-L4", "はし"},
       "はし【箸】\n 食べ物を挟んで口へ運ぶ、二本の細い棒。\n\n<次項目:#>\n\n"
       "はし【橋】\n 川や谷の上にかけ渡して、向こう側へ行けるようにしたもの。\n\n<次項目:#>\n\n"
       "<項目一覧>\nはしる【走る】\nはずかしい【恥ずかしい】\nはち【蜂】\nはち【八】\n\n<次項目:#>\n\n"},
      {{"-L1", "タオル"}, "タオル\n 水をよく吸う、厚手の布。体をふくのに使う。\n\n<次項目:#>\n\n"
                           "<項目一覧>\nテレビ\n\n<次項目:#>\n\n"},
      {{"-L1", "たおる"}, "タオル\n 水をよく吸う、厚手の布。体をふくのに使う。\n\n<次項目:#>\n\n"
                           "<項目一覧>\nたかい【高い】\n\n<次項目:#>\n\n"},
      {{"-L3", "-R", "しい"},
       "<項目一覧>\nおいしい\nはずかしい【恥ずかしい】\nむずかしい【難しい】\n\n<次項目:#>\n\n"},
      {{"-L2", "-R", "漢字"},
       "かんじ【漢字】\n 中国から伝わり、一字ごとに意味を持つ文字。\n\n<次項目:#>\n\n"
       "<項目一覧>\nもじ【文字】\nみみ【耳】\n\n<次項目:#>\n\n"},
      {{"-L2", "-R", "字"}, "<項目一覧>\nかんじ【漢字】\nもじ【文字】\n\n<次項目:#>\n\n"},
  };
  for (const auto& c : cases) {
    RunResult r = reader(c.words);
    const std::string& label = c.words.back();
    EXPECT_EQ(masked(r.out), sj(c.out)) << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.status, 0) << label;
  }
}

// A reference names the position of the entry it points at: あさ points at
// よる, and よる back at あさ.
TEST_F(SampleBook, ReferencesLeadToTheirEntries) {
  std::string to_night = position_after(reader({"あさ"}).out, "<夜|");
  ASSERT_FALSE(to_night.empty());
  RunResult night = reader({to_night});
  EXPECT_EQ(masked(night.out),
            sj("よる【夜】\n 日が沈んでから次の朝までの暗い時間。反対は<朝|#>。\n\n<次項目:#>\n\n"));
  EXPECT_EQ(night.err, "");
  EXPECT_EQ(night.status, 0);

  std::string to_morning = position_after(night.out, "<朝|");
  ASSERT_FALSE(to_morning.empty());
  RunResult morning = reader({"-L1", to_morning});
  EXPECT_EQ(morning.out.substr(0, sj("あさ【朝】\n").size()), sj("あさ【朝】\n"));
}

// The book's own character A121 shows as its code, or as the text that the
// table built by dmpmake from samples/gaiji.txt gives it.
TEST_F(SampleBook, GaijiShowsThroughTheReplacementTable) {
  const std::string entry = "おんせん【温泉】\n 地中から湧き出る、温かい湯。また、その湯に入れる所。\n";
  struct Case {
    std::vector<std::string> words;
    std::string mark;
  } cases[] = {
      {{"-L1", "おんせん"}, "[A121]"},
      {{"-L1", "-G" + kBook + "/gaiji.DMP", "おんせん"}, "〔温泉マーク〕"},
      {{"-L1", "-G" + kBook + "/gaiji.DMP", "-G", "おんせん"}, "[A121]"},
  };
  for (const auto& c : cases) {
    RunResult r = reader(c.words);
    EXPECT_EQ(masked(r.out), sj(entry + " 地図では" + c.mark + "の記号で示される。<湯|#>も見よ。\n\n<次項目:#>\n\n"
                                "<項目一覧>\nおかし【お菓子】\n\n<次項目:#>\n\n"))
        << c.mark;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// What `make run` shows: the same search on a UTF-8 console, the word
// given as its JIS codes; the output comes in UTF-8.
TEST_F(SampleBook, RunSearchOnAUtf8Console) {
  RunResult r = run({yomido_path(),
                     {"-D" + kBook, "-G" + kBook + "/gaiji.DMP", "-L2", "[242A][2473][243B][2473]"},
                     {{"CDCODE", "UTF-8"}}});
  EXPECT_EQ(masked(sj(r.out)), sj("おんせん【温泉】\n 地中から湧き出る、温かい湯。また、その湯に入れる所。\n"
                                  " 地図では〔温泉マーク〕の記号で示される。<湯|#>も見よ。\n\n<次項目:#>\n\n"
                                  "<項目一覧>\nおかし【お菓子】\nおかね【お金】\n\n<次項目:#>\n\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The bitmap of A121 from the book's font file, drawn as text; the same
// text, with the character line turned into a replacement, is a list that
// dmpmake makes the sample's own table from.
TEST_F(SampleBook, GaijiDumpEditsIntoTheReplacementTable) {
  const std::string font = kBook + "/sample/gaiji/gai16f";
  RunResult dump = reader({"-$" + font});
  const std::string expected =
      "* GAIJI width=16, hight=16, code=A121-, 1 chars\n"
      "*A121\t\n"
      "\n"
      "   O    O    O  \n"
      "  O    O    O   \n"
      "  O    O    O   \n"
      "   O    O    O  \n"
      "    O    O    O \n"
      "    O    O    O \n"
      "   O    O    O  \n"
      "\n"
      "O              O\n"
      "O              O\n"
      " O            O \n"
      "  OO        OO  \n"
      "    OOOOOOOO    \n"
      "\n"
      "\n"
      "* GAIJI code=-A121\n";
  EXPECT_EQ(dump.out, expected);
  EXPECT_EQ(dump.err, "");
  EXPECT_EQ(dump.status, 0);

  std::string list = dump.out;
  size_t line = list.find("*A121\t");
  ASSERT_NE(line, std::string::npos);
  list.replace(line, 6, "A121\t" + sj("〔温泉マーク〕"));
  TempDir dir;
  RunResult made = run({program_path("dmpmake"), {dir.write("onsen.txt", list), dir.file("onsen.DMP")}, {}});
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(read_file(dir.file("onsen.DMP")), read_file(kBook + "/gaiji.DMP"));
}

// The compact program reads the sample the same way.
TEST_F(SampleBook, CompactReaderShowsTheSameText) {
  for (const char* word : {"かな", "ゆき", "-M"}) {
    RunResult full = reader({"-L3", word});
    RunResult lite = reader({"-L3", word}, lite_path());
    EXPECT_EQ(lite.out, full.out) << word;
    EXPECT_EQ(lite.err, "") << word;
    EXPECT_EQ(lite.status, 0) << word;
  }
}

}  // namespace
}  // namespace yomido::test
