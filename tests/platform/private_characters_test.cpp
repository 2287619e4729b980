// Placeholders for characters that Shift-JIS lacks: the codes they take,
// and the output converter writing their texts in their place, also where
// a byte of an ordinary character looks like one or a piece ends inside one.
#include <gtest/gtest.h>

#include "platform/console_code.h"
#include "platform/private_characters.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

TEST(PrivateCharacters, CodesOfTheUserDefinedArea) {
  PrivateCharacters pc;
  EXPECT_EQ(pc.placeholder("é"), 0xF040);
  EXPECT_EQ(pc.placeholder("☃"), 0xF041);
  EXPECT_EQ(pc.placeholder("é"), 0xF040);  // the same text, the same code
  for (unsigned i = 2; i < 63; ++i) pc.placeholder("x" + std::to_string(i));
  EXPECT_EQ(pc.placeholder("after 7E"), 0xF080);  // 7F is no trail byte
  while (!pc.full()) pc.placeholder("y" + std::to_string(rand()));
  EXPECT_EQ(pc.placeholder("one more"), std::nullopt);
  ASSERT_NE(pc.text_of(0xF9, 0xFC), nullptr);
  EXPECT_EQ(*pc.text_of(0xF0, 0x40), "é");
  EXPECT_EQ(pc.text_of(0xF0, 0x7F), nullptr);
  EXPECT_EQ(pc.text_of(0xFA, 0x40), nullptr);
  pc.clear();
  EXPECT_EQ(pc.text_of(0xF0, 0x40), nullptr);
  EXPECT_EQ(pc.placeholder("☃"), 0xF040);
}

std::string converted(OutConverter& c, const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& p : pieces) c.convert(p, out);
  c.finish(out);
  return out;
}

TEST(PrivateCharacters, TheConverterWritesTheirTexts) {
  PrivateCharacters pc;
  uint16_t e = *pc.placeholder("é");
  std::string pe{static_cast<char>(e >> 8), static_cast<char>(e & 0xFF)};
  std::string unused = "\xF0\x41";  // given to no text
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string utf8;
  } cases[] = {
      {"among text", {sj("あ") + pe + "x" + pe}, "あéxé"},
      {"split after the lead byte", {sj("あ") + pe.substr(0, 1), pe.substr(1) + "!"}, "あé!"},
      // 81 F0 is one character (the angstrom sign); the 40 after it is "@",
      // not a placeholder's trail byte.
      {"a trail byte like a lead byte", {"\x81\xF0\x40"}, "\u212B@"},
      {"a code given to nothing", {unused}, "\xEE\x80\x81"},  // CP932's own U+E001
      {"plain text", {"abc" + sj("かな")}, "abcかな"},
  };
  for (const Case& c : cases) {
    OutConverter conv("UTF-8");
    conv.use_private_characters(&pc);
    EXPECT_EQ(converted(conv, c.pieces), c.utf8) << c.name;
  }
  // Without the table the placeholder is the user-defined character.
  OutConverter plain("UTF-8");
  EXPECT_EQ(converted(plain, {pe}), "\xEE\x80\x80");
}

}  // namespace
}  // namespace yomido::test
