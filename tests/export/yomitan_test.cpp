// The Yomitan archive: written by the program on the freepwing books and
// checked against the format's rules, its terms and links; the pieces that
// make it (headings to terms, structured content, term banks) on cases of
// their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "export/entry_list.h"
#include "yomido/present.h"
#include "export/heading.h"
#include "export/image_size.h"
#include "export/structured_content.h"
#include "export/yomitan_writer.h"
#include "tests/export/export_support.h"
#include "tests/export/yomitan_rules.h"

namespace yomido::test {
namespace {

using nlohmann::json;
using namespace yomido::exporter;

// The set of archive names that check_term_bank looks image paths up in; the data is dropped
// because that check needs only the names.
std::set<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, data] : files) names.insert(name);
  return names;
}

// Every row of every term bank, in bank order; the format's rules checked.
std::vector<json> checked_terms(const std::map<std::string, std::string>& files) {
  // Problems from the index and from every bank gather in one list compared at the end, so a
  // failing test prints all the broken rules together and not just the first.
  Problems problems;
  EXPECT_TRUE(files.count("index.json"));
  // EXPECT_TRUE does not stop the function, so the presence is tested again here; otherwise
  // files.at would throw when the index is missing.
  if (files.count("index.json")) check_index(json::parse(files.at("index.json")), problems);
  std::vector<json> rows;
  // Banks are numbered from 1 without gaps, and the walk ends at the first missing number. A bank
  // behind a gap would not be read, and its terms would be missing from the returned rows.
  for (size_t n = 1; files.count("term_bank_" + std::to_string(n) + ".json"); ++n) {
    json bank = json::parse(files.at("term_bank_" + std::to_string(n) + ".json"));
    check_term_bank(bank, names_of(files), problems);
    EXPECT_LE(bank.size(), TERMS_PER_BANK);
    for (const json& row : bank) rows.push_back(row);
  }
  EXPECT_EQ(problems, Problems{});
  return rows;
}

// All objects of a tag inside structured content.
void find_tags(const json& content, const std::string& tag, std::vector<json>& out) {
  // Content may be a string, an array or an object. Arrays and objects are walked depth first, so
  // `out` keeps the order of the text, with an outer element before those inside it; a string ends
  // the walk.
  if (content.is_array()) {
    for (const json& item : content) find_tags(item, tag, out);
  } else if (content.is_object()) {
    // value() gives "" for an object without a tag. A match does not end the descent, so an
    // element nested in another of the same tag is found too.
    if (content.value("tag", "") == tag) out.push_back(content);
    if (content.contains("content")) find_tags(content["content"], tag, out);
  }
}

// Field 5 of a row is its glossary. Items that are plain strings, or objects without content, hold
// no tags and are passed over.
std::vector<json> tags_in(const json& row, const std::string& tag) {
  std::vector<json> out;
  for (const json& item : row[5]) {
    if (item.is_object() && item.contains("content")) find_tags(item["content"], tag, out);
  }
  return out;
}

