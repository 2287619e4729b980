// Character codes to text: the Shift-JIS conversion, the full-width forms of
// single bytes, the half-width forms of narrow text, and table lookups.
#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <sstream>

#include "reader/gaiji/gaiji_table.h"
#include "reader/gaiji/gaiji_text.h"
#include "reader/gaiji/jis.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"
#include "tests/support/book_writer.h"
#include "tests/support/run.h"
#include "tests/support/text_writer.h"

namespace yomido::test {
namespace {

// Takes the bytes as given, without checking order or an end record, so the tests can load
// unsorted or damaged tables. It returns a unique_ptr because the reader's table slots take
// ownership of what is assigned to them.
std::unique_ptr<GaijiTable> table_of(const std::string& bytes) {
  auto t = std::make_unique<GaijiTable>();
  t->bytes.assign(bytes.begin(), bytes.end());
  return t;
}

// Each call starts with an empty string, so the result is what one code produced under the
// settings and attributes that r has at that moment.
std::string text_of(const Reader& r, uint16_t code) {
  std::string out;
  gaiji_text(r, code, out);
  return out;
}

TEST(JisToSjis, AgreesWithTheSystemConverterOnEveryDefinedCharacter) {
  // A JIS code turns into EUC-JP by setting the high bit of both bytes, 0x2121 becoming A1 A1, so
  // iconv can serve as an independent reference for the conversion.
  iconv_t cd = iconv_open("SHIFT_JIS", "EUC-JP");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int compared = 0;
  for (unsigned h = 0x21; h <= 0x7E; ++h) {
    for (unsigned l = 0x21; l <= 0x7E; ++l) {
      char in[2] = {static_cast<char>(h | 0x80), static_cast<char>(l | 0x80)};
      char out[4];
      char* src = in;
      char* dst = out;
      size_t src_left = 2, dst_left = sizeof out;
      // Null buffers put the descriptor back in its initial state, so a pair that failed to
      // convert leaves nothing behind for the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // The grid has unassigned cells, for which iconv gives no answer to compare with; they are
      // passed over and not counted.
      if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) continue;
      ASSERT_EQ(dst - out, 2);
      auto expected = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                            static_cast<unsigned char>(out[1]));
      // An ASSERT, so that a wrong formula stops at its first bad code and does not print
      // thousands of failures.
      ASSERT_EQ(jis_to_sjis(static_cast<uint16_t>(h << 8 | l)), expected) << std::hex << h << l;
      ++compared;
    }
  }
  iconv_close(cd);
  // Guards against passing on nothing: if iconv refused nearly all of the 94 x 94 = 8836 pairs,
  // the loop would compare little and still succeed.
  EXPECT_GT(compared, 6000);
}

TEST(JisToSjis, EdgesOfTheRange) {
  struct Case {
    uint16_t code, sjis;
  } cases[] = {
      {0x0000, 0x2020},  // two blanks
      {0x2120, 0x3F3F}, {0x0001, 0x3F3F}, {0x7E7F, 0x3F3F},
      {0x8000, 0x3F3F}, {0xA1A1, 0x3F3F}, {0xFFFF, 0x3F3F},  // negative as 16-bit
      {0x2121, 0x8140}, {0x7E7E, 0xEFFC}, {0x5F21, 0xE040},
      // Only the whole word is range-checked; the low byte converts as it is.
      {0x2200, 0x817D}, {0x21FF, 0x821F},
  };
  for (const Case& c : cases) EXPECT_EQ(jis_to_sjis(c.code), c.sjis) << std::hex << c.code;
}

