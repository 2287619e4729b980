// The text of tags, figures, sounds and references in plain, hidden-link
// and mark-up output; the mark-up commands; colour sequences and the
// attribute state that lives across texts.
#include "tests/render/render_test_support.h"

namespace yomido::test {
namespace {

// Written after the text and before the next-item line whenever mark-up is on, even for a text
// that has no start code and so no \begin{cdrom}.
const std::string MARKUP_END = "\n\\end{cdrom}\n";
const std::string ESC = "\x1B[";

// 12345 = page 7, offset 57.
Text reference(unsigned code) { return Text().code(code).bcd_ref(7, 57); }

// One text and what it should give in each form. The expected strings hold only the output of the
// codes themselves: check() adds the mark-up's closing line and the next-item line, so neither
// belongs in a table row.
struct TagCase {
  std::string what;
  Text text;  // the codes; the test ends the text
  std::string plain, hidden, markup;
  std::string markup_hidden = "=markup";  // both switches; "=markup" when the same as mark-up
};

class Tags : public RenderTest {
 protected:
  // Shows one text four times, with hidden links (0x8) and mark-up (0x800) each off and on. The
  // extra flags are joined to every mode and choose the layout: 0x200000 is the EB layout and
  // 0x100000 the Heibonsha one.
  void check(const TagCase& c, uint32_t extra_flags = 0) {
    // The end code goes on a copy, because a case may be checked again under another layout.
    Text t = c.text;
    t.end_text();
    // The next item begins right after the end code, so the position must be taken once that code
    // is appended. Three bare codes and the end make 8 bytes, which gives 2056.
    int32_t end = TEXT_AT + static_cast<int32_t>(t.size());
    struct Mode {
      const char* name;
      uint32_t flags;
      std::string expected;
    } modes[] = {
        {"plain", 0, c.plain},
        {"hidden", 0x8, c.hidden},
        {"mark-up", 0x800, c.markup + MARKUP_END},
        {"mark-up hidden", 0x808,
         (c.markup_hidden == "=markup" ? c.markup : c.markup_hidden) + MARKUP_END},
    };
    for (const Mode& m : modes) {
      char option[32];
      std::snprintf(option, sizeof option, "-S0x%X", m.flags | extra_flags);
      // shown() also expects nothing on standard error and a status of 0, so a tag that renders
      // correctly but reports an error still fails.
      EXPECT_EQ(shown(t, {option}), m.expected + next_item(end)) << c.what << ", " << m.name;
    }
  }
};

TEST_F(Tags, EveryTagInEveryForm) {
  // A reference is written as a byte position counted from page 1: page 7, offset 57 is 6 * 2048 +
  // 57 = 12345. Hidden links drop the operands but keep the brackets and the text between them.
  // Number forms differ from tag to tag: the 1F4D count is decimal and its codes lower-case
  // hexadecimal, while 1F4B writes its words in upper case. 1F48 writes its two words in reverse
  // order, so 1 and 2C come out as 2C,1.
  TagCase cases[] = {
      {"1F42 with a character", Text().code(0x1F42, {0x2422}).chars("い"), sj("<あい"), sj("<あい"),
       sj("<あい")},
      {"1F42 word 0x8000 is no coordinate", Text().code(0x1F42, {0x8000}), "<[8000]", "<[8000]",
       "<[8000]"},
      {"1F43 link", Text().code(0x1F43).chars("語").code(0x1F63).bcd_ref(7, 57), sj("<語|12345>"),
       sj("<語>"), sj("<1F43|語|1F63|12345>")},
      {"1F4A, 1F4E, 1F4F", Text().code(0x1F4A).code(0x1F4E).code(0x1F4F), "<<<", "<<<",
       "<1F4A|<1F4E|<1F4F|"},
      {"1F32 next figure", Text().code(0x1F32, {0x5, 0x6}), sj("<次図|X=5,Y=6"), "<",
       sj("<1F32|次図|X=5,Y=6"), "<1F32|"},
      {"1F32 before a character", Text().code(0x1F32).chars("図"), sj("<図"), sj("<図"),
       sj("<1F32|図")},
      {"1F4D code list", Text().code(0x1F4D, {2, 0x1A, 0x2B}), "<1F4D:(2) 1a,2b|", "<",
       "<1F4D:(2) 1a,2b|", "<"},
      {"1F4D empty", Text().code(0x1F4D, {0}).chars("後"), sj("<1F4D:(0)|後"), sj("<後"),
       sj("<1F4D:(0)|後"), sj("<後")},
      {"1F6D, 1F68", Text().code(0x1F6D).code(0x1F68), ">>", ">>", ">>"},
      {"every reference end",
       reference(0x1F51).append(reference(0x1F52)).append(reference(0x1F64)).append(
           reference(0x1F6F)),
       "|12345>|12345>|12345>|12345>", ">>>>", "|1F51|12345>|1F52|12345>|1F64|12345>|1F6F|12345>"},
      {"1F44 figure", Text().code(0x1F44, {0x12}).bcd8(345).bcd8(12345678), "<Figure:12,X=345,Y=12345678",
       "<", "<Figure:12,X=345,Y=12345678", "<"},
      {"1F4B figure", Text().code(0x1F4B, {1, 0x2B, 3, 4, 0xFFFF}), "<Figure:1,X=2B,Y=3,Z=4,C=FFFF|",
       "<", "<Figure:1,X=2B,Y=3,Z=4,C=FFFF|", "<"},
      {"1F4C figure", Text().code(0x1F4C, {9, 8, 7, 6, 5}), "<Figure:9,X=8,Y=7,Z=6,C=5|", "<",
       "<Figure:9,X=8,Y=7,Z=6,C=5|", "<"},
      {"1F31 figure data", Text().code(0x1F31, {0xA, 0xB, 0xC}), sj("<図データ:A X=B,Y=C"), "<",
       sj("<図データ:A X=B,Y=C"), "<"},
      {"1F45, 1F65", Text().code(0x1F45).chars("絵").code(0x1F65), sj("\\Fig{絵}"), sj("絵"),
       sj("\\Fig{絵}"), sj("絵")},
      {"1F48 sound", Text().code(0x1F48, {1, 0x2C}).bcd_ref(7, 57).chars("音").code(0x1F6D),
       sj("<Sound 2C,1|12345><音>"), sj("<音>"), sj("<Sound 2C,1|12345><音>"), sj("<音>")},
      {"1F49 is nothing outside the Heibonsha layout", Text().code(0x1F49).chars("字"), sj("字"),
       sj("字"), sj("字")},
      {"unlisted control code", Text().code(0x1F14), "[1F14]", "[1F14]", "[1F14]"},
  };
  for (const TagCase& c : cases) check(c);
}

// Outside the EB and Heibonsha layouts (so also with no catalog read) 1F4D
// is a colour graphic and 1F4A ... 1F6A a sound when their words have
// that form; a 1F4D of another form keeps its count, which stops at the
// first character or control code.
TEST_F(Tags, ColourGraphicsAndSounds) {
  // A colour graphic has six words and then a three-word BCD reference. In the second case a
  // character comes too early for that, so 0x1209 is read as a count, 4617 in decimal, and the
  // list ends after the two words present. In the third, 0x7A is no BCD number, so the count
  // reading applies again and yields eight words, since 後 ends the list before the ninth. The
  // sound's two references are its start and end: 7 * 2048 = 14336, and 431 more is 14767. After
  // such a sound 1F6A only closes the bracket; otherwise it takes a reference of its own.
  TagCase cases[] = {
      {"1F4D colour graphic", Text().code(0x1F4D, {0x1209, 1, 0, 0, 0, 0}).bcd_ref(7, 57).chars("図").code(0x1F6D),
       sj("<1F4D:1209,12345|図>"), sj("<図>"), sj("<1F4D:1209,12345|図>"), sj("<図>")},
      {"1F4D count cut at a character", Text().code(0x1F4D, {0x1209, 1, 0}).chars("後"),
       sj("<1F4D:(4617) 1,0|後"), sj("<後"), sj("<1F4D:(4617) 1,0|後"), sj("<後")},
      {"1F4D whose reference is no BCD", Text().code(0x1F4D, {9, 1, 0, 0, 0, 0, 0, 0x7A, 0}).chars("後"),
       sj("<1F4D:(9) 1,0,0,0,0,0,7a,0|後"), sj("<後"), sj("<1F4D:(9) 1,0,0,0,0,0,7a,0|後"), sj("<後")},
      {"1F4A sound up to 1F6A",
       Text().code(0x1F4A, {1, 0x12}).bcd_ref(8, 0).bcd_ref(8, 431).chars("音").code(0x1F6A).chars("後"),
       sj("<Sound 1,12|14336-14767|音>後"), sj("<音>後"), sj("<1F4A|Sound 1,12|14336-14767|音>後"),
       sj("<1F4A|音>後")},
      {"1F6A after no sound ends a reference", reference(0x1F6A), "|12345>", ">", "|1F6A|12345>"},
  };
  for (const TagCase& c : cases) check(c);
}

// The EB and Heibonsha layouts read 1F4D as a count and 1F6A with its
// reference whatever comes before.
TEST_F(Tags, CountAndReferenceReadingsInTheOtherLayouts) {
  // Here the count is taken at its word, even across a character. After the 9 come five words, the
  // three of the reference and then 〔, which is swallowed as 214c, so only 図 is left as text. In
  // the default layout the same kind of words would be a colour graphic.
  TagCase cases[] = {
      {"1F4D count of nine words", Text().code(0x1F4D, {9, 1, 0, 0, 0, 0}).bcd_ref(7, 57).chars("〔図").code(0x1F6D),
       sj("<1F4D:(9) 1,0,0,0,0,0,7,57,214c|図>"), sj("<図>"), sj("<1F4D:(9) 1,0,0,0,0,0,7,57,214c|図>"),
       sj("<図>")},
      {"1F4A, 1F6A with its reference", Text().code(0x1F4A).chars("音").append(reference(0x1F6A)),
       sj("<音|12345>"), sj("<音>"), sj("<1F4A|音|1F6A|12345>")},
  };
  for (uint32_t layout : {0x200000u, 0x100000u}) {
    for (const TagCase& c : cases) check(c, layout);
  }
}

// In the EPWING layout 1F42 takes no operand: the words after it are the
// reference's text, whatever they are.
TEST_F(Tags, EpwingReferenceTakesNoOperand) {
  // Each text puts a control code or a low word straight after 1F42. Were it taken as an operand,
  // its effect would be lost: without 1F04, for instance, ＡＢ would stay full-width in plain
  // output. The words 0x10 and 0x2A come out as unknown codes in brackets, where the other layouts
  // read them as coordinates. Mark-up leaves the characters full-width and wraps them in \small{}
  // instead.
  TagCase cases[] = {
      {"narrow text", Text().code(0x1F42).code(0x1F04).chars("ＡＢ").code(0x1F05).append(reference(0x1F62)),
       "<AB|12345>", "<AB>", sj("<\\small{ＡＢ}|1F62|12345>")},
      {"emphasis", Text().code(0x1F42).code(0x1F12).chars("語").code(0x1F13).append(reference(0x1F62)),
       sj("<語|12345>"), sj("<語>"), sj("<\\bf{語}|1F62|12345>")},
      {"a font", Text().code(0x1F42).code(0x1FE0, {1}).chars("字").code(0x1FE1).append(reference(0x1F62)),
       sj("<字|12345>"), sj("<字>"), sj("<\\attr{(1)字}|1F62|12345>")},
      {"no-wrap", Text().code(0x1F42).code(0x1F10).chars("語").code(0x1F11).append(reference(0x1F62)),
       sj("<語|12345>"), sj("<語>"), sj("<\\it{語}|1F62|12345>")},
      {"a subscript", Text().code(0x1F42).code(0x1F06).chars("２").code(0x1F07).append(reference(0x1F62)),
       sj("<２|12345>"), sj("<２>"), sj("<\\subscript{２}|1F62|12345>")},
      {"a word that is no code", Text().code(0x1F42, {0x10, 0x2A}).chars("注").append(reference(0x1F62)),
       sj("<[0010][002A]注|12345>"), sj("<[0010][002A]注>"), sj("<[0010][002A]注|1F62|12345>")},
  };
  for (const TagCase& c : cases) check(c);
}

// The EB and Heibonsha layouts read a 1F42 before a word below the
// characters as a commentary with its coordinates.
TEST_F(Tags, CommentaryInTheOtherLayouts) {
  // The same codes as the last EPWING case, now read as X and Y. Hidden links drop the label and
  // both coordinates, but with mark-up on as well the closing 1F62 keeps its code and position.
  TagCase commentary{"1F42 commentary", Text().code(0x1F42, {0x10, 0x2A}).chars("注").append(reference(0x1F62)),
                     sj("<解説|X=10,Y=2A注|12345>"), sj("<注>"), sj("<解説|X=10,Y=2A注|1F62|12345>"),
                     sj("<注|1F62|12345>")};
  for (uint32_t layout : {0x200000u, 0x100000u}) check(commentary, layout);
}

TEST_F(Tags, HeibonshaForms) {
  // The 1F49 operands are a character and two numbers, and the numbers are written second first:
  // 16 and 24 give 24x16. 1F44 takes three BCD numbers here, against two in the default layout, so
  // the wrong layout would leave the third in the text.
  TagCase cases[] = {
      {"1F44 with a third number", Text().code(0x1F44, {0x3}).bcd8(1).bcd8(2).bcd8(3),
       "<Figure:3,X=1,Y=2,Z=3|", "<", "<Figure:3,X=1,Y=2,Z=3|", "<"},
      {"1F49 inline figure", Text().code(0x1F49, {0x2422, 16, 24}), sj("<あ,24x16|"), sj("<あ"),
       sj("<あ,24x16|"), sj("<あ")},
      {"1F45 with its character", Text().code(0x1F45, {0x2422}).code(0x1F65), sj("\\Fig{あ}"), sj("あ"),
       sj("\\Fig{あ}"), sj("あ")},
      // 1FE0 has no operand here without mark-up.
      {"1FE0", Text().code(0x1FE0).word(0x0005).code(0x1FE1), "[0005]", "[0005]", "\\attr{(5)}"},
  };
  for (const TagCase& c : cases) check(c, 0x100000);
}

TEST_F(Tags, MarkupCommands) {
  // Whether 1FE0 and 1FE2 have an operand depends on the next word: a character is left as text,
  // while a small word or one with the top bit set is consumed. 1FE2 writes its operand as a
  // signed decimal, so 0xFFFF is -1 and 0x2000 is 8192; 1FE4 writes hexadecimal. A group the text
  // leaves open gets no closing brace at its end. In plain output narrow あ becomes the half-width
  // katakana 0xB1, but mark-up keeps the original character.
  TagCase cases[] = {
      {"text start", Text().begin().chars("本"), sj("本"), sj("本"), sj("\\begin{cdrom}\n本")},
      {"attributes", Text().code(0x1F04).chars("あ").code(0x1F05).code(0x1F06).code(0x1F07)
                         .code(0x1F0E).code(0x1F0F).code(0x1F10).code(0x1F11).code(0x1F12).code(0x1F13),
       "\xB1", "\xB1", sj("\\small{あ}\\subscript{}\\superscript{}\\it{}\\bf{}")},
      {"margin", Text().margin(3).chars("字"), sj("  字"), sj("  字"), sj("  \\leftmargin{3}字")},
      {"item start", Text().code(0x1F41, {0x1A0}).chars("字").code(0x1F61), sj("字"), sj("字"),
       sj("\\setfont[1A0]{字}")},
      {"1FE0 operand", Text().code(0x1FE0, {0x0003}).code(0x1FE1), "", "", "\\attr{(3)}"},
      {"1FE0 before a character", Text().code(0x1FE0).chars("字").code(0x1FE3), sj("字"), sj("字"),
       sj("\\attr{字}")},
      {"1FE0 negative word is an operand", Text().code(0x1FE0, {0x8001}).code(0x1FE5), "", "",
       "\\attr{(8001)}"},
      {"1FE2 operand", Text().code(0x1FE2, {5}).code(0x1FE1), "", "", "\\font(5){}"},
      {"1FE2 negative operand", Text().code(0x1FE2, {0xFFFF}), "", "", "\\font(-1){"},
      {"1FE2 before a character", Text().code(0x1FE2).chars("あ"), sj("あ"), sj("あ"), sj("\\font{あ")},
      {"1FE2 before 0x2000", Text().code(0x1FE2, {0x2000}), "", "", "\\font(8192){"},
      {"1FE4", Text().code(0x1FE4, {0x1AB}), "", "", "\\font[1ab]{"},
      {"1F55, 1F57, 1F58", Text().code(0x1F55).code(0x1F57).code(0x1F58), "", "", "{1F55}{1F57}{1F58}"},
      {"line end", Text().chars("一").line().chars("二"), sj("一\n二"), sj("一\n二"), sj("一\\\\\n二")},
  };
  for (const TagCase& c : cases) check(c);
}

// English mode in the EB layout: an arrow stands for the commentary.
TEST_F(Tags, EnglishCommentaryIsAnArrow) {
  Text t;
  t.ascii("see ").code(0x1F42, {0x10}).ascii("x").end_text();
  // The operand 0x10 is consumed without being written; the arrow takes the place of both the
  // label and the coordinates.
  EXPECT_EQ(shown(t, {"-S0x200000", "-E"}), sj("see <→x") + next_item(TEXT_AT + static_cast<int32_t>(t.size())));
}

TEST_F(Tags, ColourSequences) {
  // A sequence is written just before the next piece of text, not when a code is read, so four
  // codes in a row give a single sequence. Its parameters go in ascending order whatever the order
  // of the codes: 1F12 comes second but its 7 is third. The first piece gets a sequence even with
  // no attribute set. If attributes are still on at the end of the item, they are switched off
  // before the next-item line.
  struct Case {
    std::string what;
    Text text;
    std::string expected;
  } cases[] = {
      {"the first piece of the run gets ESC [ m", Text().chars("あい"), ESC + "m" + sj("あい")},
      {"bold, then off at the item end", Text().code(0x1F12).chars("太").code(0x1F13).chars("細"),
       ESC + "7m" + sj("太") + ESC + "m" + sj("細")},
      {"parameters in order", Text().code(0x1F10).code(0x1F12).code(0x1F06).code(0x1F0E).chars("字"),
       ESC + "2;4;7;33m" + sj("字") + ESC + "m"},
      {"small has no parameter", Text().code(0x1F04).chars("カ").code(0x1F05), ESC + "m\xB6"},
      {"margin blanks carry no attribute", Text().code(0x1F12).margin(3).chars("字").code(0x1F13),
       ESC + "m  " + ESC + "7m" + sj("字") + ESC + "m"},
  };
  for (const Case& c : cases) {
    Text t = c.text;
    t.end_text();
    EXPECT_EQ(shown(t, {"-S0x400"}), c.expected + next_item(TEXT_AT + static_cast<int32_t>(t.size())))
        << c.what;
  }
}

TEST_F(Tags, AttributesOutliveTheirText) {
  Text t;
  // Neither 1F04 nor 1F12 is closed, so both are still in force when the text ends. The second
  // text holds only the character and its end code; whatever narrowing or colour it shows comes
  // from the first.
  t.code(0x1F04).code(0x1F12).chars("ガ").end_text();
  int32_t second = TEXT_AT + static_cast<int32_t>(t.size());
  t.chars("ガ").end_text();
  // Both positions must be shown in one run, since the attributes live only as long as the program
  // does.
  std::vector<std::string> commands = {"2048", std::to_string(second)};
  RunResult plain = show(t, {}, yomido_path(), commands);
  EXPECT_EQ(plain.out, "\xB6\xDE" + next_item(second) + "\xB6\xDE" + next_item(second + 4))
      << "narrow text stays narrow";
  RunResult colour = show(t, {"-S0x400"}, yomido_path(), commands);
  // The colour goes off for the next-item line and comes back with the second text, so switching
  // it off on the screen does not clear the stored attributes.
  EXPECT_EQ(colour.out, ESC + "7m\xB6\xDE" + ESC + "m" + next_item(second) + ESC + "7m\xB6\xDE" + ESC +
                            "m" + next_item(second + 4));
  RunResult lite = show(t, {"-S0x400"}, lite_path(), commands);
  EXPECT_EQ(lite.out, plain.out) << "no colour in the compact program";
}

TEST_F(Tags, CompactProgramHasNoMarkup) {
  Text t;
  t.begin().code(0x1F12).chars("字").code(0x1F42, {1, 2}).end_text();
  // The flags ask for the EB layout, mark-up and hidden links together. The compact program
  // ignores the mark-up, so there is no \begin, \bf or \end, but it still follows the other two: 1
  // and 2 are consumed as the coordinates of 1F42, and only the opening bracket is written.
  RunResult lite = show(t, {"-S0x200808"}, lite_path());
  EXPECT_EQ(lite.out, sj("字<") + next_item(TEXT_AT + static_cast<int32_t>(t.size())));
}

}  // namespace
}  // namespace yomido::test
