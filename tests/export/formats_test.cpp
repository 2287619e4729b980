// The pieces of the JSON Lines and HTML output that the freepwing books do
// not reach: colour graphics, sounds, mark-up in the text, unclosed spans;
// and the progress bar's line.
#include <gtest/gtest.h>

#include "export/entry_list.h"
#include "export/export_book.h"
#include "export/json_text.h"
#include "export/jsonl_writer.h"
#include "export/progress.h"
#include "yomido/present.h"

namespace yomido::test {
namespace {

using namespace yomido::exporter;
using nlohmann::ordered_json;

Node text(const std::string& t) { return {.kind = Node::Kind::text, .text = t}; }
Node kind(Node::Kind k) { return {.kind = k}; }

TEST(JsonlEntry, GraphicsSoundsAndReferences) {
  Entry entry;
  entry.position = 4096;
  entry.nodes = {kind(Node::Kind::keyword_start), text("<駅>"), kind(Node::Kind::keyword_end),
                 kind(Node::Kind::line_break),
                 {.kind = Node::Kind::color_graphic_start, .position = 8192, .type = 0x1209}, text("写真"),
                 kind(Node::Kind::color_graphic_end),
                 {.kind = Node::Kind::sound_start, .position = 10240, .end = 12000, .type = 1, .format = 2},
                 text("発音"), kind(Node::Kind::sound_end),
                 kind(Node::Kind::reference_start), text("→"),
                 {.kind = Node::Kind::gaiji, .code = 0xA121, .full_width = false},
                 {.kind = Node::Kind::reference_end, .position = 2048},
                 kind(Node::Kind::line_break)};
  ListedEntry listed{4096, "えき【駅】", {"えき", "駅"}};
  ordered_json line = ordered_json::parse(entry_json(listed, entry));
  EXPECT_EQ(line.dump(), ordered_json::parse(R"({"position": 4096, "heading": "えき【駅】", "keys": ["えき", "駅"],
      "text": "<駅>\n写真発音→{h:A121}\n",
      "html": "<div><span class=\"keyword\">&lt;駅&gt;</span></div><div><span class=\"graphic\" data-type=\"4617\" data-position=\"8192\">写真</span><span class=\"sound\" data-position=\"10240\" data-end=\"12000\">発音</span><a href=\"#2048\">→<span class=\"gaiji\" data-code=\"h:A121\">{h:A121}</span></a></div>",
      "references": [{"text": "→{h:A121}", "position": 2048}],
      "graphics": [{"type": 4617, "position": 8192}],
      "sounds": [{"type": 1, "format": 2, "start": 10240, "end": 12000}]})").dump());
}

// An entry's text is escaped node by node where that is the same as the
// text escaped whole: a character split between two nodes (its start at
// the end of one) is one character, not two of U+FFFD. Its HTML, whose
// mark-up holds quotes, is escaped as a whole string would be.
TEST(JsonlEntry, TextAndHtmlEscapedAsWholeStrings) {
  auto keyword = [](std::string t) {
    return std::vector<Node>{kind(Node::Kind::keyword_start), text(std::move(t)), kind(Node::Kind::keyword_end)};
  };
  const std::vector<std::vector<Node>> cases = {
      {text("語\xE8"), text("\xAA\x9E")}, {text("\xE8\xAA"), text("\x9E")}, {text("a\xF0\x9F"), text("\x98\x80" "b")},
      {text("\xC3"), text("\xA9")},       {text("\xE8"), text("x")},         {text("語"), text("\x9E")},
      {text("\"\n"), text("\\")},        keyword("見出し"),                   keyword("a\tb<\"c\">"),
      keyword("\xE8\xAA"),
  };
  for (const std::vector<Node>& nodes : cases) {
    Entry entry;
    entry.nodes = nodes;
    std::string joined, whole, html_json;
    append_plain_text(joined, nodes);
    append_json_string(whole, joined);
    append_json_string(html_json, html(nodes));
    std::string line = entry_json(ListedEntry{}, entry);
    EXPECT_NE(line.find(",\"text\":" + whole + ",\"html\":" + html_json + ","), std::string::npos) << line;
  }
}

TEST(EntryHtml, LinesMarginsAndStrayCodes) {
  struct Case {
    std::vector<Node> nodes;
    std::string html;
  };
  const std::vector<Case> cases = {
      {{}, "<div><br></div>"},
      {{text("a & \"b\"")}, "<div>a &amp; &quot;b&quot;</div>"},
      {{text("一"), kind(Node::Kind::line_break), kind(Node::Kind::line_break), text("三")},
       "<div>一</div><div><br></div><div>三</div>"},
      {{{.kind = Node::Kind::indent, .level = 3}, text("字下げ"), kind(Node::Kind::line_break), text("続き")},
       "<div style=\"margin-left:3em\">字下げ</div><div style=\"margin-left:3em\">続き</div>"},
      // An end without a start is dropped; a reference without its end is
      // no link.
      {{kind(Node::Kind::keyword_end), text("x"), kind(Node::Kind::reference_start), text("y")},
       "<div>x<span>y</span></div>"},
      {{{.kind = Node::Kind::attribute_start, .attribute = Node::Attribute::subscript}, text("2"),
        kind(Node::Kind::line_break), text("3"),
        {.kind = Node::Kind::attribute_end, .attribute = Node::Attribute::subscript}},
       "<div><sub>2<br>3</sub></div>"},
  };
  for (const Case& c : cases) EXPECT_EQ(html(c.nodes), c.html);
}

// The JSON Lines are written without a JSON library: each string must
// parse back to its text, with what a damaged book may hold made safe.
TEST(JsonText, StringsEscapedAndInvalidUtf8Replaced) {
  struct Case {
    std::string text;
    std::string json;       // as written
    std::string html_json;  // as written for HTML text
  };
  const std::vector<Case> cases = {
      {"", R"("")", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")", R"("a&quot;b\\c")"},
      {"<&>", R"("<&>")", R"("&lt;&amp;&gt;")"},
      {std::string("\n\t\x01\x1f\0", 5), R"("\n\t\u0001\u001f\u0000")", R"("\n\t\u0001\u001f\u0000")"},
      {"é語𠀋", "\"é語𠀋\"", "\"é語𠀋\""},
      // A lone tail, a cut sequence, an overlong form, a surrogate, a code
      // past U+10FFFF: each byte that begins no character becomes U+FFFD.
      {"a\x80" "b", "\"a\uFFFDb\"", ""},
      {"\xE8\xAA", "\"\uFFFD\uFFFD\"", ""},
      {"\xC0\xAF", "\"\uFFFD\uFFFD\"", ""},
      {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\"", ""},
      {"\xF4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\"", ""},
      // The same within longer text, where three bytes are checked at once.
      {"\xE8\xAA" "abc", "\"\uFFFD\uFFFDabc\"", ""},
      {"語\xE8\xAA\xC0語x", "\"語\uFFFD\uFFFD\uFFFD語x\"", ""},
      {"\xE0\x80\x80語", "\"\uFFFD\uFFFD\uFFFD語\"", ""},
      {"\xED\xA0\x80語", "\"\uFFFD\uFFFD\uFFFD語\"", ""},
      {"\xE0\xA0\x80\xED\x9F\xBF語", "\"\xE0\xA0\x80\xED\x9F\xBF語\"", ""},
      {"語語\"語\n語", R"("語語\"語\n語")", ""},
      // Long text, passed eight bytes at a time, up to each escape.
      {"abcdefghij&klmnopqrstu<語vwxyzabcd>12345678\"x", R"("abcdefghij&klmnopqrstu<語vwxyzabcd>12345678\"x")",
       R"("abcdefghij&amp;klmnopqrstu&lt;語vwxyzabcd&gt;12345678&quot;x")"},
      {"abcdefghi\"jklmnopqrs\x1Ftuvwxyz01\\23456789\x7F\xE8\xAA\x9E" "abcdefgh",
       "\"abcdefghi\\\"jklmnopqrs\\u001ftuvwxyz01\\\\23456789\x7F語abcdefgh\"", ""},
  };
  for (const Case& c : cases) {
    std::string json;
    append_json_string(json, c.text);
    EXPECT_EQ(json, c.json) << c.json;
    if (c.json.find("\uFFFD") == std::string::npos) {
      EXPECT_EQ(ordered_json::parse(json).get<std::string>(), c.text);
    }
    if (c.html_json.empty()) continue;
    std::string html;
    append_json_string(html, escape_html(c.text));
    EXPECT_EQ(html, c.html_json) << c.html_json;
  }
}

// The list keeps keys compactly, a key's length before it: long keys,
// repeated keys and the order of arrival within an entry survive it.
TEST(EntryList, KeysInBookOrderEachOnce) {
  const std::string long_key(300, 'k');
  EntryList list;
  list.add(0x91, 4096, "b");
  list.add(0x91, 2048, long_key);
  list.add(0x91, 4096, "a");
  list.add(0x91, 2048, "");
  list.add(0x91, 4096, "b");
  list.add(0x91, 2048, long_key);
  // Many keys for one position, as a damaged index may give, each repeated.
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back(std::to_string(i % 20));
  for (const std::string& k : many) list.add(0x91, 8192, k);
  list.finish();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.at(2).keys, std::vector<std::string>(many.begin(), many.begin() + 20));
  EXPECT_EQ(list.at(0).position, 2048);
  EXPECT_EQ(list.at(0).keys, (std::vector<std::string>{long_key, ""}));
  EXPECT_EQ(list.at(1).keys, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(list.find(3000), 0u);
  EXPECT_EQ(list.find(100), std::nullopt);
}

// A later index repeats the keys of earlier ones (a suffix index those of
// its prefix index) and adds a few: each key comes once, in the order the
// indexes first gave it, wherever the positions lie.
TEST(EntryList, KeysOfLaterIndexesAfterTheEarlierOnes) {
  EntryList list;
  // Positions crowded together, one far off, one before them all.
  for (int32_t p = 0; p < 100; ++p) list.add(0x90, 1000 + p, "kana" + std::to_string(p));
  list.add(0x90, 1 << 30, "far");
  for (int32_t p = 0; p < 100; ++p) list.add(0x91, 1000 + p, "main" + std::to_string(p));
  for (int32_t p = 99; p >= 0; --p) {
    list.add(0x71, 1000 + p, "main" + std::to_string(p));
    list.add(0x71, 1000 + p, p % 10 == 0 ? "suffix" : "kana" + std::to_string(p));
  }
  list.add(0x71, 1 << 30, "far");
  list.add(0x71, 5, "first");
  list.add(0x71, 5, "first");
  // Many keys for one position from two indexes: the second's repeats too
  // are given once.
  for (int i = 0; i < 40; ++i) list.add(0x91, 1 << 20, std::to_string(i));
  list.add(0x70, 1 << 20, "39");
  list.add(0x70, 1 << 20, "40");
  list.finish();
  ASSERT_EQ(list.size(), 103u);
  EXPECT_EQ(list.at(0).keys, std::vector<std::string>{"first"});
  for (int32_t p = 0; p < 100; ++p) {
    ListedEntry e = list.at(1 + p);
    std::vector<std::string> keys{"kana" + std::to_string(p), "main" + std::to_string(p)};
    if (p % 10 == 0) keys.push_back("suffix");
    EXPECT_EQ(e.position, 1000 + p);
    EXPECT_EQ(e.keys, keys) << p;
  }
  std::vector<std::string> many;
  for (int i = 0; i <= 40; ++i) many.push_back(std::to_string(i));
  EXPECT_EQ(list.at(101).keys, many);
  EXPECT_EQ(list.at(102).keys, std::vector<std::string>{"far"});
}

TEST(ArchiveName, PlainDirectoryNamesOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"KOKUGO", "KOKUGO.zip"}, {"", "book.zip"},          {".", "book.zip"},      {"..", "book.zip"},
      {"../up", "book.zip"},    {"a/b", "book.zip"},       {"a\\b", "book.zip"}, {"-rf", "book.zip"},
  };
  for (const auto& [directory, name] : cases) EXPECT_EQ(archive_name(directory), name) << directory;
}

TEST(ProgressLine, CountsRateAndTimeLeft) {
  struct Case {
    size_t done, total;
    double seconds;
    std::string line;
  };
  const std::vector<Case> cases = {
      {0, 100, 0, "[..............................] 0/100 entries"},
      {50, 100, 2, "[###############...............] 50/100 entries, 25/s, 0:02 left"},
      {100, 100, 4, "[##############################] 100/100 entries, 25/s, 0:00 left"},
      {1000, 1000000, 1, "[..............................] 1000/1000000 entries, 1000/s, 16:39 left"},
      {1, 100000, 1, "[..............................] 1/100000 entries, 1/s, 27:46:39 left"},
      {0, 0, 0, "[##############################] 0/0 entries"},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_line(c.done, c.total, c.seconds), c.line);
}

}  // namespace
}  // namespace yomido::test