TEST(HankakuJisTable, FullWidthFormsOfEveryByte) {
  // Entries are compared whole, so these three loops also require that digits and letters carry no
  // HANKAKU_SYMBOL flag.
  for (unsigned b = '0'; b <= '9'; ++b) EXPECT_EQ(hankaku_jis_table[b], 0x2330 + b - '0');
  for (unsigned b = 'A'; b <= 'Z'; ++b) EXPECT_EQ(hankaku_jis_table[b], 0x2341 + b - 'A');
  for (unsigned b = 'a'; b <= 'z'; ++b) EXPECT_EQ(hankaku_jis_table[b], 0x2361 + b - 'a');
  const uint16_t S = HANKAKU_SYMBOL;
  struct Case {
    unsigned char byte;
    uint16_t entry;
  } cases[] = {
      {' ', 0x2121}, {0xA0, 0x2121}, {'!', 0x212A}, {'"', 0x2149 | S}, {'#', 0x2174},
      {'$', 0x2170}, {'%', 0x2173}, {'&', 0x2175}, {'\'', 0x2147 | S}, {'(', 0x214A | S},
      {')', 0x214B | S}, {'*', 0x2176 | S}, {'+', 0x215C | S}, {',', 0x2124 | S},
      {'-', 0x215D | S}, {'.', 0x2125 | S}, {'/', 0x213F | S}, {':', 0x2127 | S},
      {';', 0x2128 | S}, {'<', 0x2163 | S}, {'=', 0x2161 | S}, {'>', 0x2164 | S},
      {'?', 0x2129 | S}, {'@', 0x2177}, {'[', 0x214E | S}, {'\\', 0x216F}, {']', 0x214F | S},
      {'^', 0x2130 | S}, {'_', 0x2132 | S}, {'`', 0x2146 | S}, {'{', 0x2150 | S},
      {'|', 0x2143 | S}, {'}', 0x2151 | S}, {'~', 0x2141 | S},
  };
  for (const Case& c : cases) EXPECT_EQ(hankaku_jis_table[c.byte], c.entry) << int(c.byte);

  // 0xA1..0xDF: the full-width katakana and punctuation of the same shape.
  std::vector<uint16_t> kana = jis_codes(
      "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
      "マミムメモヤユヨラリルレロワン゛゜");
  // The literal is in byte order, 63 characters for 0xA1 to 0xDF. One missing or extra character
  // would shift all the entries after it, so the count is checked before the loop pairs them by
  // position.
  ASSERT_EQ(kana.size(), 0xDFu - 0xA1u + 1);
  for (unsigned i = 0; i < kana.size(); ++i) EXPECT_EQ(hankaku_jis_table[0xA1 + i], kana[i]) << i;

  // The bytes left over have no full-width form and must hold 0. With the checks above, this
  // covers all 256 entries.
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 0x20 || (b >= 0x7F && b <= 0x9F) || b >= 0xE0) {
      EXPECT_EQ(hankaku_jis_table[b], 0) << b;
    }
  }
}

// Half-width kana have no hiragana and no ready-made voiced letters, so hiragana come out as
// katakana, and a voiced kana as two bytes: 0x252C (ガ) gives B6 DE, the letter and then its mark.
// Kana without a half-width form become full-width katakana. DF_NO_HALFWIDTH_KANA holds back kana
// and brackets but not letters; DF_MARKUP holds back both.
TEST(GaijiText, NarrowTextTakesHalfWidthForms) {
  struct Case {
    std::string what;
    uint16_t code;
    uint32_t flags;
    bool small;
    std::string expected;
  } cases[] = {
      {"kana full-width outside narrow text", 0x252C, 0, false, sj("ガ")},
      {"ideographic space outside narrow text", 0x2121, 0, false, "\x81\x40"},
      {"voiced kana", 0x252C, 0, true, "\xB6\xDE"},
      {"semi-voiced hiragana", 0x2451, 0, true, "\xCA\xDF"},
      {"small kana", 0x2443, 0, true, "\xAF"},
      {"opening bracket", 0x2156, 0, true, "\xA2"},
      {"full stop", 0x2123, 0, true, "\xA1"},
      {"hyphen to ASCII", 0x213E, 0, true, "-"},
      {"long vowel mark", 0x213C, 0, true, "\xB0"},
      {"full-width letter", 0x2341, 0, true, "A"},
      {"full-width small letter", 0x2363, 0, true, "c"},
      {"ideographic space", 0x2121, 0, true, " "},
      {"yen sign to backslash byte", 0x216F, 0, true, "\\"},
      {"hiragana wa without half-width form", 0x246E, 0, true, sj("ヮ")},
      {"hiragana wi", 0x2470, 0, true, sj("ヰ")},
      {"katakana we", 0x2571, 0, true, sj("ヱ")},
      {"vu", 0x2574, 0, true, "\xB3\xDE"},
      {"small ka is past the kana rows", 0x2575, 0, true, sj("ヵ")},
      {"kanji stays", 0x3441, 0, true, sj("漢")},
      {"no half-width kana: kana stays", 0x252C, DF_NO_HALFWIDTH_KANA, true, sj("ガ")},
      {"no half-width kana: bracket stays", 0x2156, DF_NO_HALFWIDTH_KANA, true, sj("「")},
      {"no half-width kana: letter still narrow", 0x2341, DF_NO_HALFWIDTH_KANA, true, "A"},
      {"mark-up keeps full width", 0x252C, DF_MARKUP, true, sj("ガ")},
      {"mark-up keeps full-width letters", 0x2341, DF_MARKUP, true, sj("Ａ")},
  };
  for (const Case& c : cases) {
    // A new reader for each case, so flags and attributes set for one do not reach the next.
    ConsoleReader r;
    r.settings.debug_flags = c.flags;
    if (c.small) r.render.text_attributes = TA_SMALL;
    EXPECT_EQ(text_of(r, c.code), c.expected) << c.what;
  }
}

