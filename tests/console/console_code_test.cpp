// The console code converter: the choice of the user's code, Shift-JIS out
// to the user's code (in pieces), the user's text in to Shift-JIS, and the
// output stream that holds a split character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/codeconv.h"
#include "platform/console_code.h"
#include "platform/output.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

// Follows text through three layers: choose_code turns environment values into a code name, the
// converters are built from such a name, and an OutputStream is built with one to send its text to
// a file. An empty name means Shift-JIS, so bytes pass unchanged. Expected Shift-JIS is mostly
// made by sj from UTF-8 literals, with raw bytes written out where no character exists. Converters
// keep state between calls, so a fresh one is made wherever a held byte could disturb the next
// check. FFFD is U+FFFD in UTF-8, the mark for bytes that form no character.
const std::string FFFD = "\xEF\xBF\xBD";

TEST(ChooseCode, FromCdcodeThenLocale) {
  struct Case {
    // A null pointer stands for a variable that is not set, which the cases keep apart from one
    // set to an empty string.
    const char *cdcode, *lc_all, *lc_ctype, *lang;
    std::string name;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ""},
      {"UTF-8", nullptr, nullptr, nullptr, "UTF-8"},
      {"utf8", nullptr, nullptr, nullptr, "utf8"},
      {"EUC-JP", nullptr, nullptr, nullptr, "EUC-JP-MS"},
      {"eucJP", nullptr, nullptr, nullptr, "EUC-JP-MS"},
      {"UTF-16LE", nullptr, nullptr, "ja_JP.UTF-8", "UTF-16LE"},
      // Shift-JIS under any of its names: nothing is converted.
      {"SHIFT_JIS", nullptr, nullptr, "ja_JP.UTF-8", ""},
      {"sjis", nullptr, nullptr, nullptr, ""},
      {"cp932", nullptr, nullptr, nullptr, ""},
      {"Windows-31J", nullptr, nullptr, nullptr, ""},
      // An empty CDCODE counts as unset.
      {"", nullptr, nullptr, "ja_JP.UTF-8", "UTF-8"},
      // The first locale variable that is set and not empty decides.
      {nullptr, "C", nullptr, "ja_JP.UTF-8", ""},
      {nullptr, "", "ja_JP.eucJP", "en_US.UTF-8", "EUC-JP-MS"},
      {nullptr, nullptr, nullptr, "ja_JP.ujis", "EUC-JP-MS"},
      {nullptr, nullptr, nullptr, "C.utf8", "UTF-8"},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8@euro", "UTF-8"},
      {nullptr, nullptr, nullptr, "ja_JP.SJIS", ""},
      {nullptr, nullptr, nullptr, "en_US.ISO-8859-1", ""},
      {nullptr, nullptr, nullptr, "POSIX", ""},
  };
  for (const auto& c : cases) {
    CodeChoice got = choose_code(c.cdcode, c.lc_all, c.lc_ctype, c.lang);
    std::string label = std::string(c.cdcode ? c.cdcode : "-") + "/" + (c.lang ? c.lang : "-");
    EXPECT_EQ(got.name, c.name) << label;
    EXPECT_FALSE(got.unknown) << label;
  }
}

TEST(ChooseCode, UnknownCdcodeIsReportedAndGivesShiftJis) {
  // LANG names UTF-8 here, yet the chosen name is empty: a CDCODE that is not recognised does not
  // fall through to the locale.
  CodeChoice got = choose_code("NO-SUCH-CODE", nullptr, nullptr, "ja_JP.UTF-8");
  EXPECT_TRUE(got.unknown);
  EXPECT_EQ(got.unknown_value, "NO-SUCH-CODE");
  EXPECT_EQ(got.name, "");
  // The line feed inside the value is shown as "?", so the message stays on one line.
  EXPECT_EQ(unknown_code_message("yomido", "BAD\nCODE"),
            "yomido: CDCODE=BAD?CODE: unknown character code; using Shift-JIS\n");
}

std::string out_whole(const std::string& code, const std::string& sjis) {
  OutConverter c(code);
  std::string out;
  c.convert(sjis, out);
  // finish ends a lead byte that is still held. Without it "x\x82" would give only "x", with no
  // mark for the last byte.
  c.finish(out);
  return out;
}

