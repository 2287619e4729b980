// Text search through the API: the books' text_index states, the hits of
// mode=text over several books with paging, the 503 while an index is yet
// to be built, and a server that keeps no indexes.
#include <unistd.h>

#include <filesystem>

#include "tests/web/web_fixture.h"

namespace yomido::web::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The process id in the name keeps test processes that run at the same time out of each other's
// directory. The destructor removes the directory with all that was written to it.
struct IndexDir {
  fs::path path = fs::temp_directory_path() / ("yomido-web-text-" + std::to_string(::getpid()));
  ~IndexDir() { fs::remove_all(path); }
};

// The fixture's get() asks the shared Api, which has no text indexes, so this one takes the Api to
// ask.
Response get_from(const Api& api, const std::string& target) { return api.handle(parse_target("GET", target)); }

std::vector<std::string> texts(const json& hits, const char* field) {
  std::vector<std::string> out;
  for (const json& hit : hits) out.push_back(hit[field].get<std::string>());
  return out;
}

TEST(TextSearchApi, StatesWhileBuildingThenHitsFromEveryBook) {
  // Locals are destroyed in reverse order, so the directory is removed only after api and text,
  // which refer to what is declared above them, are gone.
  IndexDir dir;
  std::vector<std::string> problems;
  Shelf shelf = Shelf::open({kFreepwingDisc}, "", problems);
  TextIndexes text(shelf, dir.path.string());
  Api api(shelf, &text);
  text.open_ready();

  // Not built yet: waiting, and a text search is asked to come again.
  json books = json::parse(get_from(api, "/api/books").body)["books"];
  // These checks must come before build_in_background(): afterwards the state would depend on how
  // far the build had got.
  EXPECT_EQ(books[0]["text_index"], json({{"building", 0.0}}));
  Response busy = get_from(api, "/api/search?mode=text&q=" + url_encode("りんご"));
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.body, R"({"error":"the text index of kokugo is being built","progress":0.0})");

  std::vector<std::string> told;
  // The callback writes to told by reference, so told is read only after wait() has returned.
  text.build_in_background([&](const std::string& problem) { told.push_back(problem); });
  text.wait();
  EXPECT_EQ(told, std::vector<std::string>{});
  books = json::parse(get_from(api, "/api/books").body)["books"];
  EXPECT_EQ(books[0]["text_index"], "ready");
  EXPECT_EQ(books[1]["text_index"], "ready");

  // The query is in full-width capitals and has two words, while the entry has a plain "apple":
  // the hit shows that width and case are ignored, and snippet_html marks each place where either
  // word stands.
  Response found = get_from(api, "/api/search?mode=text&q=" + url_encode("ＡＰＰＬＥ りんご"));
  ASSERT_EQ(found.status, 200) << found.body;
  json hit = json::parse(found.body)["hits"][0];
  EXPECT_EQ(hit["book"], "eiwa");
  EXPECT_EQ(hit["heading"], "apple");
  EXPECT_EQ(hit["snippet"], "apple りんご。 an apple a day ");
  EXPECT_EQ(hit["snippet_html"], "<mark>apple</mark> <mark>りんご</mark>。 an <mark>apple</mark> a day ");
  // The same entry is looked up by its headword through the library, so that both positions are
  // checked against a second source.
  Book eiwa = Disc::open(kFreepwingDisc).book(1);
  yomido::SearchResult apple = eiwa.search("apple");
  ASSERT_EQ(apple.hits.size(), 1u);
  EXPECT_EQ(hit["position"], apple.hits[0].position);
  EXPECT_EQ(hit["heading_position"], apple.hits[0].heading_position);
  EXPECT_EQ(json::parse(found.body)["total"], 1);

  // "。" is in entries of both books: the kokugo book's first, paged over both.
  json all = json::parse(get_from(api, "/api/search?mode=text&q=" + url_encode("。") + "&limit=1000").body);
  size_t total = all["total"].get<size_t>();
  // The pages below are compared with slices of this list, so the limit of 1000 must have let all
  // hits through.
  ASSERT_EQ(all["hits"].size(), total);
  EXPECT_FALSE(all["truncated"]);
  std::vector<std::string> book_order = texts(all["hits"], "book");
  // "kokugo" sorts after "eiwa", so descending order means the kokugo hits come first. The count
  // below rules out a list with no eiwa hit at all.
  EXPECT_TRUE(std::is_sorted(book_order.begin(), book_order.end(), std::greater<>())) << "kokugo before eiwa";
  EXPECT_NE(std::count(book_order.begin(), book_order.end(), "eiwa"), 0);
  // The last offset gives a short page: with a total of 10 it is 8, the page holds hits 8 and 9,
  // and truncated is false since 12 is not below 10.
  for (size_t offset : {size_t{0}, size_t{3}, total - 2}) {
    SCOPED_TRACE(offset);
    json page = json::parse(
        get_from(api, "/api/search?mode=text&q=" + url_encode("。") + "&limit=4&offset=" + std::to_string(offset)).body);
    EXPECT_EQ(page["total"], total);
    json expected = json::array();
    for (size_t i = offset; i < std::min(total, offset + 4); ++i) expected.push_back(all["hits"][i]);
    EXPECT_EQ(page["hits"], expected);
    EXPECT_EQ(page["truncated"], offset + 4 < total);
  }
  // One book asked for.
  json kokugo = json::parse(get_from(api, "/api/search?mode=text&books=eiwa&q=" + url_encode("。")).body);
  EXPECT_EQ(texts(kokugo["hits"], "book"), std::vector<std::string>(kokugo["hits"].size(), "eiwa"));

  struct Case {
    std::string target;
    int status;
    std::string body;
  };
  // Bodies are compared as text, so the order of keys and the wording count too. Two quotes
  // (%22%22) are a query with nothing to find, unlike an empty q, which is an error.
  const Case cases[] = {
      {"/api/search?mode=text&q=zzzz", 200, R"({"hits":[],"total":0,"truncated":false})"},
      {"/api/search?mode=text&q=%22%22", 200, R"({"hits":[],"total":0,"truncated":false})"},
      {"/api/search?mode=text&q=", 400, R"({"error":"q is empty"})"},
      {"/api/search?mode=text&q=a&books=nope", 404, R"({"error":"no book nope"})"},
      {"/api/search?mode=texts&q=a", 400, R"({"error":"mode must be prefix, suffix, exact, conditional, compound or text"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Response r = get_from(api, c.target);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
  }
}

// The fixture makes its Api without TextIndexes. The answer is 404 and not 503, as waiting would
// not bring an index.
TEST_F(ApiTest, WithoutTextIndexesNoBookHasOne) {
  json books = get_json("/api/books")["books"];
  EXPECT_EQ(books[0]["text_index"], "none");
  Response r = get("/api/search?mode=text&q=a");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, R"({"error":"the server keeps no text indexes"})");
}

}  // namespace
}  // namespace yomido::web::test