TEST(GaijiText, EveryKanaOfBothRowsInNarrowText) {
  std::istringstream forms(
      "ｧ ｱ ｨ ｲ ｩ ｳ ｪ ｴ ｫ ｵ ｶ ｶﾞ ｷ ｷﾞ ｸ ｸﾞ ｹ ｹﾞ ｺ ｺﾞ ｻ ｻﾞ ｼ ｼﾞ ｽ ｽﾞ ｾ ｾﾞ ｿ ｿﾞ ﾀ ﾀﾞ ﾁ ﾁﾞ ｯ ﾂ ﾂﾞ ﾃ ﾃﾞ ﾄ ﾄﾞ "
      "ﾅ ﾆ ﾇ ﾈ ﾉ ﾊ ﾊﾞ ﾊﾟ ﾋ ﾋﾞ ﾋﾟ ﾌ ﾌﾞ ﾌﾟ ﾍ ﾍﾞ ﾍﾟ ﾎ ﾎﾞ ﾎﾟ ﾏ ﾐ ﾑ ﾒ ﾓ ｬ ﾔ ｭ ﾕ ｮ ﾖ ﾗ ﾘ ﾙ ﾚ ﾛ ヮ ﾜ ヰ ヱ ｦ ﾝ ｳﾞ");
  std::vector<std::string> expected;
  // Extraction splits at blanks, so a letter and its voicing mark, written without a blank between
  // them, stay one expected string.
  for (std::string f; forms >> f;) expected.push_back(sj(f));
  // One form for each code from 0x2521 to 0x2574; a lost blank in the list would misalign the
  // rest.
  ASSERT_EQ(expected.size(), 84u);
  ConsoleReader r;
  // A second attribute is set as well, so narrow text has to be recognised by its own bit and not
  // by the whole value.
  r.render.text_attributes = TA_SMALL | TA_BF;
  for (unsigned i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(text_of(r, static_cast<uint16_t>(0x2521 + i)), expected[i]) << "katakana " << i;
    // Both rows use the same offsets. The last one, 0x2474, lies past the final hiragana and still
    // takes the form of its katakana partner, ｳﾞ.
    EXPECT_EQ(text_of(r, static_cast<uint16_t>(0x2421 + i)), expected[i]) << "hiragana " << i;
  }
}

TEST(GaijiText, CodesOutsideJisUseTheTablesOrTheirHexCode) {
  ConsoleReader r;
  EXPECT_EQ(text_of(r, 0), "");
  EXPECT_EQ(text_of(r, 0x1F14), "[1F14]");
  EXPECT_EQ(text_of(r, 0xA121), "[A121]");
  EXPECT_EQ(text_of(r, 0x7E7F), "[7E7F]");
  EXPECT_EQ(text_of(r, 0x0041), "[0041]");
  EXPECT_EQ(text_of(r, 0xFFFF), "") << "the end record of the empty table";

  // Records must ascend by code, because the lookup stops at the first greater one.
  r.gaiji.full_gaiji_table = table_of(dmp_table({{0x1F14, "x"}, {0xA121, sj("〓")}}));
  r.render.text_attributes = TA_SMALL;  // replacements are taken as they are
  EXPECT_EQ(text_of(r, 0x1F14), "x");
  EXPECT_EQ(text_of(r, 0xA121), sj("〓"));
  // The scan passes 0xA121 and stops at the end record 0xFFFF, which is greater, so the hex form
  // is used.
  EXPECT_EQ(text_of(r, 0xA122), "[A122]");
}