TEST(YomitanArchive, KokugoTermsLinksAndGaiji) {
  TempDir dir;
  RunResult r = exporter({"--format", "yomitan", kDisc}, dir.path());
  // An assertion and not an expectation, because everything after it reads the archive that a
  // failed run would not have written.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(folder_names(dir.path()), std::vector<std::string>{"KOKUGO.zip"}) << "<DIRECTORY>.zip, nothing else";
  auto files = unzip(dir.file("KOKUGO.zip"));

  json index = json::parse(files.at("index.json"));
  EXPECT_EQ(index["title"], "テスト用国語辞典");
  EXPECT_EQ(index["format"], 3);
  EXPECT_EQ(index["author"], "Copyright (C) 2024 YOMIDO test data.");

  std::vector<json> rows = checked_terms(files);
  std::vector<std::pair<std::string, std::string>> terms;
  std::map<std::string, json> by_expression;
  for (const json& row : rows) {
    terms.emplace_back(row[0], row[1]);
    // A second row with the same expression would replace the first here; the comparison of
    // `terms` below sees every row, so such a duplicate still shows up there.
    by_expression[row[0]] = row;
  }
  // Compared as a whole and in order, so a missing term, an extra one or a changed order fails.
  // The reading keeps the kana of the book: カナ stays katakana beside the hiragana of the others.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"大作", "たいさく"}, {"対策", "たいさく"}, {"愛", "あい"},   {"恋", "こい"},
      {"仮名", "カナ"},     {"水", "みず"},       {"辞書", "じしょ"}, {"CD-ROM", "シーディーロム"}};
  EXPECT_EQ(terms, expected);

  // References look up the target's expression.
  std::vector<json> links = tags_in(by_expression["対策"], "a");
  // An expression absent from the archive would give a null row from operator[], and reading field
  // 5 of it throws, so the test fails in that case as well.
  ASSERT_EQ(links.size(), 1u);
  // The link text keeps the whole heading たいさく【大作】, while the address asks for 大作 alone, the form
  // under which the term is stored.
  EXPECT_EQ(links[0]["href"], lookup_href("大作"));
  EXPECT_EQ(links[0]["content"], json::parse(R"(["たいさく【大作】"])"));
  links = tags_in(by_expression["愛"], "a");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]["href"], lookup_href("恋"));

  // The gaiji have no character: their bitmaps, full and half width, are
  // PNG images in the archive.
  std::vector<json> images = tags_in(by_expression["辞書"], "img");
  // Both gaiji have the code A121, one in the full-width set and one in the half-width set. The z
  // or h before the code keeps their files apart, and the width is 1.0 or 0.5 for a height of 1.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0]["path"], "gaiji/zA121.png");
  EXPECT_EQ(images[0]["width"], 1.0);
  EXPECT_EQ(images[0]["alt"], "{z:A121}");
  EXPECT_EQ(images[1]["path"], "gaiji/hA121.png");
  EXPECT_EQ(images[1]["width"], 0.5);
  EXPECT_EQ(images[1]["alt"], "{h:A121}");
  for (const json& img : images) {
    EXPECT_EQ(img["height"], 1);
    // The first eight bytes are the PNG signature, so this checks that the stored data is a real
    // PNG stream and not the raw bitmap.
    EXPECT_EQ(files.at(img["path"]).substr(0, 8), "\x89PNG\r\n\x1a\n");
  }
  // Equal data would mean that one of the two sets had been used for both names.
  EXPECT_NE(files.at("gaiji/zA121.png"), files.at("gaiji/hA121.png"));
  // Emphasis and indentation as styles; the heading line left to the term.
  EXPECT_EQ(by_expression["大作"][5][0]["content"], json::parse(R"([
      {"tag": "div", "content": ["大掛かりな作品。"]},
      {"tag": "div", "content": [{"tag": "span", "style": {"fontWeight": "bold"}, "content": ["大作"]}, "を仕上げる。"]}])"));
  std::vector<json> divs = tags_in(by_expression["愛"], "div");
  // The count is asserted first, since indexing divs[1] in a shorter vector would be undefined
  // behaviour.
  ASSERT_EQ(divs.size(), 2u);
  EXPECT_EQ(divs[1]["style"], json::parse(R"({"marginLeft": 1})"));
}

