// The JSON API answered by the handler, on the freepwing books: every
// endpoint against what the library gives, and every bad request with its
// status and a JSON error.
#include <png.h>

#include <cstring>
#include <set>

#include "tests/web/web_fixture.h"
#include "web/entry_view.h"

namespace yomido::web::test {
namespace {

using nlohmann::json;

TEST_F(ApiTest, BooksListsEveryBookWithItsStableIdAndParts) {
  json books = get_json("/api/books")["books"];
  // Two books, listed in the order of their numbers on the disc; library_book(0) and
  // library_book(1) in the tests below follow the same order.
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(books[0]["id"], "kokugo");
  EXPECT_EQ(books[0]["title"], "テスト用国語辞典");
  EXPECT_EQ(books[0]["directory"], "KOKUGO");
  EXPECT_EQ(books[0]["disc"], kFreepwingDisc);
  EXPECT_EQ(books[0]["layout"], "epwing");
  EXPECT_EQ(books[0]["menu"], true);
  EXPECT_EQ(books[0]["copyright"], true);
  EXPECT_EQ(books[1]["id"], "eiwa");
  EXPECT_EQ(books[1]["title"], "テスト用英和辞典");
  EXPECT_EQ(books[1]["menu"], false);
  EXPECT_EQ(books[1]["copyright"], true);
  // The search modes each book has: kokugo's conditional index; compound
  // definitions neither book has.
  EXPECT_EQ(books[0]["conditional"], true);
  EXPECT_EQ(books[1]["conditional"], false);
  EXPECT_EQ(books[0]["compound"], json::array());
}

// The hits of a search as the library gives them, one per entry.
std::vector<std::pair<std::string, int32_t>> library_hits(const std::string& word, SearchMode mode) {
  std::vector<std::pair<std::string, int32_t>> hits;
  const char* ids[] = {"kokugo", "eiwa"};
  for (int number = 0; number < 2; ++number) {
    // The disc is opened anew here, so the expected hits do not pass through the API under test.
    Book book = Disc::open(kFreepwingDisc).book(number);
    // Positions count within one book, so the set starts empty for each; a number met in both
    // books is two entries.
    std::set<int32_t> seen;
    for (const Hit& hit : book.search(word, {mode, 1000, 0}).hits) {
      // Several keys can lead to one entry, as BOOK and BOOKS do; the first hit keeps its place
      // and later ones are dropped.
      if (seen.insert(hit.position).second) hits.emplace_back(ids[number], hit.position);
    }
  }
  return hits;
}

TEST_F(ApiTest, SearchGivesTheLibrarysHitsOfEveryBookOncePerEntry) {
  struct Case {
    const char* word;
    const char* mode;
    SearchMode library_mode;
    size_t expected;
  } cases[] = {
      {"たい", "prefix", SearchMode::prefix, 2},    {"たいさく", "exact", SearchMode::exact, 2},
      {"カナ", "exact", SearchMode::exact, 1},      {"かな", "suffix", SearchMode::suffix, 1},
      {"book", "prefix", SearchMode::prefix, 1},    // keys BOOK and BOOKS: one entry
      {"s", "suffix", SearchMode::suffix, 1},       {"ＣＤ", "prefix", SearchMode::prefix, 1},
      {"ない語", "prefix", SearchMode::prefix, 0},
  };
  for (const Case& c : cases) {
    json result = get_json("/api/search?q=" + url_encode(c.word) + "&mode=" + c.mode);
    auto expected = library_hits(c.word, c.library_mode);
    // The count written in the table is checked for both sides: if the library and the API both
    // found nothing, comparing them alone would pass.
    ASSERT_EQ(result["hits"].size(), c.expected) << c.word;
    ASSERT_EQ(expected.size(), c.expected) << c.word;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(result["hits"][i]["book"], expected[i].first) << c.word;
      EXPECT_EQ(result["hits"][i]["position"], expected[i].second) << c.word;
    }
    EXPECT_EQ(result["truncated"], false) << c.word;
  }
}

// The conditional search: the words split at blanks (also ideographic
// ones), the entries each of them reaches, in the books that have the
// index; the compound search in the books that have the definition.
TEST_F(ApiTest, ConditionalAndCompoundSearchesAsTheLibraryGivesThem) {
  // Each row gives the query and the words it must split into. The second and third differ in the
  // blank, ASCII or ideographic; in the last, blanks at the ends and a doubled one between must
  // give no empty words.
  struct Case {
    const char* q;
    std::vector<std::string> words;
  } cases[] = {{"心", {"心"}}, {"心 思い", {"心", "思い"}}, {"心　思い", {"心", "思い"}}, {" 心  液体 ", {"心", "液体"}}};
  for (const Case& c : cases) {
    json hits = get_json("/api/search?mode=conditional&q=" + url_encode(c.q))["hits"];
    // The library gets the words already split, so equal hits show that the API split the query
    // the same way.
    std::vector<Hit> expected = library_book(0).search_conditional(c.words).hits;
    ASSERT_EQ(hits.size(), expected.size()) << c.q;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(hits[i]["book"], "kokugo") << c.q;
      EXPECT_EQ(hits[i]["position"], expected[i].position) << c.q;
    }
  }
  // A fixed count, because the loop above would also pass with no hits on either side.
  EXPECT_EQ(get_json("/api/search?mode=conditional&q=" + url_encode("心"))["hits"].size(), 2u);
  // The request is well formed, and with no book that has the definition it gives an empty list,
  // not an error.
  EXPECT_EQ(get_json("/api/search?mode=compound&definition=1&q=" + url_encode("心"))["hits"], json::array());
}