TEST(GaijiLookup, FirstOfEqualCodesAndStopAtGreaterCode) {
  ConsoleReader r;
  r.gaiji.full_gaiji_table =
      table_of(dmp_table({{0x0010, "first"}, {0x0010, "second"}, {0x0030, "c"}, {0x0020, "late"}}));
  EXPECT_EQ(gaiji_lookup(r, 0x0010), "first");
  EXPECT_EQ(gaiji_lookup(r, 0x0030), "c");
  // The scan for 0x0020 meets 0x0030 first and gives up there.
  EXPECT_EQ(gaiji_lookup(r, 0x0020), std::nullopt) << "a record after a greater code is never found";
  EXPECT_EQ(gaiji_lookup(r, 0x0005), std::nullopt);
  // The end record is matched like any other, and its replacement is empty: a found empty string,
  // not a missing one.
  EXPECT_EQ(gaiji_lookup(r, 0xFFFF), "");
}

TEST(GaijiLookup, HalfWidthTableOnlyWithNoItemBreak) {
  ConsoleReader r;
  r.gaiji.full_gaiji_table = table_of(dmp_table({{0xA121, "full"}, {0xA122, "full2"}}));
  r.gaiji.half_gaiji_table = table_of(dmp_table({{0xA121, "half"}, {0xA123, "half3"}}));
  EXPECT_EQ(gaiji_lookup(r, 0xA121), "full");
  EXPECT_EQ(gaiji_lookup(r, 0xA123), std::nullopt);
  EXPECT_EQ(text_of(r, 0xA123), "[A123]");
  // The same reader and tables from here on; the flag alone makes the half-width table count, and
  // it is asked before the full-width one.
  r.settings.debug_flags = DF_NO_ITEM_BREAK;
  EXPECT_EQ(gaiji_lookup(r, 0xA121), "half");
  EXPECT_EQ(gaiji_lookup(r, 0xA122), "full2") << "falls back to the full-width table";
  EXPECT_EQ(gaiji_lookup(r, 0xA123), "half3");
}

// A record is a low-byte-first code and a replacement closed by a zero byte, and it counts only
// when complete. With 20 00 7A 7A at the end, code 0x20 matches but its text is never closed, so
// nothing is found. Without an end record, 0xFFFF is not found either.
TEST(GaijiLookup, DamagedTablesEndAtTheLoadedBytes) {
  struct Case {
    std::string what, bytes;
    uint16_t code;
    std::optional<std::string> expected;
  } cases[] = {
      {"no end record, code past the last", dmp_table({{0x10, "a"}}, false), 0x20, std::nullopt},
      {"no end record, last code", dmp_table({{0x10, "a"}}, false), 0x10, "a"},
      {"no end record, 0xFFFF", dmp_table({{0x10, "a"}}, false), 0xFFFF, std::nullopt},
      {"ends inside a replacement", dmp_table({{0x10, "a"}}, false) + std::string("\x20\x00zz", 4),
       0x20, std::nullopt},
      {"ends inside a code", dmp_table({{0x10, "a"}}, false) + "\x20", 0x20, std::nullopt},
      {"ends after a code", dmp_table({{0x10, "a"}}, false) + std::string("\x20\x00", 2), 0x20,
       std::nullopt},
      {"empty file", "", 0xFFFF, std::nullopt},
  };
  for (const Case& c : cases) {
    // An exact-size heap copy, so a read past the end is a fault under a
    // memory checker.
    auto table = std::make_unique<GaijiTable>();
    table->bytes.assign(c.bytes.begin(), c.bytes.end());
    table->bytes.shrink_to_fit();
    // Called on the table itself, so no reader setting or second table can affect the result.
    auto found = gaiji_table_lookup(table.get(), c.code);
    std::optional<std::string> got;
    // Keeps "not found" apart from "found, but empty", which a plain string could not do.
    if (found) got = std::string(*found);
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace yomido::test