// The picture book's colour graphics are stored as the book holds them and
// shown where the entry has them.
TEST(YomitanArchive, ColourGraphicsStoredAndShown) {
  const std::string disc = std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc";
  TempDir dir;
  RunResult r = exporter({"--format", "yomitan", disc}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  auto files = unzip(dir.file("PICTURE.zip"));
  std::vector<json> rows = checked_terms(files);
  std::map<std::string, json> by_expression;
  for (const json& row : rows) by_expression[row[0]] = row;

  // The same book is opened again through the library, which gives the expected bytes
  // independently of what the exporter wrote.
  Disc picture = Disc::open(disc);
  Book book = picture.book(0);
  // Each at the size its own header gives (the book's pictures are tiny).
  const std::vector<std::tuple<std::string, int32_t, std::string, int>> graphics = {
      {"金魚", 12288, "graphics/12288.bmp", 4}, {"桜", 12398, "graphics/12398.jpg", 8}};
  // The position names the file, as in 12288 to graphics/12288.bmp, and the extension follows the
  // kind of picture. Each picture is square, so one number, `side`, serves for width and height.
  for (const auto& [expression, position, path, side] : graphics) {
    std::vector<json> images = tags_in(by_expression[expression], "img");
    ASSERT_EQ(images.size(), 1u) << expression;
    EXPECT_EQ(images[0]["path"], path);
    EXPECT_EQ(images[0]["width"], side) << path;
    EXPECT_EQ(images[0]["height"], side) << path;
    std::optional<std::vector<uint8_t>> data = book.color_graphic(position);
    // An empty optional must stop the test here, because the next line dereferences it.
    ASSERT_TRUE(data) << position;
    // unzip gives file data as strings, so the bytes are copied into one; the comparison covers
    // the full length, zero bytes included.
    EXPECT_EQ(files.at(path), std::string(data->begin(), data->end())) << path;
  }
  EXPECT_EQ(tags_in(by_expression["桜"], "a")[0]["href"], lookup_href("金魚"));
  EXPECT_EQ(tags_in(by_expression["鈴"], "img").size(), 2u) << "the two gaiji";
}

TEST(YomitanArchive, HeadingsWithoutReadingAndAnOutputName) {
  TempDir dir;
  // With -o the archive takes the given name in place of the one made from the book's directory,
  // and the exporter is called without a folder of its own.
  RunResult r = exporter({"-f", "yomitan", "-B", "1", "-o", dir.file("eiwa.zip"), kDisc});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(folder_names(dir.path()), std::vector<std::string>{"eiwa.zip"});
  std::vector<json> rows = checked_terms(unzip(dir.file("eiwa.zip")));
  std::vector<std::string> expressions;
  for (const json& row : rows) {
    expressions.push_back(row[0]);
    EXPECT_EQ(row[1], "") << "no kana key: the expression is its own reading";
  }
  EXPECT_EQ(expressions, (std::vector<std::string>{"apple", "book", "dictionary", "reader", "search"}));
}

// Term banks hold at most the given number of terms, in entry order, with
// the entry's number as the sequence.
TEST(YomitanArchive, TermBanksSplitAtTheirSize) {
  TempDir dir;
  Disc disc = Disc::open(kDisc);
  Book book = disc.book(0);
  // FAIL needs a function returning void, which this lambda is. It marks the test as failed but
  // leaves only the lambda, so the listing itself carries on.
  EntryList list = list_index_entries(book, [](const std::string& m) { FAIL() << m; });
  {
    // The inner block destroys the writer before the archive is opened for reading. The last
    // argument is the number of terms per bank, set to 3 so that a handful of entries is enough to
    // cross the limit twice.
    YomitanWriter writer(dir.file("small.zip"), book, 3);
    // The calls go in this order: begin with the book's data and the list, entry once for each
    // listed entry, finish after the last one.
    writer.begin(book.info(), list);
    for (size_t i = 0; i < list.size(); ++i) {
      ListedEntry listed = list.at(i);
      Entry entry = book.entry(listed.position);
      // The heading is taken from the nodes of the entry that was just read, and has to be in
      // place before the writer gets the entry, as terms are made from heading and keys.
      listed.heading = heading_text(entry.nodes);
      writer.entry(listed, entry);
    }
    writer.finish();
  }
  auto files = unzip(dir.file("small.zip"));
  std::vector<size_t> sizes;
  for (size_t n = 1; files.count("term_bank_" + std::to_string(n) + ".json"); ++n) {
    sizes.push_back(json::parse(files.at("term_bank_" + std::to_string(n) + ".json")).size());
  }
  // Eight terms at three to a bank: two full banks and a last one with the remaining two, and no
  // empty bank after it.
  EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 2}));
  std::vector<json> rows = checked_terms(files);
  ASSERT_EQ(rows.size(), 8u);
  // The sequence counts from 1 and runs on across banks, so the first row of the second bank, i =
  // 3, has 4. Row and entry numbers agree because each entry here gives one term.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][6], i + 1);
}