TEST_F(ApiTest, SearchHitsCarryPlainAndHtmlHeadings) {
  json hit = get_json("/api/search?q=" + url_encode("じしょ") + "&mode=exact")["hits"][0];
  std::vector<Hit> expected = library_book(0).search("じしょ", {SearchMode::exact, 10, 0}).hits;
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(hit["book"], "kokugo");
  EXPECT_EQ(hit["heading"], plain_text(expected[0].heading));
  EXPECT_EQ(hit["heading_html"], heading_html(expected[0].heading, EntryUrls{"kokugo"}));
  EXPECT_EQ(hit["key"], "じしょ");
  // Its gaiji is the book's bitmap.
  std::string html = hit["heading_html"];
  // rfind() from position 0 can only match at the very start, so 0 means that the heading begins
  // this way; the same test is used for texts further down.
  EXPECT_EQ(html.rfind("じしょ【辞書】<img class=\"gaiji ", 0), 0u) << html;
  // The image's address stands in an HTML attribute, so its ampersands are escaped.
  EXPECT_NE(html.find("&amp;code=A121&amp;width="), std::string::npos) << html;
  // With no mode given the search still finds a longer word by its beginning.
  EXPECT_EQ(get_json("/api/search?q=" + url_encode("たい"))["hits"][0]["heading"], "たいさく【大作】");
}

TEST_F(ApiTest, SearchPagesThroughHitsWithLimitAndOffset) {
  // This word has two entries in all, 2050 and 2118. With limit=1 one is left over and truncated
  // is true; offset=1 starts at the second, after which nothing follows; offset=2 is past the end
  // and gives an empty list.
  std::string word = "/api/search?q=" + url_encode("たい");
  json first = get_json(word + "&limit=1");
  ASSERT_EQ(first["hits"].size(), 1u);
  EXPECT_EQ(first["hits"][0]["position"], 2050);
  EXPECT_EQ(first["truncated"], true);
  json second = get_json(word + "&limit=1&offset=1");
  ASSERT_EQ(second["hits"].size(), 1u);
  EXPECT_EQ(second["hits"][0]["position"], 2118);
  EXPECT_EQ(second["truncated"], false);
  EXPECT_EQ(get_json(word + "&offset=2")["hits"].size(), 0u);
}

