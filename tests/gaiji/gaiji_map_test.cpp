// Gaiji maps: every line form of the format in both file codes, bad lines
// skipped and reported, the limits, the lookups both ways, and the text
// that the console writes for a mapped code in each console code.
#include <gtest/gtest.h>

#include "platform/codeconv.h"
#include "reader/gaiji/gaiji_map.h"
#include "reader/gaiji/gaiji_map_text.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

GaijiMap parsed(const std::string& bytes, std::vector<MapDiagnostic>* diagnostics = nullptr) {
  std::vector<MapDiagnostic> d;
  GaijiMap map = GaijiMap::parse(bytes, d);
  if (diagnostics) *diagnostics = d;
  else EXPECT_TRUE(d.empty()) << d.front().line << ": " << d.front().message;
  return map;
}

const std::string SAMPLE =
    "# gaiji map for a sample English-Japanese dictionary\n"
    "hA121\tu00E0\ta\n"
    "hA124\t-\n"
    "zA42D\tu00C6\tAE\n"
    "zB021\tu0061,u0301\n"
    "\n"
    "   \t\n"
    "zB022\tu4E02\t# a comment after the fields\n"
    "zB023\t-\t[x]   # replacement, then a comment\n"
    "jB024\tu3042\n"          // another character set: skipped
    "cB025\tanything at all\n"
    "zB026 u00E9 e acute\r\n"  // blanks as separators, CRLF
    "zB027\tu00E9\tC#\n";      // "#" inside a field is text

TEST(GaijiMapFormat, EveryLineForm) {
  GaijiMap map = parsed(SAMPLE);
  struct Case {
    GaijiWidth width;
    uint16_t code;
    const char* text;
    const char* replacement;
  } cases[] = {
      {GaijiWidth::half, 0xA121, "à", "a"},   {GaijiWidth::half, 0xA124, "", ""},
      {GaijiWidth::full, 0xA42D, "Æ", "AE"},  {GaijiWidth::full, 0xB021, "a\xCC\x81", ""},
      {GaijiWidth::full, 0xB022, "丂", ""},   {GaijiWidth::full, 0xB023, "", "[x]"},
      {GaijiWidth::full, 0xB026, "é", "e acute"}, {GaijiWidth::full, 0xB027, "é", "C#"},
  };
  for (const Case& c : cases) {
    const GaijiMapEntry* e = map.find(c.width, c.code);
    ASSERT_NE(e, nullptr) << std::hex << c.code;
    EXPECT_EQ(e->text, c.text) << std::hex << c.code;
    EXPECT_EQ(e->replacement, c.replacement) << std::hex << c.code;
  }
  EXPECT_EQ(map.size(), std::size(cases));
  // The width is part of the code: hA121 is no full-width code.
  EXPECT_EQ(map.find(GaijiWidth::full, 0xA121), nullptr);
  EXPECT_EQ(map.find(GaijiWidth::full, 0xB024), nullptr);
}

TEST(GaijiMapFormat, ShiftJisFileReadsLikeTheUtf8One) {
  // The same lines, the replacements in Shift-JIS: not valid UTF-8 as a whole.
  std::string sjis = sj("hA121\tu00E0\tあ\nzB021\tu0061,u0301\tａ´\n# コメント\nhA124\t-\t゛\n");
  ASSERT_FALSE(is_valid_utf8(sjis));
  GaijiMap map = parsed(sjis);
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.find(GaijiWidth::half, 0xA121)->replacement, "あ");
  EXPECT_EQ(map.find(GaijiWidth::full, 0xB021)->replacement, "ａ´");
  EXPECT_EQ(map.find(GaijiWidth::half, 0xA124)->replacement, "゛");
  // A UTF-8 file with a byte-order mark.
  GaijiMap bom = parsed("\xEF\xBB\xBFhA121\tu00E0\n");
  EXPECT_EQ(bom.find(GaijiWidth::half, 0xA121)->text, "à");
}

