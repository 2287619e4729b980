// The program's texts to Shift-JIS: whatever the way the conversion takes,
// the bytes are those of iconv's CP932 with "?" for what it cannot convert.
#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <string>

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

TEST(SjisToUtf8, EveryCodeAsIconvConvertsIt) {
  Iconv reference("UTF-8", "CP932");
  for (unsigned code = 1; code <= 0xFFFF; ++code) {
    std::string character = code > 0xFF ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                                        : std::string(1, static_cast<char>(code));
    std::string text = "a" + character + "\x82\xa9";  // between "a" and "か"
    ASSERT_EQ(sjis_to_utf8(text), reference(text)) << std::hex << code;
  }
  for (const std::string text : {"\x82", "a\x82", "\x82\xa9\xff", ""}) {
    EXPECT_EQ(sjis_to_utf8(text), reference(text));
  }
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

}  // namespace
}  // namespace yomido