// The disc given twice: four books, the second disc's with -2.
TEST(ApiOverTwoDrives, SearchLimitCountsOverAllBooksInTheShelfsOrder) {
  std::vector<std::string> problems;
  Shelf shelf = Shelf::open({kFreepwingDisc, kFreepwingDisc}, "", problems);
  Api api(shelf);
  auto get = [&](const std::string& target) {
    Response response = api.handle(parse_target("GET", target));
    EXPECT_EQ(response.status, 200) << target << ": " << response.body;
    return json::parse(response.body);
  };
  std::vector<std::string> ids;
  // Kept in a variable, since a loop straight over the books of get()'s result would refer into a
  // temporary value that may be gone before the first step.
  json books = get("/api/books");
  for (const json& book : books["books"]) ids.push_back(book["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"kokugo", "eiwa", "kokugo-2", "eiwa-2"}));

  // Hits of each book in index order, books in the shelf's order whatever
  // order the query names them in.
  std::string word = "/api/search?q=" + url_encode("たい");
  // Each of the two books has two hits. The limit of 3 counts through both: two from kokugo, one
  // from kokugo-2, and one left over, which truncated tells.
  json three = get(word + "&limit=3&books=kokugo-2,kokugo");
  ASSERT_EQ(three["hits"].size(), 3u);
  std::vector<std::pair<std::string, int>> seen;
  for (const json& hit : three["hits"]) seen.emplace_back(hit["book"], hit["position"]);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"kokugo", 2050}, {"kokugo", 2118}, {"kokugo-2", 2050}}));
  EXPECT_EQ(three["truncated"], true);
  // The offset counts through the books as well: it skips both hits of kokugo and the first of
  // kokugo-2.
  json rest = get(word + "&limit=3&offset=3&books=kokugo-2,kokugo");
  ASSERT_EQ(rest["hits"].size(), 1u);
  EXPECT_EQ(rest["hits"][0]["book"], "kokugo-2");
  EXPECT_EQ(rest["hits"][0]["position"], 2118);
  EXPECT_EQ(rest["truncated"], false);
  EXPECT_EQ(get(word)["hits"].size(), 4u);
  EXPECT_EQ(get(word + "&books=eiwa,eiwa-2")["hits"].size(), 0u);
}

TEST_F(ApiTest, EntryEqualsTheLibrarysEntry) {
  for (int32_t position : {2050, 2118, 2340, 2536}) {
    json entry = get_json("/api/entry?book=kokugo&position=" + std::to_string(position));
    Entry expected = library_book(0).entry(position);
    EXPECT_EQ(entry["book"], "kokugo");
    EXPECT_EQ(entry["position"], position);
    EXPECT_EQ(entry["next"], expected.next);
    EXPECT_EQ(entry["text"], plain_text(expected.nodes));
    EXPECT_EQ(entry["html"], view_entry(expected.nodes, EntryUrls{"kokugo"}).html);
    EXPECT_TRUE(entry["graphics"].is_array());
    EXPECT_TRUE(entry["sounds"].is_array());
  }
}

TEST_F(ApiTest, EntryListsItsReferencesAndLinksThem) {
  json entry = get_json("/api/entry?book=kokugo&position=2118");
  EXPECT_EQ(entry["text"], "たいさく【対策】\n状況に応じてとる手段や策略。\n→たいさく【大作】\n");
  EXPECT_EQ(entry["references"], json::parse(R"([{"text": "たいさく【大作】", "position": 2050}])"));
  // The link has both an address of its own, which the server answers with the page, and the bare
  // position beside it.
  EXPECT_NE(entry["html"].get<std::string>().find(
                "<a class=\"reference\" href=\"/entry/kokugo/2050\" data-position=\"2050\">たいさく【大作】</a>"),
            std::string::npos);
  // The reference's target is an entry of its own.
  EXPECT_EQ(get_json("/api/entry?book=kokugo&position=2050")["text"].get<std::string>().rfind("たいさく【大作】", 0),
            0u);
}

