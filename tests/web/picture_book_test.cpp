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

const std::string kPictureDisc = std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc";
const std::string kMedia = std::string(YOMIDO_TEST_DATA) + "/freepwing/src/picture/media/";

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PictureBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPictureDisc + "/catalogs")) GTEST_SKIP() << "no picture disc in the test data";
    std::vector<std::string> problems;
    shelf_ = std::make_unique<Shelf>(Shelf::open({kPictureDisc}, "", problems));
    ASSERT_TRUE(problems.empty());
    api_ = std::make_unique<Api>(*shelf_);
  }
  Response get(const std::string& target) { return api_->handle(parse_target("GET", target)); }
  json entry(int position) {
    Response response = get("/api/entry?book=picture&position=" + std::to_string(position));
    EXPECT_EQ(response.status, 200) << response.body;
    return json::parse(response.body);
  }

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
  EXPECT_EQ(entry(2158)["references"], json::parse(R"([{"text": "きんぎょ【金魚】", "position": 2050}])"));
}

TEST_F(PictureBookTest, GraphicPositionsWithoutAGraphicAreRefused) {
  for (const char* target : {"/api/graphic?book=picture&position=2050",
                             "/api/graphic?book=picture&position=99999999"}) {
    Response response = get(target);
    EXPECT_TRUE(response.status == 404 || response.status == 422) << target << ": " << response.status;
    EXPECT_TRUE(json::parse(response.body)["error"].is_string()) << target;
  }
}

}  // namespace
}  // namespace yomido::web::test