TEST(GaijiMapFormat, BadLinesAreReportedOnceAndSkipped) {
  std::string bytes =
      "hA121\tu00E0\n"                       // 1 good
      "hA12\tu00E0\n"                        // 2 three digits
      "hA12G\tu00E0\n"                       // 3 not hex
      "1A121\tu00E0\n"                       // 4 no letter
      "hA122\n"                              // 5 no value
      "hA123\tx00E0\n"                       // 6 not u
      "hA124\tu110000\n"                     // 7 beyond Unicode
      "hA125\tuD800\n"                       // 8 a surrogate
      "hA126\tu001B\n"                       // 9 a control character (ESC)
      "hA127\tu0061,\n"                      // 10 empty part
      "hA128\tu61,u62,u63,u64,u65,u66,u67,u68,u69\n"  // 11 too many characters
      "hA121\tu00E1\n"                       // 12 repeated: the first holds
      "hA129\tu00E0\ta\tb\n"                 // 13 a fourth field
      "hA12A\tu00E0\t" + std::string(65, 'x') + "\n"  // 14 replacement too long
      "hA12B\tu00E0\t" + std::string(1100, 'x') + "\n"  // 15 line too long
      "hA12C\tu00E0\ta\x01\n"                // 16 control byte in the replacement
      "zB021\tu00E9\n";                      // 17 good
  std::vector<MapDiagnostic> d;
  GaijiMap map = parsed(bytes, &d);
  std::vector<size_t> lines;
  for (const MapDiagnostic& m : d) {
    lines.push_back(m.line);
    EXPECT_FALSE(m.message.empty());
  }
  EXPECT_EQ(lines, (std::vector<size_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find(GaijiWidth::half, 0xA121)->text, "à");
  EXPECT_NE(map.find(GaijiWidth::full, 0xB021), nullptr);
}

TEST(GaijiMapFormat, ShiftJisLineThatCannotBeReadIsSkipped) {
  // Not UTF-8 (line 1), so Shift-JIS; line 2 ends inside a character.
  std::vector<MapDiagnostic> d;
  GaijiMap map = parsed(sj("hA121\tu00E0\tあ\n") + "hA122\tu00E0\t\x82\nhA123\tu00E0\n", &d);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].line, 2u);
  EXPECT_EQ(map.size(), 2u);
}

TEST(GaijiMapFormat, LoadingFiles) {
  TempDir dir;
  MapLoad good = load_gaiji_map(dir.write("a.map", "hA121\tu00E0\nbad\n"), false);
  ASSERT_TRUE(good.map);
  EXPECT_EQ(good.map->size(), 1u);
  ASSERT_EQ(good.diagnostics.size(), 1u);
  EXPECT_EQ(good.diagnostics[0].line, 2u);

  MapLoad missing = load_gaiji_map(dir.file("none.map"), false);
  EXPECT_FALSE(missing.map);
  EXPECT_FALSE(missing.error.empty());
  MapLoad folder = load_gaiji_map(dir.path(), false);
  EXPECT_FALSE(folder.map);

  // A hostile size is refused before it is parsed; the limit itself loads.
  std::string line = "# " + std::string(1000, 'x') + "\n";
  std::string at_limit;
  while (at_limit.size() + line.size() <= GaijiMap::MAX_FILE_BYTES) at_limit += line;
  at_limit += std::string(GaijiMap::MAX_FILE_BYTES - at_limit.size(), '\n');
  EXPECT_TRUE(load_gaiji_map(dir.write("limit.map", at_limit), false).map);
  MapLoad big = load_gaiji_map(dir.write("big.map", at_limit + "\n"), false);
  EXPECT_FALSE(big.map);
  EXPECT_NE(big.error.find("larger"), std::string::npos);

  // Through the book's lookup the name matches in any case.
  dir.write("DISC/KOJIEN.MAP", "zB021\tu00E9\n");
  EXPECT_TRUE(load_gaiji_map(dir.file("disc/kojien.map"), true).map);
  EXPECT_FALSE(load_gaiji_map(dir.file("disc/kojien.map"), false).map);
}