// A reference whose text begins with narrow text reads whole, with its
// target; a word typed as the heading shows it finds its entry.
TEST_F(ApiTest, NarrowTextReferenceReadsWholeAndHeadingWordsFindTheirEntry) {
  json book = get_json("/api/entry?book=eiwa&position=2120");
  EXPECT_EQ(book["text"], "book\n本、書物。\n→dictionary\n");
  EXPECT_EQ(book["references"], json::parse(R"([{"text": "dictionary", "position": 2194}])"));
  EXPECT_NE(book["html"].get<std::string>().find(
                "<a class=\"reference\" href=\"/entry/eiwa/2194\" data-position=\"2194\"><span class=\"narrow\">dictionary</span></a>"),
            std::string::npos);
  // The wide letters without a hyphen serve as the reference. The other spellings differ in width,
  // case and hyphen and must give identical hits, key and heading included.
  json as_stored = get_json("/api/search?q=" + url_encode("ＣＤＲＯＭ") + "&books=kokugo")["hits"];
  ASSERT_EQ(as_stored.size(), 1u);
  for (const char* word : {"CD-ROM", "cd-rom", "ＣＤ－ＲＯＭ"}) {
    EXPECT_EQ(get_json("/api/search?q=" + url_encode(word) + "&books=kokugo")["hits"], as_stored) << word;
  }
}

TEST_F(ApiTest, EntryInsideAnEntryIsReadFromThereAndNextLeadsOn) {
  json entry = get_json("/api/entry?book=kokugo&position=2050");
  json next = get_json("/api/entry?book=kokugo&position=" + std::to_string(entry["next"].get<int>()));
  EXPECT_EQ(next["text"].get<std::string>().rfind("たいさく【対策】", 0), 0u);
  // 2052 is no entry's start but lies 2 behind 2050; that is no error, and the text is read from
  // there.
  Entry inside = library_book(0).entry(2052);
  EXPECT_EQ(get_json("/api/entry?book=kokugo&position=2052")["text"], plain_text(inside.nodes));
}

// The entry before is the library's, in the shape of an entry; its next
// leads back to the entry it came from.
TEST_F(ApiTest, PreviousGivesTheEntryBefore) {
  Book book = library_book(0);
  // 2122 is 4 behind 2118, where an entry begins, so the way back is also tried from a place that
  // is not a start.
  for (int32_t position : {2118, 2122, 2340, 2536}) {
    json entry = get_json("/api/previous?book=kokugo&position=" + std::to_string(position));
    std::optional<int32_t> before = book.entry_before(position);
    // Stops the test here, as the lines below read the value and an empty optional has none.
    ASSERT_TRUE(before) << position;
    EXPECT_EQ(entry["position"], *before);
    EXPECT_EQ(entry["text"], plain_text(book.entry(*before).nodes));
    EXPECT_EQ(entry["next"], book.entry(*before).next);
    // 次 from there shows the entry it came from.
    json back = get_json("/api/entry?book=kokugo&position=" + std::to_string(entry["next"].get<int>()));
    // Texts are compared, not positions: what counts is that the same entry is shown.
    EXPECT_EQ(back["text"], get_json("/api/entry?book=kokugo&position=" + std::to_string(position))["text"]);
  }
}

TEST_F(ApiTest, MenuAndCopyrightHaveTheEntryShape) {
  json menu = get_json("/api/menu?book=kokugo");
  std::optional<Entry> expected = library_book(0).menu();
  ASSERT_TRUE(expected);
  EXPECT_EQ(menu["position"], expected->position);
  EXPECT_EQ(menu["text"], plain_text(expected->nodes));
  EXPECT_EQ(menu["references"].size(), 2u);
  json copyright = get_json("/api/copyright?book=eiwa");
  EXPECT_EQ(copyright["text"], plain_text(library_book(1).copyright()->nodes));
  EXPECT_EQ(get("/api/menu?book=eiwa").status, 404);
}

// A PNG decoded to one byte a pixel: its alpha.
std::vector<uint8_t> decode_alpha(const std::string& png, int& width, int& height) {
  png_image image;
  // libpng's simplified interface wants the structure zeroed and its version set before reading
  // begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // A failure here or below returns no pixels and leaves width and height untouched; the caller
  // set them to 0, so its comparison with the size of a real bitmap fails.
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  // Two bytes a pixel, grey and then alpha. The format has to be set before PNG_IMAGE_SIZE, which
  // computes the buffer from it.
  image.format = PNG_FORMAT_GA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<uint8_t> alpha;
  for (size_t i = 1; i < pixels.size(); i += 2) alpha.push_back(pixels[i]);
  return alpha;
}