TEST(YomitanTerms, FromHeadingsAndKeys) {
  // `keys` are the index keys that lead to the entry; they can supply a reading when the heading
  // has no brackets.
  struct Case {
    std::string heading;
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, std::string>> terms;
  };
  // The text before 【 is the reading and the text inside gives the expressions: あう【会う・合う・逢う】 makes
  // three terms, all read あう. Empty parts and outer spaces are dropped. 東京 has no brackets, so its
  // kana key とうきょう becomes the reading. With nothing before the bracket, 【記号】 stays whole; with
  // nothing inside, よみ【】 gives よみ without a reading; an empty heading gives no term.
  const std::vector<Case> cases = {
      {"あい【愛】", {}, {{"愛", "あい"}}},
      {"あう【会う・合う・逢う】", {}, {{"会う", "あう"}, {"合う", "あう"}, {"逢う", "あう"}}},
      {"あう【会う・・合う 】", {}, {{"会う", "あう"}, {"合う", "あう"}}},
      {"　かな【仮名】　", {}, {{"仮名", "かな"}}},
      {"東京", {"東京", "とうきょう"}, {{"東京", "とうきょう"}}},
      {"アップル", {"アップル"}, {{"アップル", ""}}},
      // A kana heading is its own reading: not the index's copy in the other kana.
      {"アイスクリーム", {"アイスクリーム", "あいすくりーむ"}, {{"アイスクリーム", ""}}},
      {"ヴァイオリン", {"ヴァイオリン", "ゔぁいおりん"}, {{"ヴァイオリン", ""}}},
      {"アーツ・アンド・クラフツ", {"あーつあんどくらふつ"}, {{"アーツ・アンド・クラフツ", ""}}},
      {"すし", {"すし", "スシ"}, {{"すし", ""}}},
      // ・ splits spellings only where each part holds a kanji.
      {"あーつあんどくらふつうんどう【アーツ・アンド・クラフツ運動】", {},
       {{"アーツ・アンド・クラフツ運動", "あーつあんどくらふつうんどう"}}},
      {"ぱっくすりー【ＰＡＣ・３】", {}, {{"ＰＡＣ・３", "ぱっくすりー"}}},
      {"しま【島・しま】", {}, {{"島・しま", "しま"}}},
      {"ひととき【一時・一刻】", {}, {{"一時", "ひととき"}, {"一刻", "ひととき"}}},
      {"アティックス【ＡＴＩＣＳ】", {"アティックス", "ＡＴＩＣＳ"}, {{"ＡＴＩＣＳ", "アティックス"}}},
      {"apple", {}, {{"apple", ""}}},
      {"【記号】", {}, {{"【記号】", ""}}},
      {"よみ【】", {}, {{"よみ", ""}}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    ListedEntry listed;
    listed.heading = c.heading;
    listed.keys = c.keys;
    std::vector<std::pair<std::string, std::string>> terms;
    // Terms are turned into pairs because pairs of strings can be compared and printed by the test
    // library as they are.
    for (const Term& t : entry_terms(listed)) terms.emplace_back(t.expression, t.reading);
    EXPECT_EQ(terms, c.terms) << c.heading;
  }
}

TEST(YomitanIndex, AuthorFromTheRightsNotice) {
  struct Case {
    std::string notice, author;
  };
  const std::vector<Case> cases = {
      {"辞典\nCopyright (C) 1995 出版社\n無断転載禁止\n", "Copyright (C) 1995 出版社"},
      {"辞典\n著作権　出版社\n", "著作権　出版社"},
      {"出版社\n\n編者\n", "出版社 編者"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(author_from_notice(c.notice), c.author) << c.notice;
}

// Nodes as the library gives them, for what the freepwing books lack.
Node text(const std::string& t) { return {.kind = Node::Kind::text, .text = t}; }
Node kind(Node::Kind k) { return {.kind = k}; }

TEST(YomitanContent, GraphicsGaijiAttributesAndLinks) {
  // Three lines of an entry: the heading, which must not appear in the content; two graphics with
  // captions; and an indented line with attributes, gaiji and references. The two line breaks at
  // the end must not add empty div elements.
  std::vector<Node> nodes = {
      kind(Node::Kind::keyword_start), text("えき【駅】"), kind(Node::Kind::keyword_end), kind(Node::Kind::line_break),
      {.kind = Node::Kind::color_graphic_start, .position = 4096, .type = 0x1209}, text("写真"),
      kind(Node::Kind::color_graphic_end),
      {.kind = Node::Kind::color_graphic_start, .position = 8192, .type = 0x1209}, text("欠けた図"),
      kind(Node::Kind::color_graphic_end), kind(Node::Kind::line_break),
      {.kind = Node::Kind::indent, .level = 2},
      {.kind = Node::Kind::attribute_start, .attribute = Node::Attribute::italic}, text("i"),
      {.kind = Node::Kind::attribute_end, .attribute = Node::Attribute::italic},
      {.kind = Node::Kind::attribute_start, .attribute = Node::Attribute::superscript}, text("2"),
      {.kind = Node::Kind::attribute_end, .attribute = Node::Attribute::superscript},
      {.kind = Node::Kind::gaiji, .code = 0xB021, .full_width = true},
      {.kind = Node::Kind::gaiji, .text = "é", .code = 0xA122, .full_width = false},
      {.kind = Node::Kind::gaiji, .code = 0xB022, .full_width = true},
      kind(Node::Kind::reference_start), text("→駅前"), {.kind = Node::Kind::reference_end, .position = 6000},
      kind(Node::Kind::reference_start), text("どこか"), {.kind = Node::Kind::reference_end, .position = 10},
      kind(Node::Kind::line_break), kind(Node::Kind::line_break)};
  // The converter asks these three callbacks, in order, for the image of a gaiji, the image of a
  // graphic, and the expression a reference leads to, so the test needs neither a book nor an
  // archive.
  ContentSources sources{
      [](const Node& n) -> std::optional<StoredImage> {
        // Three gaiji take three ways: B021 has an image; A122 has text, é, and is written as
        // that; B022 has neither and falls back to its code as {z:B022}.
        if (n.code == 0xB021) return StoredImage{"gaiji/zB021.png", 16, 16};
        return std::nullopt;
      },
      [](const Node& n) -> std::optional<StoredImage> {
        // A size of 0 by 0 stands for one that is not known, and the expected image then has no
        // width or height. The graphic at 8192 has no image at all, so only its caption is left.
        if (n.position == 4096) return StoredImage{"graphics/4096.jpg", 0, 0};
        return std::nullopt;
      },
      [](int32_t position, const std::string& t) { return position == 6000 ? std::string("駅前") : t; }};
  json content = structured_content(nodes, sources);
  // Objects compare without regard to the order of their keys, but arrays compare in order, so the
  // sequence of the text is checked. Position 6000 resolves to 駅前, not the shown →駅前; position 10
  // resolves to nothing better than its own text, どこか. Both are percent-encoded as UTF-8.
  EXPECT_EQ(content, json::parse(R"([
    {"tag": "div", "content": [
      {"tag": "img", "path": "graphics/4096.jpg", "collapsible": true, "collapsed": false},
      {"tag": "span", "content": ["写真"]},
      {"tag": "span", "content": ["欠けた図"]}]},
    {"tag": "div", "style": {"marginLeft": 2}, "content": [
      {"tag": "span", "style": {"fontStyle": "italic"}, "content": ["i"]},
      {"tag": "span", "style": {"verticalAlign": "super", "fontSize": "smaller"}, "content": ["2"]},
      {"tag": "img", "path": "gaiji/zB021.png", "width": 1.0, "height": 1, "sizeUnits": "em",
       "appearance": "monochrome", "background": false, "collapsible": false, "collapsed": false,
       "verticalAlign": "text-bottom", "alt": "{z:B021}"},
      "é", "{z:B022}",
      {"tag": "a", "href": "?query=%E9%A7%85%E5%89%8D&wildcards=off", "content": ["→駅前"]},
      {"tag": "a", "href": "?query=%E3%81%A9%E3%81%93%E3%81%8B&wildcards=off", "content": ["どこか"]}]}])"));

  Problems problems;
  // The content is wrapped in a complete row so that the format's checker can judge it as well.
  // The two image names passed as the archive's files are needed, since a path outside that set
  // counts as a problem.
  json bank = json::array({json::array({"駅", "えき", "", "", 0,
                                        json::array({{{"type", "structured-content"}, {"content", content}}}), 1, ""})});
  check_term_bank(bank, {"graphics/4096.jpg", "gaiji/zB021.png"}, problems);
  EXPECT_EQ(problems, Problems{});
}

TEST(YomitanContent, ImagesAtTheirOwnSizeNarrowTextAtTheTextsSize) {
  // The same picture comes twice: first on a line that holds only the picture and its caption,
  // then on a line after the text 印. The last line has narrow text and a subscript.
  std::vector<Node> nodes = {
      kind(Node::Kind::keyword_start), text("えき【駅】"), kind(Node::Kind::keyword_end), kind(Node::Kind::line_break),
      {.kind = Node::Kind::color_graphic_start, .position = 4096, .type = 0x1209}, text("写真"),
      kind(Node::Kind::color_graphic_end), kind(Node::Kind::line_break),
      text("印"), {.kind = Node::Kind::color_graphic_start, .position = 4096, .type = 0x1209},
      kind(Node::Kind::color_graphic_end), kind(Node::Kind::line_break),
      {.kind = Node::Kind::attribute_start, .attribute = Node::Attribute::narrow}, text("H"),
      {.kind = Node::Kind::attribute_end, .attribute = Node::Attribute::narrow},
      {.kind = Node::Kind::attribute_start, .attribute = Node::Attribute::subscript}, text("2"),
      {.kind = Node::Kind::attribute_end, .attribute = Node::Attribute::subscript}};
  // Every graphic gets the same stored image of 40 by 20, so the differences in the result come
  // only from where it stands.
  ContentSources sources{[](const Node&) { return std::optional<StoredImage>(); },
                         [](const Node&) { return std::optional<StoredImage>(StoredImage{"graphics/4096.jpg", 40, 20}); },
                         [](int32_t, const std::string& t) { return t; }};
  // On its own line the picture keeps its 40 by 20. Beside text it is one em high and 40 / 20 =
  // 2.0 em wide, so that it fits the line. Its empty caption still leaves an empty span, and
  // narrow text gets a span without a style.
  EXPECT_EQ(structured_content(nodes, sources), json::parse(R"([
    {"tag": "div", "content": [
      {"tag": "img", "path": "graphics/4096.jpg", "collapsible": true, "collapsed": false, "width": 40, "height": 20},
      {"tag": "span", "content": ["写真"]}]},
    {"tag": "div", "content": ["印",
      {"tag": "img", "path": "graphics/4096.jpg", "collapsible": true, "collapsed": false, "width": 2.0, "height": 1,
       "sizeUnits": "em", "verticalAlign": "text-bottom"},
      {"tag": "span", "content": []}]},
    {"tag": "div", "content": [
      {"tag": "span", "content": ["H"]},
      {"tag": "span", "style": {"verticalAlign": "sub", "fontSize": "smaller"}, "content": ["2"]}]}])"));
}

TEST(ImageSize, FromEachHeader) {
  // Takes ints so that values above 127 can be listed without narrowing errors, and casts each to
  // a byte.
  auto bytes = [](std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
  };
  // Each buffer ends where its header does: 14 + 40 bytes for the BMP, 14 + 12 for the older OS/2
  // form, and 24 for a PNG up to the end of its height. They start as zeros, so only the bytes
  // that matter are set.
  std::vector<uint8_t> bmp(54, 0), os2(26, 0), png(24, 0);
  // Little-endian fields: the width is 0x2C + 0x01 * 256 = 300, and the height 0xFFFFFFF6 is -10
  // as a signed number. The sign only tells the row order, so the expected height is 10.
  bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 0x2C, bmp[19] = 0x01, bmp[22] = 0xF6, bmp[23] = 0xFF,
  bmp[24] = 0xFF, bmp[25] = 0xFF;  // 300 wide, -10 high (rows top down)
  // A header size of 12 selects the older layout, whose width and height are 16-bit fields at 18
  // and 20, not 32-bit ones at 18 and 22.
  os2[0] = 'B', os2[1] = 'M', os2[14] = 12, os2[18] = 7, os2[20] = 5;
  // PNG numbers are big-endian, so the low bytes of width and height are the last of each field,
  // at 19 and 23.
  png[0] = 0x89, png[1] = 'P', png[2] = 'N', png[3] = 'G', png[19] = 64, png[23] = 48;
  // A JFIF segment, then a baseline frame of 17 lines of 33 samples.
  std::vector<uint8_t> jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46, 0xFF, 0xFF, 0xC0, 0x00, 0x0B, 0x08,
                                     0x00, 0x11, 0x00, 0x21, 0x01, 0x01, 0x11, 0x00});
  struct Case {
    const char* label;
    std::vector<uint8_t> data;
    std::optional<std::pair<int, int>> size;
  };
  // The first JPEG segment has length 4, counting its own two length bytes, so the frame marker
  // follows at byte 8 and holds the height before the width. Cutting at 16 bytes leaves half of
  // the width, which must give no size. A segment length of 0, a width of 0, and data of no known
  // kind give none either.
  const std::vector<Case> cases = {
      {"bmp", bmp, std::pair{300, 10}},
      {"os2 bmp", os2, std::pair{7, 5}},
      {"png", png, std::pair{64, 48}},
      {"jpeg", jpeg, std::pair{33, 17}},
      {"jpeg cut in its frame", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 16), std::nullopt},
      {"jpeg without a frame", bytes({0xFF, 0xD8, 0xFF, 0xD9}), std::nullopt},
      {"jpeg segment of length 0", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0}), std::nullopt},
      {"bmp cut", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20), std::nullopt},
      {"bmp of no width", std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
       std::nullopt},
      {"nothing", {}, std::nullopt},
      {"text", bytes({'R', 'I', 'F', 'F'}), std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ImageSize> got = image_size(c.data);
    // Presence is compared first and stops the test on a difference, so below `got` and `c.size`
    // are both set or both empty, and *c.size is valid.
    ASSERT_EQ(got.has_value(), c.size.has_value()) << c.label;
    if (got) {
      EXPECT_EQ(std::pair(got->width, got->height), *c.size) << c.label;
    }
  }
}