TEST(OutConverter, ShiftJisToUtf8) {
  // Some literals are split because a hex escape takes every hex digit after it: "\x80b" would be
  // one escape. The pair cases show how much a bad pair consumes: 82 41 gives a mark and keeps the
  // "A", while 85 9F is swallowed whole as one mark.
  struct Case {
    std::string label, sjis, utf8;
  } cases[] = {
      {"kana and kanji", sj("かな漢字"), "かな漢字"},
      {"half-width katakana", "\xB6\xDE", "ｶﾞ"},
      {"backslash and tilde stay ASCII", "\\~", "\\~"},
      {"NEC special character", sj("①"), "①"},
      {"full-width hyphen-minus", sj("ＣＤ－ＲＯＭ"), "ＣＤ－ＲＯＭ"},
      {"colour escapes pass", "\x1B[4;7m" + sj("語") + "\x1B[m", "\x1B[4;7m語\x1B[m"},
      {"bytes that are no character", "a\x80" "b\xA0" "c\xFD\xFE\xFF", "a" + FFFD + "b" + FFFD + "c" + FFFD + FFFD + FFFD},
      {"lead byte before ASCII keeps the ASCII", "\x82" "A", FFFD + "A"},
      {"lead byte before a line feed", "\x82\n", FFFD + "\n"},
      {"unassigned pair is one character", "\x85\x9F" "x", FFFD + "x"},
      {"lead byte at the very end", "x\x82", "x" + FFFD},
      {"NUL passes", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(out_whole("UTF-8", c.sjis), c.utf8) << c.label;
}

TEST(OutConverter, PiecesThatSplitCharactersGiveTheWholeConversion) {
  std::string text = sj("検索") + "\x1B[2m" + "\xB6" + sj("ａ①") + "\x82" "A" + sj("語");
  std::string whole = out_whole("UTF-8", text);
  // The text is 17 bytes long, and the cuts run from 0 to 17 inclusive, so an empty first piece
  // and an empty second piece are tried too.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    OutConverter c("UTF-8");
    std::string out;
    c.convert(text.substr(0, cut), out);
    c.convert(text.substr(cut), out);
    c.finish(out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
  OutConverter bytewise("UTF-8");
  std::string out;
  for (char b : text) bytewise.convert(std::string_view(&b, 1), out);
  // finish is not called here. The text ends in a complete character, so nothing may be held and
  // the output must already be whole.
  EXPECT_FALSE(bytewise.holding());
  EXPECT_EQ(out, whole);
}

// Well-formed UTF-8: no stray trail byte, no cut or overlong sequence.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length: E3 >> 4 is 14, so three bytes. A trail byte
    // such as 81 matches no pattern and gives 0, which is refused below.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // The size test comes before the trail bytes are read, so a cut sequence never indexes past
    // the end. C0 and C1 could only begin overlong forms of ASCII.
    if (n == 0 || i + n > s.size() || (n == 2 && b < 0xC2)) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += n;
  }
  return true;
}

TEST(OutConverter, AnyBytesInAnyPiecesGiveTheWholeConversion) {
  // Arbitrary bytes, weighted towards lead and trail bytes, cut at random.
  std::mt19937 random(10);
  const unsigned char picks[] = {0x81, 0x82, 0x9F, 0xE0, 0xFC, 0x40, 0x7F, 0x80, 0xA0, 0xA1, 0xFD, 0x0A, 0x1B, 'A'};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Sizes run from 0 to 23, so empty text occurs as well.
    int size = static_cast<int>(random() % 24);
    for (int i = 0; i < size; ++i) {
      // About half the bytes come from the list, since evenly spread bytes would seldom meet the
      // edges of the lead and trail ranges.
      text += static_cast<char>(random() % 2 ? picks[random() % sizeof picks] : random() % 256);
    }
    std::string whole = out_whole("UTF-8", text);
    OutConverter c("UTF-8");
    std::string out;
    for (size_t at = 0; at < text.size();) {
      // A piece has 0 to 3 bytes. A zero leaves the position where it is and the loop draws again,
      // so empty pieces also fall between the halves of a character.
      size_t n = std::min(text.size() - at, static_cast<size_t>(random() % 4));
      c.convert(std::string_view(text).substr(at, n), out);
      at += n;
    }
    c.finish(out);
    ASSERT_EQ(out, whole) << ::testing::PrintToString(text);
    // Equality alone would pass if both conversions were wrong in the same way, so the result is
    // also checked on its own.
    EXPECT_TRUE(valid_utf8(whole)) << ::testing::PrintToString(text);
  }
}