TEST_F(ApiTest, GaijiPngsDecodeToTheFontsBits) {
  // The two rows ask for the same code in half and in full width; they also show that hex digits
  // may be small letters and that the size may be left out.
  struct Case {
    const char* query;
    uint16_t code;
    bool full_width;
  } cases[] = {{"code=A121&width=half", 0xA121, false}, {"code=a121&width=full&size=16", 0xA121, true}};
  for (const Case& c : cases) {
    Response response = get(std::string("/api/gaiji?book=kokugo&") + c.query);
    ASSERT_EQ(response.status, 200) << c.query << response.body;
    EXPECT_EQ(response.content_type, "image/png");
    std::optional<Bitmap> bitmap = library_book(0).gaiji_bitmap(c.code, c.full_width);
    ASSERT_TRUE(bitmap);
    int width = 0, height = 0;
    std::vector<uint8_t> alpha = decode_alpha(response.body, width, height);
    // These stop the test, since the loops below index alpha by the bitmap's size.
    ASSERT_EQ(width, bitmap->width) << c.query;
    ASSERT_EQ(height, bitmap->height) << c.query;
    int set = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // A set bit is fully opaque, a clear one fully transparent; nothing lies between.
        EXPECT_EQ(alpha[static_cast<size_t>(y * width + x)], bitmap->pixel(x, y) ? 255 : 0) << x << "," << y;
        set += bitmap->pixel(x, y);
      }
    }
    // A blank bitmap would match a blank image, so at least one pixel has to be set.
    EXPECT_GT(set, 0) << c.query;
  }
}

TEST_F(ApiTest, PageAndItsFilesAreServed) {
  Response page = get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<script src=\"/page.js\">"), std::string::npos);
  // An entry's address is the page itself; an address of a book not served
  // or of no entry is the page too, with 404, which says so in its words.
  EXPECT_EQ(get("/entry/kokugo/2118").body, page.body);
  // An unknown book, no position, a position that is no number, and 2147483648, one more than an
  // int32_t can hold.
  for (const char* address : {"/entry/9-none/2050", "/entry/kokugo", "/entry/kokugo/x", "/entry/kokugo/2147483648"}) {
    Response response = get(address);
    EXPECT_EQ(response.status, 404) << address;
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8") << address;
    EXPECT_EQ(response.body, page.body) << address;
  }
  EXPECT_EQ(get("/page.js").content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(get("/page.css").content_type, "text/css; charset=utf-8");
  // Nothing from outside the server: no absolute URL in the page's files.
  for (const char* file : {"/", "/page.js", "/page.css"}) {
    std::string body = get(file).body;
    EXPECT_EQ(body.find("http://"), std::string::npos) << file;
    EXPECT_EQ(body.find("https://"), std::string::npos) << file;
    EXPECT_EQ(body.find("//cdn"), std::string::npos) << file;
  }
}

