// Showing text: where a rendering starts and ends, line ends and counts,
// the line width, margins, the item-break switches, the end of data, and the
// commands that show text.
#include "tests/render/render_test_support.h"

namespace yomido::test {
namespace {

// Each test builds a stream of characters and control codes with Text, renders it through the
// program and compares the whole output or its telling part. Expected positions are TEXT_AT plus
// the size of the Text at the moment the size is taken, so a test reads t.size() between two
// appends to catch the start of the next item. Characters and control codes take two bytes each,
// and a code's operands two more each, while ascii adds single bytes. The shown helper gives the
// output of a plain run, show the full result and a choice of program, and tests of the menu build
// a BookImage and call run themselves.
std::string sjis_of(const std::string& utf8) { return sj(utf8); }

TEST_F(RenderTest, TextUpToTheEndOfTheText) {
  Text t;
  t.chars("見出し").line().chars("本文です。").end_text();
  // Taken before the second item is added: the position just behind the end code, where the
  // rendering must stop.
  int32_t after = TEXT_AT + static_cast<int32_t>(t.size());
  t.chars("次の項目").end_text();
  EXPECT_EQ(shown(t), sj("見出し\n本文です。") + next_item(after));
}

TEST_F(RenderTest, PositionZeroWritesNothing) {
  Text t;
  t.chars("あ").end_text();
  // 0x800 is 2048 in hexadecimal, where the text starts; its character and end code take 4 bytes,
  // which gives 2052.
  RunResult r = show(t, {}, yomido_path(), {"0", "0x800"});
  EXPECT_EQ(r.out, sj("あ") + next_item(2052));
}

TEST_F(RenderTest, NextItemPositionShowsTheNextItem) {
  Text t;
  t.chars("一").end_text();
  int32_t second = TEXT_AT + static_cast<int32_t>(t.size());
  t.chars("二").end_text();
  // The first text is asked for again at the end, so a rendering must not depend on the one before
  // it.
  RunResult r = show(t, {}, yomido_path(), {"2048", std::to_string(second), "2048"});
  EXPECT_EQ(r.out, sj("一") + next_item(second) + sj("二") + next_item(second + 4) + sj("一") +
                       next_item(second));
}

TEST_F(RenderTest, WholeItemStopsAfterThe513thLineEnd) {
  Text t;
  for (int i = 0; i < 600; ++i) t.chars("行").line();
  std::string expected;
  for (int i = 0; i < 513; ++i) expected += sj("行") + "\n";
  // A line is one character and one line code, 4 bytes, so the stop comes at 2048 + 2052 = 4100
  // with 87 lines unread.
  EXPECT_EQ(shown(t), expected + next_item(TEXT_AT + 513 * 4));
}

// Each gaiji stands for a replacement text of known length, and that text is one piece that is not
// broken. At width 20 a piece goes to a new line when the column plus its length is 20 or more: 15
// + 4 stays, 15 + 5 wraps, and 20 wraps even at column 0. The margin is not in that sum: 19 fits,
// and the line then comes to 21 with its two spaces.
TEST_F(RenderTest, WidthWrapsBeforeAPieceThatReachesTheWidth) {
  TempDir tables;
  std::string gaiji = tables.write("g.dmp", dmp_table({{0xA121, std::string(15, 'a')},
                                                       {0xA122, "bbbb"},
                                                       {0xA123, "ccccc"},
                                                       {0xA124, std::string(20, 'd')},
                                                       {0xA125, std::string(19, 'e')}}));
  std::string a15(15, 'a');
  struct Case {
    std::string what;
    Text text;
    std::string expected;
  } cases[] = {
      {"15 + 4 stays on the line", Text().word(0xA121).word(0xA122).end_text(), a15 + "bbbb"},
      {"15 + 5 wraps", Text().word(0xA121).word(0xA123).end_text(), a15 + "\nccccc"},
      {"a piece of the width gets an empty line first", Text().word(0xA124).word(0xA122).end_text(),
       "\n" + std::string(20, 'd') + "\nbbbb"},
      {"the margin comes after the width test",
       Text().margin(3).word(0xA125).word(0xA122).end_text(),
       "  " + std::string(19, 'e') + "\n  bbbb"},
      {"a line end resets the column", Text().word(0xA121).line().word(0xA123).end_text(),
       a15 + "\nccccc"},
  };
  for (const Case& c : cases) {
    // The size of the stream, not of the output, sets the position: line ends put in by the width
    // take no bytes in the book.
    int32_t end = TEXT_AT + static_cast<int32_t>(c.text.size());
    EXPECT_EQ(shown(c.text, {"-G" + gaiji, "-W20"}), c.expected + next_item(end)) << c.what;
  }
  // Without a width nothing wraps.
  Text t = Text().word(0xA124).word(0xA124).end_text();
  EXPECT_EQ(shown(t, {"-G" + gaiji}), std::string(40, 'd') + next_item(TEXT_AT + 6));
}

TEST_F(RenderTest, ReturnToTheLeftEdgeStartsTheNextItem) {
  Text t;
  t.margin(3).chars("字下げ").line();
  // The position of the margin code itself, so that the next rendering starts with its margin. A
  // margin of 3 shows as two spaces, a margin of 1 as none.
  int32_t back = TEXT_AT + static_cast<int32_t>(t.size());
  t.margin(1).chars("次").end_text();
  int32_t end = TEXT_AT + static_cast<int32_t>(t.size());
  std::string first = sj("  字下げ\n");
  EXPECT_EQ(shown(t), first + next_item(back));
  EXPECT_EQ(shown(t, {"-S1"}), first + sj("次") + next_item(end)) << "no item break";
  // A copy, because t without the added codes is used again for the menu below.
  Text no_stop = t;
  no_stop.line();
  int32_t item_start = TEXT_AT + static_cast<int32_t>(no_stop.size());
  no_stop.code(0x1F41, {1});
  // 0x1000 passes the end of the text and 0x20 stops at the item start, so the two together end at
  // the 1F41 code.
  EXPECT_EQ(shown(no_stop, {"-S0x1020"}), first + sj("次\n") + next_item(item_start))
      << "no stop: the margin rule and the end of the text are passed";

  // The same return to margin 1 does not end the item when the line begins with a dash; compare
  // the text above, which stopped at back.
  Text dash;
  dash.margin(3).chars("字下げ").line().margin(1).chars("―線").end_text();
  EXPECT_EQ(shown(dash), first + sj("―線") + next_item(TEXT_AT + static_cast<int32_t>(dash.size())));

  // Thesaurus mode takes a number as a keyword: the menu shows the text.
  BookImage image;
  // The part lies at the same position as in the runs before, so end still holds for the menu.
  image.add_part(0x01, t.bytes());
  std::string path = dir.write("menu", image.bytes());
  RunResult r = run({yomido_path(), {"-N" + path, "-I", "-M"}});
  EXPECT_EQ(r.out, first + sj("次") + next_item(end));

  Text left_edge;
  left_edge.margin(1).chars("左").line().margin(3).chars("右").end_text();
  EXPECT_EQ(shown(left_edge), sj("左\n  右") + next_item(TEXT_AT + static_cast<int32_t>(left_edge.size())))
      << "a margin of 1 without an indent before starts nothing";
}

TEST_F(RenderTest, MarginBreakAtOrLeftOfTheFirstMargin) {
  Text t;
  t.margin(3).chars("一").line().margin(5).chars("二").line();
  int32_t back = TEXT_AT + static_cast<int32_t>(t.size());
  t.margin(3).chars("三").end_text();
  // 0x10 measures against the first margin, here 3: the deeper margin of 5 goes on and the return
  // to 3 stops. Without the switch 3 is no return to the left edge, so the text runs to its end.
  EXPECT_EQ(shown(t, {"-S0x10"}), sj("  一\n    二\n") + next_item(back));
  EXPECT_EQ(shown(t), sj("  一\n    二\n  三") + next_item(TEXT_AT + static_cast<int32_t>(t.size())));
}

TEST_F(RenderTest, ItemStartCodes) {
  Text t;
  t.code(0x1F41, {0x01A0}).chars("一").line().chars("二");
  // The position of the second item start code. The first code opens the text and must not end it
  // at once.
  int32_t second = TEXT_AT + static_cast<int32_t>(t.size());
  t.code(0x1F41, {0x01A0}).chars("三").end_text();
  int32_t end = TEXT_AT + static_cast<int32_t>(t.size());
  std::string two_lines = sj("一\n二");
  EXPECT_EQ(shown(t), two_lines + sj("三") + next_item(end));
  EXPECT_EQ(shown(t, {"-S0x20"}), two_lines + next_item(second)) << "not on the first line";

  BookImage image;
  image.add_part(0x01, t.bytes());
  std::string path = dir.write("menu", image.bytes());
  RunResult thesaurus = run({yomido_path(), {"-N" + path, "-I", "-M"}});
  // With -I the code stops the text even without 0x20.
  EXPECT_EQ(thesaurus.out, two_lines + next_item(second));
  RunResult other_index = run({yomido_path(), {"-N" + path, "-I", "-K5", "-S0x80000", "-M"}});
  // With -K5 and 0x80000 beside -I, the same code is passed and the text runs to its end.
  EXPECT_EQ(other_index.out, two_lines + sj("三") + next_item(end)) << "only with index 0xA0";
}

TEST_F(RenderTest, EmptyLineEndsTheItemWithNoItemBreak) {
  Text t;
  t.chars("一").line().chars("二").line();
  // The 2 is the line code added next: the empty line is read, so the next item starts behind it,
  // but its line end is not written.
  int32_t after = TEXT_AT + static_cast<int32_t>(t.size()) + 2;
  t.line().chars("三").end_text();
  EXPECT_EQ(shown(t, {"-S1"}), sj("一\n二\n") + next_item(after));
  EXPECT_EQ(shown(t), sj("一\n二\n\n三") + next_item(TEXT_AT + static_cast<int32_t>(t.size())));
}

TEST_F(RenderTest, EndOfData) {
  Text t;
  t.chars("一").end_of_data().chars("二").line().line();
  std::string end = "<<End of data>>\n";
  // The next item is given as the position of the end code itself, 2 bytes in, not the one behind
  // it.
  EXPECT_EQ(shown(t), sj("一") + end + next_item(TEXT_AT + 2));
  // 0x1000 passes the end code and 0x1 then stops at the empty line: five units of two bytes make
  // 10.
  EXPECT_EQ(shown(t, {"-S0x1001"}), sj("一") + end + sj("二\n") + next_item(TEXT_AT + 10))
      << "no stop goes on past the end of data";
  RunResult lite = show(t, {}, lite_path());
  // The compact program writes no end mark, and below it stops at this code even with 0x1000.
  EXPECT_EQ(lite.out, sj("一") + next_item(TEXT_AT + 2));
  RunResult lite_no_stop = show(t, {"-S0x1001"}, lite_path());
  EXPECT_EQ(lite_no_stop.out, sj("一") + next_item(TEXT_AT + 2));
}

TEST_F(RenderTest, NoStopEndsAtTheEndOfTheBook) {
  // A text that fills its page to the end of the book.
  Text t;
  // 1023 characters and the end code fill 2048 bytes exactly, so the next read is at 4096, past
  // the book's last byte.
  for (int i = 0; i < 1023; ++i) t.chars("あ");
  t.end_of_data();
  std::string text;
  for (int i = 0; i < 1023; ++i) text += sj("あ");
  std::string failed = sj("データ読み込みに失敗しました(BYTE:pos=4096)\n") + "error 9.\n";
  std::string end = "<<End of data>>\n";
  // 0x9000 is 0x1000 with 0x8000, which ignores errors: the failure is reported twice, then the
  // text ends as at an end of data.
  RunResult ignored = show(t, {"-S0x9000"});
  EXPECT_EQ(ignored.out, text + end + failed + failed + end + next_item(4096));

  RunResult stopped = show(t, {"-S0x1000"});
  // Only the start is compared; what matters after it is that no next item line follows.
  EXPECT_EQ(stopped.out.substr(0, text.size() + end.size() + failed.size()), text + end + failed);
  EXPECT_EQ(stopped.out.find(sj("<次項目")), std::string::npos) << "error 9 ends the command";
}

TEST_F(RenderTest, MenuRightsNoticeAndPage) {
  BookImage image;
  image.add_part(0x01, Text().chars("メニュー").end_text().bytes());
  image.add_part(0x02, Text().chars("著作権").end_text().bytes());
  // add_part gives the page number that -P takes.
  int32_t page = image.add_part(0x00, Text().chars("本文").end_text().bytes());
  std::string path = dir.write("three", image.bytes());
  RunResult r = run({yomido_path(), {"-N" + path, "-M", "-U", "-P" + std::to_string(page)}});
  // The parts lie a page apart, at 2048, 4096 and 6144, and the outputs come in the order of the
  // options. Four characters and an end code give the 10, three give the 8, two the 6.
  EXPECT_EQ(r.out, sj("メニュー") + next_item(2048 + 10) + sj("著作権") + next_item(4096 + 8) +
                       sj("本文") + next_item(6144 + 6));

  BookImage no_menu;
  no_menu.add_part(0x00, Text().chars("本文").end_text().bytes());
  RunResult missing = run({yomido_path(), {"-N" + dir.write("none", no_menu.bytes()), "-M"}});
  // Cut before the error line, so the test holds to the message alone: a book with no menu ends up
  // asking for page 0.
  EXPECT_EQ(missing.out.substr(0, missing.out.find("error")), sj("ページ番号が不正です(0)\n"));
}

TEST_F(RenderTest, EnglishWordsTravelWithTheCharacterBehindThem) {
  Text t;
  t.ascii("can't").line().ascii("hello world!").end_text();
  int32_t end = TEXT_AT + static_cast<int32_t>(t.size());
  EXPECT_EQ(shown(t, {"-E"}), "can't\nhello world!" + next_item(end));
  // The pieces show where the width wraps: "can'" and "t"; "hello " and
  // "world!", the first of them, as wide as the line, after an empty line.
  EXPECT_EQ(shown(t, {"-E", "-W5"}), "can'\nt\n\nhello \nworld!" + next_item(end));
  // "hello " and "world!" make 12, below 13, so both stay on one line. At width 5 "can'" leaves
  // the column at 4, and "t" reaches 5 and wraps.
  EXPECT_EQ(shown(t, {"-E", "-W13"}), "can't\nhello world!" + next_item(end));
}

TEST_F(RenderTest, EnglishModeCodesAndBytes) {
  TempDir tables;
  std::string gaiji = tables.write("g.dmp", dmp_table({{0x0081, "(81)"}, {0x0F41, "(F41)"}}));
  Text t;
  // Margin operands count from 0 in English mode.
  t.margin(0).ascii("a\x0F\x41\x0F\x42\x80\x81\x7F").line().margin(2).ascii("b").end_text();
  int32_t end = TEXT_AT + static_cast<int32_t>(t.size());
  // 0F and the byte behind it make one code, shown as F41 without its leading zero, while 80, 81
  // and 7F stand alone.
  EXPECT_EQ(shown(t, {"-E"}), "a[F41][F42][80][81][7F]\n  b" + next_item(end));
  // The table is asked for both sizes of code, 0x0F41 and 0x0081; a code it lacks keeps its number
  // in brackets.
  EXPECT_EQ(shown(t, {"-E", "-G" + gaiji}), "a(F41)[F42][80](81)[7F]\n  b" + next_item(end));
}

TEST_F(RenderTest, LongEnglishWordIsCutAndReadToItsEnd) {
  Text t;
  t.ascii(std::string(600, 'x') + "!y").end_text();
  int32_t end = TEXT_AT + static_cast<int32_t>(t.size());
  // The "!" belongs to the word's piece and is lost with the 89 letters past the limit; "y" starts
  // a new piece, which shows that reading went on at the right byte.
  EXPECT_EQ(shown(t, {"-E"}), std::string(511, 'x') + "y" + next_item(end));
}

TEST_F(RenderTest, LongPiecesAreCutAndTheStreamReadInFull) {
  TempDir tables;
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += sjis_of("字");
  // The single "x" makes 255 two-byte characters end on byte 511 exactly, and the other 45 are
  // dropped.
  std::string gaiji = tables.write("g.dmp", dmp_table({{0xA121, "x" + long_text}}));
  Text t;
  t.word(0xA121).code(0x1F4D, {400});
  for (int i = 0; i < 400; ++i) t.word(0xABC);
  t.chars("後").end_text();
  int32_t end = TEXT_AT + static_cast<int32_t>(t.size());
  // Each piece holds 511 bytes; the cut never splits a double-byte character.
  std::string list = "<1F4D:(400) ";
  while (list.size() + 4 <= 511) list += "abc,";
  list += "abc";
  // The opening takes 12 bytes and 124 words bring it to 508; "abc" fills it to 511, and the
  // closing bar takes the place of the last byte. The words past the limit are still read, or they
  // would show before the last character.
  list.back() = '|';
  EXPECT_EQ(shown(t, {"-G" + gaiji}), "x" + long_text.substr(0, 510) + list + sj("後") + next_item(end));
}

}  // namespace
}  // namespace yomido::test