TEST(OutConverter, CharacterTheUserCodeLacksBecomesItsReplacement) {
  // ASCII has no kana, nor U+FFFD: its replacement is "?".
  OutConverter ascii("ASCII");
  std::string out;
  // No finish is needed, because the text ends in ASCII and leaves no lead byte held. The two
  // bytes of か become a single "?".
  ascii.convert(sj("aかb"), out);
  EXPECT_EQ(out, "a?b");
  // EUC-JP: the JIS X 0208 codes, "～" and "－" among them.
  EXPECT_EQ(out_whole(iconv_name("EUC-JP"), sj("かな～－") + "\xB6"),
            "\xA4\xAB\xA4\xCA\xA1\xC1\xA1\xDD\x8E\xB6");
}

// Without a tail argument the text counts as complete, so a cut character is an error. Conversion
// stops at the first error and appends a lone lead byte, 81: "か\xFFな" gives か and 81, and the な is
// dropped.
TEST(InConverter, UserTextToShiftJis) {
  struct Case {
    std::string label, code, typed, sjis;
  } cases[] = {
      {"kana", "UTF-8", "かな", sj("かな")},
      {"half-width katakana", "UTF-8", "ｶﾞｰﾄﾞ", "\xB6\xDE\xB0\xC4\xDE"},
      {"code notation is ASCII", "UTF-8", "[A121]あ", "[A121]" + sj("あ")},
      {"wave dash", "UTF-8", "〜", sj("～")},
      {"invalid UTF-8", "UTF-8", "か\xFFな", sj("か") + "\x81"},
      {"character Shift-JIS lacks", "UTF-8", "か😀な", sj("か") + "\x81"},
      {"cut inside a character", "UTF-8", "か\xE3\x81", sj("か") + "\x81"},
      {"EUC-JP", iconv_name("EUC-JP"), "\xA4\xAB\xA4\xCA\x8E\xB6", sj("かな") + "\xB6"},
      {"no conversion", "", "\x82\xA9\xFF", "\x82\xA9\xFF"},
  };
  for (const auto& c : cases) {
    InConverter in(c.code);
    EXPECT_EQ(in.convert(c.typed), c.sjis) << c.label;
  }
}

TEST(InConverter, PieceCutInsideACharacterHandsItsBytesBack) {
  InConverter in("UTF-8");
  std::string tail;
  EXPECT_EQ(in.convert("か\xE3\x81", &tail), sj("か"));
  EXPECT_EQ(tail, "\xE3\x81");
  // The caller puts the returned bytes before the next piece: E3 81 followed by 82 is あ. The
  // joined string is a temporary, so the same tail can receive the new remainder, here empty.
  EXPECT_EQ(in.convert(tail + "\x82" "x", &tail), sj("あ") + "x");
  EXPECT_EQ(tail, "");
  // Bytes that cannot begin a character are marked even in a piece.
  EXPECT_EQ(in.convert("a\xFF", &tail), "a\x81");
  EXPECT_EQ(tail, "");
}

// Unlike convert, this goes on after a character it cannot convert. A valid character counts once
// whatever its length, invalid bytes count one by one, and a cut sequence at the end counts once.
TEST(InConverter, ReplacingEachCharacterThatCannotBeConverted) {
  struct Case {
    std::string label, typed, sjis;
    size_t replaced;
  } cases[] = {
      {"all convert", "かな", sj("かな"), 0},
      {"a character Shift-JIS lacks, four bytes", "か😀な", sj("か") + "?" + sj("な"), 1},
      {"two of them", "é😀x", "??x", 2},
      {"invalid bytes, one by one", "\xFF\xFEか", "??" + sj("か"), 2},
      {"cut at the end", "か\xE3\x81", sj("か") + "?", 1},
  };
  InConverter in("UTF-8");
  for (const auto& c : cases) {
    // No case expects 99, so a call that fails to set the count is noticed even where 0 is right.
    // One converter serves all the cases, so the count must start afresh in each call.
    size_t replaced = 99;
    EXPECT_EQ(in.convert_replacing(c.typed, "?", &replaced), c.sjis) << c.label;
    EXPECT_EQ(replaced, c.replaced) << c.label;
  }
  InConverter none("");
  EXPECT_EQ(none.convert_replacing("\x83\x5C", "?"), "\x83\x5C");
}