TEST_F(ApiTest, BadRequestsGetTheirStatusAndAJsonError) {
  // 400 is for requests that are malformed or out of range, 404 for well-formed ones that name
  // something not there. So size=17 is 400 but size=24 is 404, and position=2147483648, too large
  // for an int32_t, is 400 where 99999999 is 404. Numbers are tried at both ends: 0 and 1001 for
  // limit, -1 and 100001 for offset, 0 and 256 for definition are all refused.
  struct Case {
    const char* target;
    int status;
    const char* method = "GET";
  } cases[] = {
      {"/api/search", 400},
      {"/api/search?q=", 400},
      {"/api/search?q=a&mode=middle", 400},
      {"/api/search?q=a&limit=0", 400},
      {"/api/search?q=a&limit=1001", 400},
      {"/api/search?q=a&limit=ten", 400},
      {"/api/search?q=a&offset=-1", 400},
      {"/api/search?q=a&offset=100001", 400},
      {"/api/search?q=a&books=", 400},
      {"/api/search?q=a&books=kokugo,", 400},
      {"/api/search?q=a&q=b", 400},
      {"/api/search?q=%FF%FE", 400},
      {"/api/search?q=%E3%81", 400},       // cut short
      {"/api/search?q=%C0%AF", 400},       // overlong
      {"/api/search?q=%ED%A0%80", 400},    // a surrogate
      {"/api/search?q=%F4%90%80%80", 400}, // past U+10FFFF
      {"/api/search?q=a%00b", 400},        // would search for "a"
      {"/api/search?q=a%0Ab", 400},
      {"/api/search?q=a&books=9-none", 404},
      {"/api/search?q=a&mode=compound", 400},
      {"/api/search?q=a&mode=compound&definition=0", 400},
      {"/api/search?q=a&mode=compound&definition=256", 400},
      {"/api/search?q=a&definition=1", 400},
      {"/api/search?q=%20%E3%80%80&mode=conditional", 400},
      {"/api/entry?book=kokugo", 400},
      {"/api/entry?position=2050", 400},
      {"/api/entry?book=kokugo&position=0x802", 400},
      {"/api/entry?book=kokugo&position=2147483648", 400},
      {"/api/entry?book=kokugo&position=99999999", 404},
      {"/api/entry?book=../kokugo&position=2050", 404},
      {"/api/menu", 400},
      {"/api/menu?book=eiwa", 404},
      {"/api/copyright?book=nothing", 404},
      {"/api/gaiji?book=kokugo&code=A121", 400},
      {"/api/gaiji?book=kokugo&code=A12&width=half", 400},
      {"/api/gaiji?book=kokugo&code=G121&width=half", 400},
      {"/api/gaiji?book=kokugo&code=A121&width=wide", 400},
      {"/api/gaiji?book=kokugo&code=A121&width=half&size=17", 400},
      {"/api/gaiji?book=kokugo&code=A121&width=half&size=24", 404},
      {"/api/gaiji?book=kokugo&code=B121&width=half", 404},
      {"/api/gaiji?book=eiwa&code=A121&width=full", 404},
      {"/api/graphic?book=kokugo&position=2050", 404},
      {"/api/graphic?book=kokugo", 400},
      {"/api/sound?book=kokugo&start=10&end=10", 400},
      {"/api/sound?book=kokugo&start=0&end=99999999", 400},
      {"/api/nothing", 404},
      {"/catalogs", 404},
      {"/../catalogs", 404},
      {"/api/previous?book=kokugo", 400},
      {"/api/previous?book=9-none&position=2050", 404},
      {"/api/previous?book=kokugo&position=2050", 404},  // the first entry
      {"/api/previous?book=kokugo&position=99999999", 404},
      {"/api/books", 405, "POST"},
      {"/", 405, "DELETE"},
  };
  for (const Case& c : cases) {
    Response response = get(c.target, c.method);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.target << ": " << response.body;
    // Errors here are JSON even outside /api/, as for /catalogs; the unknown addresses under
    // /entry/ above get the page instead.
    EXPECT_EQ(response.content_type, "application/json; charset=utf-8") << c.target;
    // With false as the last argument a body that is no JSON gives a discarded value instead of an
    // exception, so the next check can fail and show the body.
    json body = json::parse(response.body, nullptr, false);
    // The checks stand in this order because indexing a string or a number by a name would throw.
    EXPECT_TRUE(body.is_object() && body["error"].is_string() && !body["error"].get<std::string>().empty())
        << c.target << ": " << response.body;
  }
}

TEST_F(ApiTest, WordsOfEveryUtf8LengthAreSearched) {
  // One, two, three and four bytes, already percent-encoded; the last is U+FFFF, the highest code
  // point of three bytes. Status 200 is asked for, with or without hits.
  for (const char* word : {"a", "%C3%A9", "%E3%81%9F", "%F0%9F%98%80", "%EF%BF%BF"}) {
    EXPECT_EQ(get(std::string("/api/search?q=") + word).status, 200) << word;
  }
}

TEST_F(ApiTest, OverlongWordIsRefused) {
  // The letter a takes one byte, so the lengths are exact: one byte over the limit is refused, the
  // limit itself is accepted.
  std::string word(max_word_bytes + 1, 'a');
  EXPECT_EQ(get("/api/search?q=" + word).status, 400);
  EXPECT_EQ(get("/api/search?q=" + std::string(max_word_bytes, 'a')).status, 200);
}

}  // namespace
}  // namespace yomido::web::test