namespace yomido::test {
namespace {

// Any stream ends: noise rendered in every mode, with errors stopping the
// command or ignored, writes its output and the program ends normally.
TEST_F(RenderTest, NoiseEndsInEveryMode) {
  // A fixed seed gives the same noise on every run, so a failure can be repeated. The product
  // wraps at 32 bits by the rules of unsigned numbers.
  uint32_t seed = 12345;
  Text noise;
  for (int i = 0; i < 6000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The upper half is used, as the low bits of such a generator repeat after a short cycle.
    unsigned w = seed >> 16;
    // Plenty of control codes among the noise.
    noise.word(i % 3 ? (0x1F00 | (w & 0xFF)) : w);
  }
  // Bits tried alone and together: 0x9001, for one, is 0x8000, 0x1000 and 0x1. With and without -E
  // this makes 16 runs.
  const char* modes[] = {"-S0",      "-S0x1000", "-S0x9000", "-S0x9001", "-S0x9C08",
                         "-S0x9C31", "-S0x109C00", "-S0x8000"};
  for (const char* mode : modes) {
    for (bool english : {false, true}) {
      std::vector<std::string> options = {mode, "-W30"};
      if (english) options.push_back("-E");
      RunResult r = show(noise, options);
      // 0, or 1 when an error ended the command: not a signal.
      EXPECT_LE(r.status, 1) << mode << (english ? " English" : "");
      // A run that ended at once without a word would pass the status check, so some output is
      // asked for too.
      EXPECT_NE(r.out, "") << mode;
    }
  }
}

}  // namespace
}  // namespace yomido::test