// The checker itself catches what an archive must not hold.
TEST(YomitanRules, CatchBrokenRows) {
  struct Case {
    const char* bank;
    size_t problems;
  };
  // The first row is sound, with null definition tags and plain text in the glossary. Each other
  // row breaks one rule: a field too few, a score given as a string, an unknown tag, a link that
  // is no lookup, an image outside the archive, a style value that is not allowed, and content
  // inside br. Exactly one problem is expected, so a fault must not be reported twice.
  const std::vector<Case> cases = {
      {R"([["a", "b", null, "", 0, ["text"], 1, ""]])", 0},
      {R"([["a", "b", "", "", 0, [], 1]])", 1},
      {R"([["a", "b", "", "", "0", [], 1, ""]])", 1},
      {R"([["a", "b", "", "", 0, [{"type": "structured-content", "content": {"tag": "p"}}], 1, ""]])", 1},
      {R"([["a", "b", "", "", 0, [{"type": "structured-content", "content": {"tag": "a", "href": "x"}}], 1, ""]])", 1},
      {R"([["a", "b", "", "", 0, [{"type": "structured-content", "content": {"tag": "img", "path": "no.png"}}], 1, ""]])", 1},
      {R"([["a", "b", "", "", 0, [{"type": "structured-content", "content": {"tag": "span", "style": {"fontWeight": "heavy"}}}], 1, ""]])", 1},
      {R"([["a", "b", "", "", 0, [{"type": "structured-content", "content": {"tag": "br", "content": "x"}}], 1, ""]])", 1},
  };
  for (const Case& c : cases) {
    Problems problems;
    // The set of files is empty, which is what makes the path no.png a broken one.
    check_term_bank(json::parse(c.bank), {}, problems);
    EXPECT_EQ(problems.size(), c.problems) << c.bank;
  }
}

}  // namespace
}  // namespace yomido::test
