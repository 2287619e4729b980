// The library on a FreePWING book whose references and keywords begin with
// mark-up, and on the keys its index writer makes: references whole with
// their targets, fonts as written, and searches for the words as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "yomido/yomido.h"

using yomido::Node;
using yomido::SearchMode;

namespace {

const std::string LINKS = YOMIDO_TEST_DATA "/freepwing/links-disc";
const std::string KOKUGO = YOMIDO_TEST_DATA "/freepwing/disc";

// A reference of an entry: its text, the attributes opened inside it, and
// its target.
struct Reference {
  std::string text;
  std::vector<Node::Attribute> attributes;
  int32_t target = -1;
  bool operator==(const Reference&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reference& r) {
  out << "{\"" << r.text << "\", [";
  for (Node::Attribute a : r.attributes) out << static_cast<int>(a) << " ";
  return out << "], " << r.target << "}";
}

// The references of the nodes, in order; a reference left open is a fault
// and has target -1.
std::vector<Reference> references(const std::vector<Node>& nodes) {
  std::vector<Reference> out;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind != Node::Kind::reference_start) continue;
    Reference r;
    std::vector<Node> inside;
    for (size_t j = i + 1; j < nodes.size(); ++j) {
      if (nodes[j].kind == Node::Kind::reference_end) {
        r.target = nodes[j].position;
        break;
      }
      if (nodes[j].kind == Node::Kind::attribute_start) r.attributes.push_back(nodes[j].attribute);
      inside.push_back(nodes[j]);
    }
    r.text = yomido::plain_text(inside);
    out.push_back(r);
  }
  return out;
}

using A = Node::Attribute;

TEST(LibraryLinks, ReferencesBeginningWithMarkupKeepTheirTextAndTarget) {
  yomido::Book book = yomido::Disc::open(LINKS).book(0);
  struct Case {
    std::string kind;
    int32_t position;
    std::vector<Reference> expected;
  } cases[] = {
      {"narrow text", 2104, {{"dictionary", {A::narrow}, 2050}}},
      {"emphasis", 2208, {{"強調の語", {A::bold}, 2104}}},
      {"italic and bold fonts", 2286, {{"italicの語", {A::italic, A::narrow}, 2208}, {"boldの語", {A::bold, A::narrow}, 2050}}},
      {"no-wrap, which is no attribute", 2390, {{"分割しない語", {}, 2286}}},
      {"sub- and superscript",
       2458,
       {{"2番", {A::subscript, A::narrow}, 2390}, {"3乗", {A::superscript, A::narrow}, 2050}}},
      {"a half-width gaiji, a kana", 2538, {{"{h:A121}印", {A::narrow}, 2458}, {"かなの語", {}, 2104}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(references(book.entry(c.position).nodes), c.expected) << c.kind;
  }

  std::optional<yomido::Entry> menu = book.menu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(references(menu->nodes),
            (std::vector<Reference>{{"dictionary", {A::narrow}, 2104},
                                    {"強調の語", {A::bold}, 2208},
                                    {"italicの語", {A::italic, A::narrow}, 2286},
                                    {"分割しない語", {}, 2390},
                                    {"2番", {A::subscript, A::narrow}, 2458}}));
}

TEST(LibraryLinks, KeywordBeginningWithNarrowText) {
  yomido::Book book = yomido::Disc::open(LINKS).book(0);
  yomido::SearchResult r = book.search("letters", {});
  ASSERT_EQ(r.hits.size(), 1u);
  EXPECT_EQ(yomido::plain_text(r.hits[0].heading), "letters【英字】");
  std::vector<Node> nodes = book.entry(2104).nodes;
  auto keyword = std::find_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.kind == Node::Kind::keyword_start; });
  ASSERT_LE(keyword + 5, nodes.end());
  EXPECT_EQ(keyword[1].kind, Node::Kind::attribute_start);
  EXPECT_EQ(keyword[1].attribute, A::narrow);
  EXPECT_EQ(keyword[2].text, "letters");
  EXPECT_EQ(keyword[3].kind, Node::Kind::attribute_end);
  EXPECT_EQ(keyword[4].text, "【英字】");
  EXPECT_EQ(keyword[5].kind, Node::Kind::keyword_end);
}

