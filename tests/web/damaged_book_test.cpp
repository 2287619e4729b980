// Damaged copies of the freepwing disc: every request is answered with the
// API's statuses and JSON (the reader's error as a 422), never a crash, a
// hang or a 5xx.
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/web/web_fixture.h"

namespace yomido::web::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A copy of the disc whose kokugo text file is changed by `damage`.
struct DamagedDisc {
  fs::path root = fs::temp_directory_path() / ("yomido-web-damaged-" + std::to_string(getpid()));
  explicit DamagedDisc(const std::function<void(std::string&)>& damage) {
    fs::remove_all(root);
    fs::copy(kFreepwingDisc, root, fs::copy_options::recursive);
    fs::path file = root / "kokugo" / "data" / "honmon";
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    damage(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream(root / "kokugo" / "gaiji" / "gai16h", std::ios::binary | std::ios::trunc) << "short";
  }
  ~DamagedDisc() { fs::remove_all(root); }
};

const char* const kRequests[] = {
    "/api/books",
    "/api/search?q=%E3%81%9F%E3%81%84",
    "/api/search?q=%E3%81%9F%E3%81%84&mode=suffix",
    "/api/search?q=%E3%81%8B%E3%81%AA&mode=exact",
    "/api/search?q=c",
    "/api/search?q=%E5%A4%A7",
    "/api/entry?book=kokugo&position=0",
    "/api/entry?book=kokugo&position=2050",
    "/api/entry?book=kokugo&position=2118",
    "/api/entry?book=kokugo&position=2536",
    "/api/entry?book=kokugo&position=8191",
    "/api/entry?book=kokugo&position=12000",
    "/api/menu?book=kokugo",
    "/api/copyright?book=kokugo",
    "/api/gaiji?book=kokugo&code=A121&width=half",
    "/api/gaiji?book=kokugo&code=A121&width=full",
    "/api/graphic?book=kokugo&position=2050",
    "/api/sound?book=kokugo&start=2050&end=4000",
};

TEST(DamagedBook, EveryRequestIsAnsweredWithTheApisStatusesAndJson) {
  struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
  } damages[] = {
      {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
      {"cut to one page", [](std::string& b) { b.resize(2048); }},
      {"empty", [](std::string& b) { b.clear(); }},
      {"index pages of 0xFF", [](std::string& b) { std::fill(b.begin() + 8192, b.end(), '\xFF'); }},
      {"random bytes after the first page",
       [](std::string& b) {
         std::mt19937 random(7);
         for (size_t i = 2048; i < b.size(); ++i) b[i] = static_cast<char>(random());
       }},
      {"every tenth byte changed",
       [](std::string& b) {
         for (size_t i = 0; i < b.size(); i += 10) b[i] = static_cast<char>(b[i] ^ 0x5A);
       }},
  };
  int reader_errors = 0;
  for (const Damage& damage : damages) {
    DamagedDisc disc(damage.apply);
    std::vector<std::string> problems;
    Shelf shelf = Shelf::open({disc.root.string()}, "", problems);
    if (shelf.books().empty()) continue;  // the catalog itself is intact, but a book may not open at all
    Api api(shelf);
    for (const char* target : kRequests) {
      Response response = api.handle(parse_target("GET", target));
      EXPECT_TRUE(response.status == 200 || response.status == 404 || response.status == 422 ||
                  response.status == 400)
          << damage.name << " " << target << ": " << response.status << " " << response.body;
      // A body read as it is sent fails cleanly, or gives all its bytes.
      if (response.reader) {
        std::optional<std::string> bytes = whole_body(response);
        if (bytes) {
          EXPECT_EQ(bytes->size(), static_cast<size_t>(response.reader->size)) << damage.name << " " << target;
        }
      }
      if (response.content_type.rfind("application/json", 0) != 0) continue;
      json body = json::parse(response.body, nullptr, false);
      ASSERT_FALSE(body.is_discarded()) << damage.name << " " << target;
      if (response.status != 200) {
        EXPECT_TRUE(body["error"].is_string()) << damage.name << " " << target << ": " << response.body;
      }
      if (response.status == 422) {
        EXPECT_GT(body.value("number", 0), 0) << damage.name << " " << target;
        ++reader_errors;
      }
    }
  }
  // The damage was seen: the reader's errors came back.
  EXPECT_GT(reader_errors, 0);
}

}  // namespace
}  // namespace yomido::web::test
