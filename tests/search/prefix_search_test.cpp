// Prefix and suffix searches through upper and leaf pages: exact and
// repeated matches, the item list and where it starts, the automatic index
// choice and its fallback, the length cut, and the errors of the walk.
#include <gtest/gtest.h>

#include "tests/search/search_fixture.h"

namespace yomido::test {
namespace {

// Items あ, あい (twice), あいさつ, いぬ, うみ; headings in index order. The
// index 0x91 is an upper page over two leaf pages.
struct PrefixBook {
  Texts t;
  Texts::Item a, ai1, ai2, aisatsu, inu, umi;
  int32_t h_a, h_ai1, h_ai2, h_aisatsu, h_inu, h_umi, end;
  BookImage image;
  int32_t root = 0;

  explicit PrefixBook(unsigned index_id = 0x91, bool trailing_page = false) {
    a = t.item("あの本文");
    ai1 = t.item("愛の本文");
    ai2 = t.item("藍の本文");
    aisatsu = t.item("挨拶の本文");
    inu = t.item("犬の本文");
    umi = t.item("海の本文");
    h_a = t.heading("あ");
    h_ai1 = t.heading("あい【愛】");
    h_ai2 = t.heading("あい【藍】");
    h_aisatsu = t.heading("あいさつ");
    h_inu = t.heading("いぬ");
    h_umi = t.heading("うみ");
    end = t.end();
    image.add_part(0x00, t.bytes());
    root = image.next_page();
    IndexPage upper = IndexPage::upper(8);
    upper.child(key_bytes("あいさつ"), root + 1).child(key_bytes("うみ"), root + 2);
    IndexPage leaf1 = IndexPage::leaf();
    leaf1.entry(key_bytes("あ"), a.pos, h_a)
        .entry(key_bytes("あい"), ai1.pos, h_ai1)
        .entry(key_bytes("あい"), ai2.pos, h_ai2)
        .entry(key_bytes("あいさつ"), aisatsu.pos, h_aisatsu);
    IndexPage leaf2 = IndexPage::leaf();
    leaf2.entry(key_bytes("いぬ"), inu.pos, h_inu).entry(key_bytes("うみ"), umi.pos, h_umi);
    image.add_part(index_id, pages({upper, leaf1, leaf2}));
    if (trailing_page) image.place(Bytes().u8(0xF0).data);
  }
};

TEST(PrefixSearch, ExactMatchesThenTheItemList) {
  PrefixBook b;
  BookFile book(b.image);
  struct Case {
    std::string word, out;
  } cases[] = {
      // Every equal entry shows its text; the first longer one starts the
      // item list. Entries that are proper prefixes of the key are passed.
      {"あい", shown(b.ai1) + shown(b.ai2) + item_list({"あいさつ", "いぬ", "うみ"}, b.end, true)},
      {"あ", shown(b.a) + item_list({"あい【愛】", "あい【藍】", "あいさつ", "いぬ", "うみ"}, b.end, true)},
      // The upper page's first key sorts before いぬ: the second leaf.
      {"いぬ", shown(b.inu) + item_list({"うみ"}, b.end, true)},
      {"あう", item_list({"いぬ", "うみ"}, b.end, true)},
      {"うみ", shown(b.umi)},
  };
  for (const Case& c : cases) {
    RunResult r = book.yomido({sj(c.word)});
    EXPECT_EQ(r.out, c.out) << c.word;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(PrefixSearch, ItemListStopsAfterLinesPerScreen) {
  PrefixBook b;
  BookFile book(b.image);
  RunResult r = book.yomido({"-L2", sj("あ")});
  EXPECT_EQ(r.out, shown(b.a) + item_list({"あい【愛】", "あい【藍】"}, b.h_aisatsu, false));
}

TEST(PrefixSearch, KeySortingAfterEveryEntryEndsAtTheEndOfTheBook) {
  // Every page leaves the key undecided; the walk goes on page by page and
  // ends, silently, where the book's file ends, also with errors ignored.
  PrefixBook b;
  BookFile book(b.image);
  for (std::string flags : {"-S0", "-S0x8000"}) {
    RunResult r = book.yomido({flags, sj("ん"), "-A"});
    EXPECT_EQ(r.out.substr(0, r.out.find("-N/CDFILE")), "") << flags;
  }
}

TEST(PrefixSearch, WalkPastTheIndexMeetsAPageThatIsNoIndexPage) {
  PrefixBook b(0x91, true);
  BookFile book(b.image);
  int32_t stray = b.root + 3;
  RunResult r = book.yomido({sj("ん")});
  EXPECT_EQ(r.out, sj("\nStop at F0 index, page " + std::to_string(stray) + "\n上のメッセージと共に\n") +
                       error_report(23));
  // The compact program writes the number alone.
  EXPECT_EQ(book.lite({sj("ん")}).out, "error 23\n");
  // The search mode of the next command is the one set before the error.
  RunResult after = book.yomido({sj("ん"), "-A"});
  EXPECT_NE(after.out.find(sj("-K: 前方一致検索\n")), std::string::npos);
}

TEST(PrefixSearch, ResultsGoToTheOutputFileAndMessagesToStandardOutput) {
  PrefixBook b(0x91, true);
  BookFile book(b.image);
  TempDir dir;
  std::string file = dir.file("out.txt");
  RunResult r = book.yomido({"-O" + file, sj("あい"), sj("ん")});
  EXPECT_EQ(read_file(file), shown(b.ai1) + shown(b.ai2) + item_list({"あいさつ", "いぬ", "うみ"}, b.end, true));
  EXPECT_EQ(r.out.substr(0, 6), "\nStop ");
}

TEST(PrefixSearch, AutomaticChoiceAndFallback) {
  // One item per index: which one shows tells the index searched.
  Texts t;
  Texts::Item kana = t.item("かなの索引"), main = t.item("主の索引"), latin = t.item("英字の索引");
  int32_t end = t.end();
  auto leaf = [&](const std::string& key, const Texts::Item& item) {
    IndexPage p = IndexPage::leaf();
    p.entry(key, item.pos, end);
    return pages({p});
  };
  BookImage all;
  all.add_part(0x00, t.bytes());
  all.add_part(0x90, leaf(key_bytes("かな"), kana));
  all.add_part(0x91, leaf(key_bytes("かな"), main));
  all.add_part(0x92, leaf(key_bytes("かな"), latin));
  BookImage main_only;
  main_only.add_part(0x00, t.bytes());
  main_only.add_part(0x91, leaf(key_bytes("かな"), main));
  BookFile book_all(all), book_main(main_only);
  struct Case {
    const BookFile& book;
    std::string word;
    std::string index;
  } cases[] = {
      {book_all, "かな", "0x90"},  {book_all, "カナ", "0x90"},  {book_all, "かなー", "0x90"},
      {book_all, "漢字かな", "0x91"}, {book_all, "ABC", "0x92"}, {book_all, "A+1", "0x92"},
      {book_all, "ＡＢＣ", "0x92"}, {book_all, "Aかな", "0x91"},
      {book_main, "かな", "0x91"}, {book_main, "ABC", "0x91"},
  };
  for (const Case& c : cases) {
    RunResult r = c.book.yomido({"-S0x4000", sj(c.word)});
    EXPECT_NE(r.out.find("KEY=" + c.index + "\n"), std::string::npos) << c.word;
  }
  // The kana index compares the folded key; the main index the key itself.
  // (The walk goes on into the indexes that follow in this book.)
  EXPECT_EQ(book_all.yomido({sj("カナ")}).out.substr(0, shown(kana).size()), shown(kana));
  EXPECT_EQ(book_main.yomido({sj("かな")}).out, shown(main));
  EXPECT_EQ(book_main.yomido({sj("カナ")}).out, "");
}

TEST(PrefixSearch, NoIndexNorItsFallbackIsError24) {
  Texts t;
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  image.add_part(0x90, pages({IndexPage::leaf()}));
  BookFile book(image);
  struct Case {
    std::vector<std::string> args;
    std::string mode_line;
  } cases[] = {
      {{sj("漢字")}, "-K: 前方一致検索\n"},              // 0x91, fallback 0x91
      {{"-R", sj("かな")}, "-R: 後方一致検索\n"},         // 0x70, fallback 0x71
      {{"-K0x92", "abc"}, "-K/CDKEY = 0x92\n"},          // 0x92, fallback 0x91
      {{"-X2", "abc"}, "-X2: 複合検索\n"},               // no compound definitions
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("-A");
    RunResult r = book.yomido(args);
    EXPECT_EQ(r.out.substr(0, r.out.find("-N/CDFILE")), error_report(24)) << c.args[0];
    // The search mode is what it was before the search.
    EXPECT_NE(r.out.find(sj(c.mode_line)), std::string::npos) << c.args[0];
  }
  EXPECT_EQ(book.lite({sj("漢字")}).out, "error 24\n");
}

TEST(PrefixSearch, SuffixSearchReadsReversedKeys) {
  // The suffix index holds its words reversed: さつ as つさ, あいさつ as つさいあ.
  Texts t;
  Texts::Item satsu = t.item("札の本文"), aisatsu = t.item("挨拶の本文");
  int32_t h_satsu = t.heading("さつ"), h_aisatsu = t.heading("あいさつ");
  int32_t end = t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage leaf = IndexPage::leaf();
  leaf.entry(key_bytes("つさ"), satsu.pos, h_satsu).entry(key_bytes("つさいあ"), aisatsu.pos, h_aisatsu);
  image.add_part(0x71, pages({leaf}));
  BookFile book(image);
  EXPECT_EQ(book.yomido({"-R", sj("さつ")}).out, shown(satsu) + item_list({"あいさつ"}, end, true));
  EXPECT_EQ(book.yomido({"-R", sj("いさつ")}).out, item_list({"あいさつ"}, end, true));
  EXPECT_EQ(book.yomido({"-R", sj("あいさつ")}).out, shown(aisatsu));
  // -Z2 keeps the word's last two characters.
  EXPECT_EQ(book.yomido({"-R", "-Z2", sj("あいさつ")}).out, shown(satsu) + item_list({"あいさつ"}, end, true));
  // -K with a suffix index reverses the word as well.
  EXPECT_EQ(book.yomido({"-K0x71", sj("さつ")}).out, shown(satsu) + item_list({"あいさつ"}, end, true));
}

TEST(PrefixSearch, LengthCutShortensTheKey) {
  PrefixBook b;
  BookFile book(b.image);
  RunResult r = book.yomido({"-Z2", sj("あいさつ")});
  EXPECT_EQ(r.out, shown(b.ai1) + shown(b.ai2) + item_list({"あいさつ", "いぬ", "うみ"}, b.end, true));
  RunResult env = run({yomido_path(), {"-N" + book.path(), sj("あいさつ")}, {{"CDLENGTH", "2"}}});
  EXPECT_EQ(env.out, r.out);
}

TEST(PrefixSearch, IndexIdIsRestoredAndTheReportShowsTheKeys) {
  PrefixBook b;
  BookFile book(b.image);
  RunResult r = book.yomido({"-Z1", sj("あい"), "-A"});
  std::string report = r.out.substr(r.out.find("-N/CDFILE"));
  EXPECT_NE(report.find(sj("-K: 前方一致検索\n")), std::string::npos);
  // The stored keys are index bytes: the cut JIS code of あ.
  EXPECT_NE(report.find(sj("検索文字列=") + key_bytes("あ") + "\n" + sj("正規化文字列=") + key_bytes("あ") + "\n"),
            std::string::npos);
  EXPECT_NE(report.find("-S/CDDEBUG=0x00000000\n"), std::string::npos);
}

TEST(PrefixSearch, BadCharactersAndEmptyKeys) {
  PrefixBook b;
  BookFile book(b.image);
  std::string bad = sj("検索文字列に不当な文字があります\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{sj("あ") + "\x82"}, bad + error_report(20)},
      {{"[2422"}, bad + error_report(21)},
      {{"-R", sj("あ") + "\x82"}, bad + error_report(18)},
      {{"-R", "[2422"}, bad + error_report(19)},
      {{"-S0x8000", "[2422"}, bad + "error 21.\n"},
      // Symbols dropped to nothing: no search, no output.
      {{"-S4", "+-*"}, ""},
      {{"\x01"}, ""},
      // A hex code is searched like the character it names.
      {{"[2422][2424]"}, shown(b.ai1) + shown(b.ai2) + item_list({"あいさつ", "いぬ", "うみ"}, b.end, true)},
  };
  for (const Case& c : cases) {
    RunResult r = book.yomido(c.args);
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
  EXPECT_EQ(book.lite({"[2422"}).out, "error 21\n");
}

TEST(PrefixSearch, TraceLines) {
  PrefixBook b;
  BookFile book(b.image);
  RunResult r = book.yomido({"-S0x4000", sj("いぬ")});
  // Lines of the book reader may come between; the search's own lines come
  // in this order.
  std::vector<std::string> lines = {
      "KEY=0x91\n",
      sj("flags=4000.\n str=いぬ.\n検索=いぬ.\n正規=いぬ.\n"),
      "Page " + std::to_string(b.root) + ", ID=00\n",
      sj("2 エントリ\n"),
      sj("いぬ あいさつ. 4\n"),
      sj("いぬ うみ. -4\n"),
      "Page " + std::to_string(b.root + 1 + 1) + ", ID=80\n",
      sj("いぬ いぬ. 0\n"),
      sj("犬の本文\n"),
      sj("いぬ うみ. -4\n"),
      sj("<項目一覧>\n"),
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = r.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found + line.size();
  }
}

TEST(PrefixSearch, KatakanaEntriesComparedAsHiraganaOnRequest) {
  Texts t;
  Texts::Item item = t.item("カナの本文");
  int32_t end = t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage leaf = IndexPage::leaf();
  leaf.entry(key_bytes("カナ"), item.pos, end);
  image.add_part(0x91, pages({leaf}));
  BookFile book(image);
  EXPECT_EQ(book.yomido({"-K0x91", sj("かな")}).out, item_list({}, end, true));
  EXPECT_EQ(book.yomido({"-S0x100", "-K0x91", sj("かな")}).out, shown(item));
  // The compact program compares the entries as they are.
  EXPECT_NE(book.lite({"-S0x100", "-K0x91", sj("かな")}).out, shown(item));
}

TEST(PrefixSearch, EnglishModeKeysAreUpperCaseAscii) {
  Texts t;
  Texts::Item apple = t.english_item("an apple"), apples = t.english_item("apples");
  int32_t end = t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage leaf = IndexPage::leaf();
  leaf.entry("APPLE ", apple.pos, end).entry("APPLES ", apples.pos, end);
  image.add_part(0x91, pages({leaf}));
  BookFile book(image);
  auto english_shown = [](const Texts::Item& item) {
    return item.text + "\n\n" + sj("<次項目:") + std::to_string(item.next) + ">\n\n";
  };
  // The prefix key ends with a space, as the entries do.
  EXPECT_EQ(book.yomido({"-E", "apple"}).out, english_shown(apple) + item_list({}, end, true));
  EXPECT_EQ(book.yomido({"-E", "Apples"}).out, english_shown(apples));
  // Without English mode the same word is a key of full-width letters.
  EXPECT_EQ(book.yomido({"apple"}).out, item_list({}, end, true));
}

}  // namespace
}  // namespace yomido::test

namespace yomido::test {
namespace {

TEST(PrefixSearch, HeibonshaKeysLoseATrailingLongVowelMark) {
  // The layout bit is normally found through the catalog; set by hand here.
  Texts t;
  Texts::Item car = t.item("カーの本文"), kata = t.item("カタの本文");
  int32_t end = t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage kana = IndexPage::leaf();
  kana.entry(key_bytes("か"), car.pos, end).entry(key_bytes("かた"), kata.pos, end);
  image.add_part(0x90, pages({kana}));
  BookFile book(image);
  RunResult r = book.yomido({"-S0x100000", sj("カー"), "-A"});
  EXPECT_EQ(r.out.substr(0, r.out.find("-N/CDFILE")), shown(car) + item_list({}, end, true));
  // The key itself became hiragana, without the mark.
  EXPECT_NE(r.out.find(sj("検索文字列=") + key_bytes("か") + "\n"), std::string::npos);
  // Elsewhere the mark folds to the vowel: かあ sorts after か and before かた.
  RunResult plain = book.yomido({sj("カー")});
  EXPECT_EQ(plain.out, item_list({}, end, true));
}

}  // namespace
}  // namespace yomido::test
