// The program's texts to Shift-JIS: whatever the way the conversion takes,
// the bytes are those of iconv's CP932 with "?" for what it cannot convert.
#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <string>
#include <utility>

#include "platform/codeconv.h"

namespace yomido {
namespace {

// iconv itself, with "?" for each byte it refuses.
class Iconv {
 public:
  Iconv(const char* to = "CP932", const char* from = "UTF-8") : cd_(iconv_open(to, from)) {}
  ~Iconv() { iconv_close(cd_); }
  std::string operator()(const std::string& in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    while (src_left > 0) {
      if (iconv(cd_, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) break;
      *dst++ = '?';
      --dst_left;
      ++src;
      --src_left;
    }
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string utf8(unsigned cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(Utf8ToSjis, EveryCharacterAsIconvConvertsIt) {
  Iconv reference;
  for (unsigned cp = 1; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string text = "a" + utf8(cp) + "\xE3\x81\x8B";  // between "a" and "か"
    ASSERT_EQ(utf8_to_sjis(text), reference(text)) << std::hex << cp;
  }
}

// Each code as iconv converts it alone; a code that iconv cannot convert
// (a lead byte and the byte after it, or a lone byte) as one U+FFFD, and
// the text around it as it is.
TEST(SjisToUtf8, EveryCodeAsIconvConvertsItAndAnyOtherAsOneReplacement) {
  const std::string replacement = "\xEF\xBF\xBD";
  ExactConverter alone("UTF-8", "CP932");
  auto is_lead = [](unsigned byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; };
  for (unsigned code = 1; code <= 0xFFFF; ++code) {
    if (code > 0xFF ? !is_lead(code >> 8) : is_lead(code)) continue;  // no code of its own
    std::string character = code > 0xFF ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                                        : std::string(1, static_cast<char>(code));
    std::optional<std::string> converted = alone.convert(character);
    std::string expected = converted && !converted->empty() ? *converted : replacement;
    ASSERT_EQ(sjis_to_utf8("a" + character + "\x82\xa9"), "a" + expected + "\xE3\x81\x8B") << std::hex << code;
  }
  const std::pair<std::string, std::string> ends[] = {
      {"\x82", replacement}, {"a\x82", "a" + replacement}, {"\x82\xa9\xff", "\xE3\x81\x8B" + replacement}, {"", ""}};
  for (const auto& [text, expected] : ends) EXPECT_EQ(sjis_to_utf8(text), expected);
}

// Control characters in text of a book become U+FFFD; the rest stays.
TEST(ReplaceControlCharacters, C0C1AndDeleteBecomeReplacements) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain かな", "plain かな"},
      {"a\x1F" "b", "a" + r + "b"},
      {std::string("\0\n\t\x7F", 4), r + r + r + r},
      {"x\xC2\x85y\xC2\xA0z", "x" + r + "y\xC2\xA0z"},  // U+0085 goes, U+00A0 stays
      {"\xC2", "\xC2"},                                 // cut short: left for the JSON writer
  };
  for (const auto& [text, expected] : cases) {
    std::string s = text;
    replace_control_characters(s);
    EXPECT_EQ(s, expected) << text;
  }
  std::string kept = "\x01head\x01";
  replace_control_characters(kept, 5);
  EXPECT_EQ(kept, "\x01head" + r) << "only from the byte given";
}

TEST(Utf8ToSjis, TextsAndBadBytesAsIconvConvertsThem) {
  Iconv reference;
  const std::string cases[] = {
      "",
      "CD-ROM のドライブを設定してください",
      "（環境変数 CDDRIVE、もしくは -D オプション）",
      "ＣＤ－ＲＯＭ ～ ｶﾀｶﾅ \\ ~ ①Ⅱ㈱",
      "caf\xC3\xA9 au lait",       // é: not in CP932
      "\x80 lone continuation",
      "cut \xE3\x81",              // a character cut short
      "overlong \xC0\x80",
      "surrogate \xED\xA0\x80",
      "outside the plane \xF0\x9F\x98\x80 x",
      "\xFF\xFE",
  };
  for (const std::string& text : cases) EXPECT_EQ(utf8_to_sjis(text), reference(text)) << text;
}

// A book's text reads JIS X 0208 as EUC-JP does: six characters differ from
// CP932, and a word in either reading finds the same code.
TEST(BookText, SixCharactersInTheirJisReadingAndBothReadingsSearched) {
  struct Case {
    const char* sjis;
    const char* jis;    // the book's reading
    const char* cp932;  // the program's (console) reading
  };
  const Case cases[] = {
      {"\x81\x60", "\u301C", "\uFF5E"}, {"\x81\x61", "\u2016", "\u2225"}, {"\x81\x7C", "\u2212", "\uFF0D"},
      {"\x81\x91", "\u00A2", "\uFFE0"}, {"\x81\x92", "\u00A3", "\uFFE1"}, {"\x81\xCA", "\u00AC", "\uFFE2"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("a") + c.sjis + "\x82\xa9";
    EXPECT_EQ(book_sjis_to_utf8(text), std::string("a") + c.jis + "か") << c.jis;
    EXPECT_EQ(sjis_to_utf8(text), std::string("a") + c.cp932 + "か") << c.jis;
    // Beside a byte of no character, which is one U+FFFD.
    EXPECT_EQ(book_sjis_to_utf8(text + "\xFF"), std::string("a") + c.jis + "か\xEF\xBF\xBD") << c.jis;
    uint16_t code = static_cast<uint16_t>(static_cast<uint8_t>(c.sjis[0]) << 8 | static_cast<uint8_t>(c.sjis[1]));
    std::string utf8;
    ASSERT_EQ(append_book_codes_as_utf8(utf8, &code, 1), 1u);
    EXPECT_EQ(utf8, c.jis);
    EXPECT_EQ(utf8_to_book_sjis(std::string("a") + c.jis + "か"), text) << c.jis;
    EXPECT_EQ(utf8_to_book_sjis(std::string("a") + c.cp932 + "か"), text) << c.cp932;
  }
}

TEST(BookText, EveryOtherCodeAsCp932ReadsIt) {
  for (unsigned code = 0x8140; code <= 0xFCFC; ++code) {
    std::string text{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    std::string cp932 = sjis_to_utf8(text);
    if (cp932 == "\uFF5E" || cp932 == "\u2225" || cp932 == "\uFF0D" || cp932 == "\uFFE0" || cp932 == "\uFFE1" ||
        cp932 == "\uFFE2") {
      continue;
    }
    ASSERT_EQ(book_sjis_to_utf8(text), cp932) << std::hex << code;
  }
}

// The quick forms give what the conversion of Shift-JIS gives: a run of
// codes converts each two-byte code the table holds and stops at any
// other; a text with its control characters replaced does what the two
// steps do.
TEST(BookText, QuickFormsAsTheConversionAndTheControlPass) {
  size_t characters = 0;
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    std::string bytes = code > 0xFF ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                                    : std::string(1, static_cast<char>(code));
    std::string text = "a" + bytes + "\x82\xa9";
    std::string expected = book_sjis_to_utf8(text);
    replace_control_characters(expected);
    std::string quick = "kept";
    append_book_text_as_utf8(quick, text);
    ASSERT_EQ(quick, "kept" + expected) << std::hex << code;

    uint16_t run[] = {0x82A0, static_cast<uint16_t>(code), 0x82A9};
    std::string utf8;
    size_t converted = append_book_codes_as_utf8(utf8, run, 3);
    if (converted == 3) {
      ASSERT_GE(code, 0x8140u);
      ASSERT_EQ(utf8, "\u3042" + book_sjis_to_utf8(bytes) + "\u304B") << std::hex << code;
    } else {
      ASSERT_EQ(converted, 1u) << std::hex << code;
      ASSERT_EQ(utf8, "\u3042") << std::hex << code;
    }
    characters += converted == 3;
  }
  // JIS X 0208's characters and CP932's own: every one the table holds.
  EXPECT_GT(characters, 7000u);
}

}  // namespace
}  // namespace yomido