TEST(GaijiMapLookup, CharactersToCodes) {
  GaijiMap map = parsed(
      "zB021\tu0061,u0301\n"  // a + combining acute
      "zB022\tu00E9\n"
      "hA121\tu00E9\n"        // the same character again: the first line wins
      "hA122\tu0061\n"
      "hA123\t-\n");
  struct Case {
    std::string text;
    std::optional<uint16_t> code;
    size_t length;
  } cases[] = {
      {"a\xCC\x81x", 0xB021, 3},  // the longest sequence
      {"ab", 0xA122, 1},
      {"éa", 0xB022, 2},
      {"x", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    std::optional<GaijiMap::Match> m = map.match_at(c.text);
    ASSERT_EQ(m.has_value(), c.code.has_value()) << c.text;
    if (!m) continue;
    EXPECT_EQ(m->code, *c.code) << c.text;
    EXPECT_EQ(m->length, c.length) << c.text;
  }
  EXPECT_EQ(map.match_at("é")->width, GaijiWidth::full);
}

TEST(GaijiMapLookup, KeywordsGetTheCodesOfCharactersBeyondJis) {
  GaijiMap map = parsed(
      "zB021\tu00E9\n"
      "zB022\tu0061,u0301\n"
      "hA121\tu0061\n"   // a plain letter: typed a stays a
      "zB023\tu3042\n"   // あ is a JIS X 0208 character: it stays
      "zB024\tu2460\n"   // ① is only in CP932's NEC row
      "zB025\tu9AD9\n"); // 髙 is only in the IBM extensions
  struct Case {
    std::string typed;
    std::optional<std::string> keyword;
  } cases[] = {
      {"café", "caf[B021]"},
      {"ca\xCC\x81t", "c[B022]t"},
      {"あa", std::nullopt},
      {"①髙", "[B024][B025]"},
      {"plain", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(with_gaiji_codes(map, c.typed), c.keyword) << c.typed;
}

// The text of a code for a console: Shift-JIS text, or placeholders that
// stand for the console's own bytes.
struct Written {
  bool mapped;
  std::string sjis;     // as appended
  std::string console;  // the text of the placeholder appended, if one was
};

Written written(const GaijiMap& map, const std::string& code_name, GaijiWidth width, uint16_t code) {
  GaijiMapText text(map, code_name);
  PrivateCharacters characters;
  Written w;
  w.mapped = text.append(width, code, characters, w.sjis);
  if (w.sjis.size() == 2) {
    if (const std::string* t = characters.text_of(static_cast<uint8_t>(w.sjis[0]), static_cast<uint8_t>(w.sjis[1])))
      w.console = *t;
  }
  return w;
}

TEST(GaijiMapText, EachConsoleWritesWhatItCan) {
  GaijiMap map = parsed(sj(
      "zB021\tu00E9\te\n"       // é: UTF-8 and EUC-JP (JIS X 0212) have it, Shift-JIS not
      "zB022\tu4E38\n"          // 丸: in Shift-JIS itself
      "zB023\tu2603\tSNOW\n"    // ☃: UTF-8 only
      "zB024\tu2603\n"          // ... and without a replacement
      "zB025\t-\n"              // nothing
      "zB026\t-\t（略）\n"       // nothing but a replacement
      "zB027\tu2212\n"));       // −: CP932 writes it as U+FF0D, so not through Shift-JIS
  struct Case {
    const char* console;  // "" Shift-JIS
    uint16_t code;
    bool mapped;
    std::string sjis;     // when no placeholder
    std::string console_bytes;
  } cases[] = {
      {"UTF-8", 0xB021, true, "", "é"},
      {"", 0xB021, true, "e", ""},
      {"EUC-JP-MS", 0xB021, true, "", "\x8F\xAB\xB1"},
      {"UTF-8", 0xB022, true, sj("丸"), ""},
      {"", 0xB022, true, sj("丸"), ""},
      {"EUC-JP-MS", 0xB022, true, sj("丸"), ""},
      {"UTF-8", 0xB023, true, "", "☃"},
      {"EUC-JP-MS", 0xB023, true, "SNOW", ""},
      {"", 0xB024, false, "", ""},
      {"UTF-8", 0xB025, true, "", ""},
      {"", 0xB026, true, sj("（略）"), ""},
      {"UTF-8", 0xB026, true, sj("（略）"), ""},
      {"UTF-8", 0xB027, true, "", "−"},
  };
  for (const Case& c : cases) {
    Written w = written(map, c.console, GaijiWidth::full, c.code);
    std::string label = std::string(c.console) + " " + std::to_string(c.code);
    EXPECT_EQ(w.mapped, c.mapped) << label;
    if (c.console_bytes.empty()) {
      EXPECT_EQ(w.sjis, c.sjis) << label;
    }
    EXPECT_EQ(w.console, c.console_bytes) << label;
  }
}

TEST(GaijiMapText, PlaceholdersRunOutToTheReplacement) {
  std::string lines;
  for (unsigned i = 0; i <= PrivateCharacters::CAPACITY; ++i) {
    char line[64];
    // CJK Extension A: none of it is in Shift-JIS.
    std::snprintf(line, sizeof line, "z%04X\tu%04X\tr\n", 0x8000 + i, 0x3400 + i);
    lines += line;
  }
  GaijiMap map = parsed(lines);
  GaijiMapText text(map, "UTF-8");
  PrivateCharacters characters;
  std::string out;
  for (unsigned i = 0; i < PrivateCharacters::CAPACITY; ++i) {
    out.clear();
    ASSERT_TRUE(text.append(GaijiWidth::full, static_cast<uint16_t>(0x8000 + i), characters, out));
  }
  EXPECT_TRUE(characters.full());
  // The same character again keeps its placeholder; a new one gets the
  // replacement text.
  std::string again;
  text.append(GaijiWidth::full, 0x8000 + PrivateCharacters::CAPACITY - 1, characters, again);
  EXPECT_EQ(again, out);
  std::string last;
  text.append(GaijiWidth::full, 0x8000 + PrivateCharacters::CAPACITY, characters, last);
  EXPECT_EQ(last, "r");
}

}  // namespace
}  // namespace yomido::test
