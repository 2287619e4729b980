// The picture book (freepwing/picture-disc): its entries list their colour
// graphics and sound, and their URLs give the bytes of the files written
// into the book, with their types. Skipped where the disc is not there.
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/web/web_fixture.h"

namespace yomido::web::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Opens the picture disc as a shelf, puts an Api on it and calls the handler directly, without a
// socket. The tests of graphics and sound go from an entry's JSON to the URL it lists, ask for
// that URL, and compare the body byte for byte with the media file in the book's source folder.
// Others cover entries without media, the audio list for Yomitan, and refused requests. SetUp
// builds a new shelf and Api for each test, so the tests share no state.
const std::string kPictureDisc = std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc";
const std::string kMedia = std::string(YOMIDO_TEST_DATA) + "/freepwing/src/picture/media/";

// A file that cannot be opened gives an empty string, not an error, so a missing source file shows
// as a failed comparison with the served body.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PictureBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp returns from it and keeps the test body from running, so no test reaches
    // api_ while it is still null. The ASSERT below stops a test in the same way.
    if (!fs::exists(kPictureDisc + "/catalogs")) GTEST_SKIP() << "no picture disc in the test data";
    std::vector<std::string> problems;
    shelf_ = std::make_unique<Shelf>(Shelf::open({kPictureDisc}, "", problems));
    ASSERT_TRUE(problems.empty());
    api_ = std::make_unique<Api>(*shelf_);
  }
  Response get(const std::string& target) { return api_->handle(parse_target("GET", target)); }
  // A wrong status is recorded and the body is parsed all the same; a body that is not JSON
  // throws, which gtest reports as a failure of the test.
  json entry(int position) {
    Response response = get("/api/entry?book=picture&position=" + std::to_string(position));
    EXPECT_EQ(response.status, 200) << response.body;
    return json::parse(response.body);
  }

  // Declared before api_ and so destroyed after it: the Api made from this shelf goes first.
  std::unique_ptr<Shelf> shelf_;
  std::unique_ptr<Api> api_;
};

TEST_F(PictureBookTest, GraphicsAreServedAsTheFilesWrittenIntoTheBook) {
  struct Case {
    int entry;
    const char* type;
    const char* file;
  } cases[] = {{2050, "image/bmp", "kingyo.bmp"}, {2158, "image/jpeg", "sakura.jpg"}};
  for (const Case& c : cases) {
    json graphics = entry(c.entry)["graphics"];
    ASSERT_EQ(graphics.size(), 1u) << c.entry;
    EXPECT_EQ(graphics[0]["type"], c.type);
    std::string url = graphics[0]["url"];
    // The JSON holds the URL as it is, the HTML attribute holds it escaped: a&b in the one is
    // a&amp;b in the other.
    EXPECT_NE(entry(c.entry)["html"].get<std::string>().find("<img class=\"graphic\" src=\"" +
                                                              std::regex_replace(url, std::regex("&"), "&amp;")),
              std::string::npos);
    Response image = get(url);
    ASSERT_EQ(image.status, 200) << url << ": " << image.body;
    EXPECT_EQ(image.content_type, c.type);
    EXPECT_EQ(whole_body(image), file_bytes(kMedia + c.file)) << url;
  }
}

TEST_F(PictureBookTest, TheSoundIsServedAsTheFileWrittenIntoTheBook) {
  json sounds = entry(2262)["sounds"];
  ASSERT_EQ(sounds.size(), 1u);
  std::string url = sounds[0]["url"];
  EXPECT_NE(entry(2262)["html"].get<std::string>().find("<audio controls"), std::string::npos);
  Response sound = get(url);
  ASSERT_EQ(sound.status, 200) << url << ": " << sound.body;
  EXPECT_EQ(sound.content_type, "audio/wav");
  EXPECT_EQ(whole_body(sound), file_bytes(kMedia + "suzu.wav"));
}

TEST_F(PictureBookTest, EntriesWithoutMediaListNone) {
  for (int position : {2372, 2426}) {
    json plain = entry(position);
    EXPECT_TRUE(plain["graphics"].empty()) << position;
    EXPECT_TRUE(plain["sounds"].empty()) << position;
  }
  // References use the same positions as entry() does: the entry with sakura.jpg points to 2050,
  // which is the entry with kingyo.bmp.
  EXPECT_EQ(entry(2158)["references"], json::parse(R"([{"text": "きんぎょ【金魚】", "position": 2050}])"));
}