// What an OutputStream writes to a file, in a given code.
template <typename F>
std::string written(const std::string& code, F&& use) {
  FILE* f = std::tmpfile();
  {
    // The inner block destroys the stream before the file is read, so that waiting text and a held
    // lead byte reach it. The false leaves the file open for the rewind and fclose below.
    OutputStream s(f, false, code);
    use(s);
  }
  std::rewind(f);
  std::string bytes;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

TEST(OutputStream, ConvertsTextButNotRawCopiesOrTypedNames) {
  std::string sjis_a = sj("あ");
  std::string got = written("UTF-8", [&](OutputStream& s) {
    s.put(sjis_a[0]);  // a character written a byte at a time
    s.put(sjis_a[1]);
    // The format string is itself Shift-JIS, and the formatted result is converted like other
    // text.
    s.printf(sj("%d個\n").c_str(), 3);
    // These are the same two bytes that were put above as text; there they come out as あ in UTF-8,
    // here they stay 82 A0.
    s.write_raw(sjis_a.data(), sjis_a.size());
    s.write_unconverted("/辞書");
    s.write(sj("語"));
  });
  EXPECT_EQ(got, "あ3個\n" + sjis_a + "/辞書語");
}

TEST(OutputStream, LongTextInBytesAcrossItsBatches) {
  std::string text;
  // Every seventh character is a single byte and the others are two, so character boundaries fall
  // on both odd and even offsets. The text comes to 9,670 bytes.
  for (int i = 0; i < 5000; ++i) text += sj(i % 7 ? "語" : "ｶ") + (i % 13 ? "" : "\n");
  std::string got = written("UTF-8", [&](OutputStream& s) {
    for (char b : text) s.put(b);
  });
  EXPECT_EQ(got, sjis_to_utf8(text));
}

TEST(OutputStream, HeldLeadByteIsEndedBeforeRawBytesAndAtTheEnd) {
  std::string got = written("UTF-8", [](OutputStream& s) {
    s.write("x\x82");
    s.flush();  // a flush keeps the byte: its trail may still come
    // Raw bytes cannot complete a character, so the held 82 is marked before them and not joined
    // to the "R". The last 82 is ended when the stream is destroyed.
    s.write_raw("RAW", 3);
    s.write("\x82");
  });
  EXPECT_EQ(got, "x" + FFFD + "RAW" + FFFD);
}

TEST(OutputStream, BlocksKeepTheOrderOfPiecesRawCopiesAndLargePieces) {
  std::string large(100000, 'L');
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "piece " + std::to_string(i) + "\n";
  // All the text is ASCII, so one expected string serves both with and without conversion, and
  // only order and completeness are tested.
  for (std::string code : {"", "UTF-8"}) {
    std::string got = written(code, [&](OutputStream& s) {
      s.write("a");
      s.write(large);  // more than a block at once
      s.write_raw("R", 1);
      s.write(text);
      s.write_unconverted("/u");
    });
    EXPECT_EQ(got, "a" + large + "R" + text + "/u") << code;
  }
}

TEST(OutputStream, TextThatWaitsIsWrittenBeforeALaterStreamsText) {
  FILE* f = std::tmpfile();
  {
    OutputStream out(f, false, "");
    OutputStream err(f, false, "");
    // Both streams share one file, and err is told to let the waiting text of out go first. Since
    // err is declared second it is destroyed first, while out still exists.
    err.write_after(&out);
    out.write("first ");
    // The text may wait after this call; it must still reach the file before "second ".
    out.flush_later();
    err.write("second ");
    err.flush();
    out.write("third");
  }
  std::rewind(f);
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "first second third");
}

TEST(OutputStream, AFailedWriteIsTheStreamsError) {
  // On Linux, /dev/full opens normally but every write to it fails with ENOSPC.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  OutputStream s(full, true, "");
  s.write("lost");
  // The error is checked only after a flush, since written text can wait in the stream before it
  // reaches the device.
  s.flush();
  EXPECT_EQ(s.write_error(), ENOSPC);
  // The earlier error is reported again by close. The stream was given true and closes the file,
  // so the test does not call fclose.
  EXPECT_EQ(s.close(), ENOSPC);
}

TEST(OutputStream, ShiftJisWritesTheBytesAsTheyAre) {
  for (std::string code : {"", "SHIFT_JIS", "CP932"}) {
    // 80 is no character and the last 82 has no trail byte. A converting stream would mark both;
    // here they must come out untouched, whether the code is empty or a name for Shift-JIS.
    std::string got = written(code, [](OutputStream& s) { s.write("\x82\xA0\x80\x82"); });
    EXPECT_EQ(got, "\x82\xA0\x80\x82") << code;
  }
}

}  // namespace
}  // namespace yomido::test
