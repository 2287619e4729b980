// show_text called as the searches call it: line counts, the conditional
// one-line stop, and the list of positions shown during one command.
#include <gtest/gtest.h>

#include "reader/book/disc.h"
#include "reader/book/index_directory.h"
#include "reader/render/show_text.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"
#include "tests/render/render_test_support.h"

namespace yomido::test {
namespace {

// Runs the renderer inside the test process. open() must come before show(), and both work on the
// same r, so flags, text attributes and the list of shown positions carry over from one show() to
// the next until a test resets them.
class ShowText : public ::testing::Test {
 protected:
  TempDir dir;
  ConsoleReader r;

  void open(const Text& text) {
    BookImage image;
    image.add_part(0x00, text.bytes());
    r.settings.book_file = dir.write("book", image.bytes());
    find_index(r, -1);
  }

  // What show_text(lines) writes from the position.
  std::string show(int32_t position, int lines = 0) {
    // show_text takes no position of its own, so the seek decides where it starts.
    cdseek(r, position, 0);
    testing::internal::CaptureStdout();
    show_text(r, lines);
    // Text still buffered in r.io.out would be missing from the captured string.
    r.io.out.flush();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(ShowText, PositiveCountShowsThatManyLines) {
  Text t;
  for (int i = 0; i < 30; ++i) t.chars("行").line();
  open(t);
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += sj("行") + "\n";
  // Each line is one character and one line code, 4 bytes, so twenty lines from 2048 end at 2128.
  // The count stops inside the item, yet the next-item line is still written.
  EXPECT_EQ(show(TEXT_AT, 20), twenty + next_item(TEXT_AT + 20 * 4));
  EXPECT_EQ(show(TEXT_AT + 8, 1), sj("行") + "\n" + next_item(TEXT_AT + 12));
}

TEST_F(ShowText, ConditionalLayoutStopsAtTheFirstLineEnd) {
  Text t;
  t.code(0x1F12).chars("見出し").line().chars("本文").code(0x1F13).end_text();
  for (int i = 0; i < 600; ++i) t.chars("行").line();
  t.end_text();
  open(t);
  set_flag(r, DF_CONDITIONAL, true);
  EXPECT_EQ(show(TEXT_AT, 1), sj("見出し"));
  // The stop comes before 1F13 is read, so the attribute set by 1F12 is still on and has to be
  // cleared by hand.
  r.render.text_attributes = 0;

  set_flag(r, DF_COLOR, true);
  // The same position is shown again below; left in the list, it would write nothing.
  r.render.shown.clear();
  EXPECT_EQ(show(TEXT_AT, 1), "\x1B[7m" + sj("見出し") + "\x1B[m") << "colour off at the stop";
  r.render.text_attributes = 0;
  set_flag(r, DF_COLOR, false);

  // A whole item has no line limit in the conditional layout.
  int32_t item = TEXT_AT + 18;
  std::string lines;
  for (int i = 0; i < 600; ++i) lines += sj("行") + "\n";
  // The first item takes 18 bytes, so this one starts at 2066; 600 lines of 4 bytes and the 2-byte
  // end lead to 4468.
  EXPECT_EQ(show(item, 0), lines + next_item(item + 600 * 4 + 2));
}

TEST_F(ShowText, PositionsAlreadyShownInTheCommandAreSkipped) {
  Text t;
  for (int i = 0; i < 600; ++i) t.chars("字").end_text();
  open(t);
  auto item = [](int i) { return TEXT_AT + 4 * i; };
  std::string once = sj("字") + next_item(item(1));
  EXPECT_EQ(show(item(0)), once);
  EXPECT_EQ(show(item(0)), "");
  clear_shown_positions(r);
  EXPECT_EQ(show(item(0)), once) << "a new command shows it again";

  // Position 0 was remembered again after the clearing, so these 511 fill the list exactly.
  for (int i = 1; i < 512; ++i) ASSERT_NE(show(item(i)), "") << i;
  // The list holds 512 positions: the 513th is not remembered.
  std::string last = sj("字") + next_item(item(513));
  EXPECT_EQ(show(item(512)), last);
  EXPECT_EQ(show(item(512)), last);
  EXPECT_EQ(show(item(511)), "");
}

TEST_F(ShowText, NarrowTextInItsHalfWidthForms) {
  Text t;
  t.chars("語").code(0x1F04).chars("ガパア、ー漢Ａ").code(0x1F05).chars("ア").end_text();
  open(t);
  // The seven characters between 1F04 and 1F05 include one with no narrow form, 漢, which stays as
  // it is. A voiced kana such as ガ becomes two half-width codes.
  int32_t end = TEXT_AT + 2 + 2 + 7 * 2 + 2 + 2 + 2;  // past the text's end
  EXPECT_EQ(show(TEXT_AT), sj("語ｶﾞﾊﾟｱ､ｰ漢Aア") + next_item(end));
  set_flag(r, DF_NO_HALFWIDTH_KANA, true);
  r.render.shown.clear();
  EXPECT_EQ(show(TEXT_AT), sj("語ガパア、ー漢Aア") + next_item(end)) << "kana and punctuation stay full-width";
}

}  // namespace
}  // namespace yomido::test