// 2050 is the position of an entry that has a graphic, not of the graphic itself. Either status
// will do, but the body must be JSON with an error string.
TEST_F(PictureBookTest, GraphicPositionsWithoutAGraphicAreRefused) {
  for (const char* target : {"/api/graphic?book=picture&position=2050",
                             "/api/graphic?book=picture&position=99999999"}) {
    Response response = get(target);
    EXPECT_TRUE(response.status == 404 || response.status == 422) << target << ": " << response.status;
    EXPECT_TRUE(json::parse(response.body)["error"].is_string()) << target;
  }
}

// Yomitan's custom audio list: exactly its schema (customAudioList): an
// object of "type" (audioSourceList) and "audioSources", each source an
// object of a string "url" and an optional string "name", nothing else.
void expect_audio_list(const json& list) {
  // An ASSERT here returns from this helper only; the test that called it goes on with its next
  // statement.
  ASSERT_TRUE(list.is_object());
  EXPECT_EQ(list.size(), 2u) << list.dump();
  EXPECT_EQ(list["type"], "audioSourceList");
  ASSERT_TRUE(list["audioSources"].is_array());
  for (const json& source : list["audioSources"]) {
    ASSERT_TRUE(source.is_object());
    ASSERT_TRUE(source.contains("url") && source["url"].is_string()) << source.dump();
    // Checking each member's name, with the url required above, leaves two shapes for a source: a
    // url alone, or a url and a name.
    for (const auto& [name, value] : source.items()) {
      EXPECT_TRUE((name == "url" || name == "name") && value.is_string()) << source.dump();
    }
  }
}

TEST_F(PictureBookTest, YomitanAudioListsTheSoundsOfTheEntriesFound) {
  const std::string suzu = "/api/sound?book=picture&start=14336&end=14767";
  struct Case {
    std::string query;
    std::string host;
    std::vector<std::pair<std::string, std::string>> sources;
  };
  const std::vector<Case> cases = {
      {"term=%E9%88%B4&reading=%E3%81%99%E3%81%9A", "", {{"テスト用図鑑: すず【鈴】", suzu}}},          // 鈴 すず
      {"term=%E3%81%99%E3%81%9A", "127.0.0.1:8080", {{"テスト用図鑑: すず【鈴】", "http://127.0.0.1:8080" + suzu}}},
      {"term=nothing&reading=%E3%81%99%E3%81%9A", "[::1]:80", {{"テスト用図鑑: すず【鈴】", "http://[::1]:80" + suzu}}},
      {"term=%E5%B1%B1&reading=%E3%81%99%E3%81%9A", "", {}},  // 山 is found, and has no sound
      {"term=nothing&reading=", "", {}},
      {"term=%E9%88%B4", "evil.example/\"x", {{"テスト用図鑑: すず【鈴】", suzu}}},  // a Host that is no host: relative
  };
  for (const Case& c : cases) {
    Request request = parse_target("GET", "/api/yomitan/audio?" + c.query);
    // parse_target is given just a method and a target, so the test sets by hand the host that the
    // URLs are built from.
    request.host = c.host;
    Response response = api_->handle(request);
    ASSERT_EQ(response.status, 200) << c.query << ": " << response.body;
    EXPECT_EQ(response.content_type, "application/json; charset=utf-8");
    json list = json::parse(response.body);
    expect_audio_list(list);
    std::vector<std::pair<std::string, std::string>> sources;
    for (const json& source : list["audioSources"]) sources.emplace_back(source["name"], source["url"]);
    // Comparing whole vectors checks the number and the order of the sources as well as their
    // names and URLs.
    EXPECT_EQ(sources, c.sources) << c.query;
  }
  // The source's sound is the file written into the book.
  Response sound = get(suzu);
  ASSERT_EQ(sound.status, 200) << sound.body;
  EXPECT_EQ(sound.content_type, "audio/wav");
  EXPECT_EQ(whole_body(sound), file_bytes(kMedia + "suzu.wav"));
}

// The checks apply to the decoded value: %FF becomes a byte that cannot occur in UTF-8, and %00
// becomes a NUL. A missing term and an empty one have different messages.
TEST_F(PictureBookTest, YomitanAudioRefusals) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/api/yomitan/audio", "missing parameter term"},
      {"/api/yomitan/audio?term=", "term is empty"},
      {"/api/yomitan/audio?term=%FF", "term is not UTF-8"},
      {"/api/yomitan/audio?term=a&reading=%00", "reading holds a control character"},
      {"/api/yomitan/audio?term=a&term=b", "parameter term is given more than once"},
  };
  for (const auto& [target, error] : cases) {
    Response response = get(target);
    EXPECT_EQ(response.status, 400) << target;
    // The inner braces make an object with one pair, so a body with any further member fails.
    EXPECT_EQ(json::parse(response.body), json({{"error", error}})) << target;
  }
}

}  // namespace
}  // namespace yomido::web::test