// A word as the heading shows it finds the entry whose key FreePWING wrote
// without spaces, apostrophes, hyphens, middle dots, and with full-width
// capitals 0x20 below their codes; words the book's keys hold as typed
// find what they found before.
TEST(LibraryLinks, WordsFindTheKeysFreepwingWrites) {
  struct Case {
    std::string disc, word;
    SearchMode mode;
    std::vector<std::string> headings;
  } cases[] = {
      {LINKS, "ポイント・カード", SearchMode::exact, {"ポイント・カード"}},
      {LINKS, "ポイントカード", SearchMode::exact, {"ポイント・カード"}},
      {LINKS, "ポイント・", SearchMode::prefix, {"ポイント・カード"}},
      {LINKS, "ATICS", SearchMode::exact, {"アティックス【ＡＴＩＣＳ】"}},
      {LINKS, "atics", SearchMode::exact, {"アティックス【ＡＴＩＣＳ】"}},
      {LINKS, "ＡＴＩＣＳ", SearchMode::exact, {"アティックス【ＡＴＩＣＳ】"}},
      {LINKS, "ａｔｉｃｓ", SearchMode::exact, {"アティックス【ＡＴＩＣＳ】"}},
      {LINKS, "ATI", SearchMode::prefix, {"アティックス【ＡＴＩＣＳ】"}},
      {LINKS, "CS", SearchMode::suffix, {"アティックス【ＡＴＩＣＳ】"}},
      {LINKS, "e-mail", SearchMode::exact, {"イーメール【e-mail】"}},
      {LINKS, "ｅ－ｍａｉｌ", SearchMode::exact, {"イーメール【e-mail】"}},
      {LINKS, "e mail", SearchMode::exact, {"イーメール【e-mail】"}},
      {LINKS, "ＬＥＴＴＥＲＳ", SearchMode::exact, {"letters【英字】"}},
      {KOKUGO, "CD-ROM", SearchMode::exact, {"シーディーロム【CD-ROM】"}},
      {KOKUGO, "ＣＤ－ＲＯＭ", SearchMode::exact, {"シーディーロム【CD-ROM】"}},
      {LINKS, "ATICX", SearchMode::exact, {}},
      {LINKS, "・", SearchMode::exact, {}},
  };
  for (const Case& c : cases) {
    yomido::Book book = yomido::Disc::open(c.disc).book(0);
    std::vector<std::string> found;
    for (const yomido::Hit& hit : book.search(c.word, {.mode = c.mode}).hits) {
      found.push_back(yomido::plain_text(hit.heading));
    }
    EXPECT_EQ(found, c.headings) << c.word;
  }
}

// Each word of a conditional search the same way.
TEST(LibraryLinks, ConditionalWordsFindTheKeysFreepwingWrites) {
  yomido::Book book = yomido::Disc::open(LINKS).book(0);
  struct Case {
    std::vector<std::string> words;
    size_t hits;
  } cases[] = {
      {{"ポイント・カード"}, 1}, {{"ポイントカード", "会員"}, 1}, {{"会員", "ポイント・カード"}, 1}, {{"ポイント・カード", "外字"}, 0},
  };
  for (const Case& c : cases) {
    yomido::SearchResult r = book.search_conditional(c.words);
    ASSERT_EQ(r.hits.size(), c.hits) << c.words[0];
    if (c.hits) {
      EXPECT_EQ(r.hits[0].position, 2746) << c.words[0];
    }
  }
}

// Full-width capitals in a key, written 0x20 below their codes, read as
// the letters, in the prefix and the suffix index.
TEST(LibraryLinks, LatinKeysReadAsWritten) {
  yomido::Book book = yomido::Disc::open(LINKS).book(0);
  std::set<std::pair<int, std::string>> keys;
  book.for_each_index_entry([&](const yomido::IndexEntry& e) { keys.insert({e.index, e.key}); }, nullptr);
  for (int index : {0x91, 0x71}) {
    for (const char* key : {"ＡＴＩＣＳ", "ＥＭＡＩＬ", "ポイントカード"}) {
      EXPECT_TRUE(keys.count({index, key})) << index << " " << key;
    }
  }
  for (const auto& [index, key] : keys) EXPECT_EQ(key.find('?'), std::string::npos) << index << " " << key;
}

}  // namespace
