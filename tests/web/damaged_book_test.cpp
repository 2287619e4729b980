// Damaged copies of the freepwing disc: every request is answered with the
// API's statuses and JSON (the reader's error as a 422), never a crash, a
// hang or a 5xx.
#include <csignal>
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

// A copy of the disc whose eiwa book is missing its main file, or is cut
// to its first page, beside the healthy kokugo book.
struct DiscWithABadBook {
  fs::path root = fs::temp_directory_path() / ("yomido-web-bad-book-" + std::to_string(getpid()));
  fs::path eiwa = root / "eiwa" / "data" / "honmon";
  explicit DiscWithABadBook(bool missing) {
    fs::remove_all(root);
    fs::copy(kFreepwingDisc, root, fs::copy_options::recursive);
    if (missing) fs::remove(eiwa);
    else fs::resize_file(eiwa, 2048);
  }
  ~DiscWithABadBook() { fs::remove_all(root); }
};

// Every book is searched on its own: the healthy book's hits come back,
// and the other's error beside them; a search of the bad book alone is
// its error. A book whose main file is missing is named at the start and
// listed as damaged.
TEST(DamagedBook, TheHealthyBooksHitsComeBackWithTheOthersError) {
  for (bool missing : {true, false}) {
    DiscWithABadBook disc(missing);
    std::vector<std::string> problems;
    Shelf shelf = Shelf::open({disc.root.string()}, "", problems);
    Api api(shelf);
    auto get = [&](const std::string& target, int status) {
      Response response = api.handle(parse_target("GET", target));
      EXPECT_EQ(response.status, status) << target << ": " << response.body;
      return json::parse(response.body);
    };
    const std::string missing_file = (disc.root / "EIWA" / "data" / "honmon").string() + ": No such file or directory";
    ASSERT_EQ(shelf.books().size(), 2u);
    EXPECT_EQ(shelf.readable_books(), missing ? 1u : 2u);
    json eiwa = get("/api/books", 200)["books"][1];
    if (missing) {
      EXPECT_EQ(problems, std::vector<std::string>{"eiwa: the book cannot be read: " + missing_file});
      EXPECT_EQ(eiwa["state"], "damaged");
      EXPECT_EQ(eiwa["error"], missing_file);
    } else {
      EXPECT_TRUE(problems.empty());
      EXPECT_FALSE(eiwa.contains("state")) << "it opens; its reads fail";
    }

    for (const std::string word : {"%E3%81%9F%E3%81%84", "a"}) {
      json found = get("/api/search?q=" + word, 200);
      ASSERT_EQ(found["errors"].size(), 1u) << found;
      EXPECT_EQ(found["errors"][0]["book"], "eiwa");
      EXPECT_GT(found["errors"][0]["number"].get<int>(), 0);
      if (missing) {
        EXPECT_EQ(found["errors"][0]["error"], missing_file);
      }
      for (const json& hit : found["hits"]) EXPECT_EQ(hit["book"], "kokugo");
      if (word != "a") {
        EXPECT_EQ(found["hits"].size(), 2u);
      }
    }
    EXPECT_FALSE(get("/api/search?q=%E3%81%9F%E3%81%84&books=kokugo", 200).contains("errors"));
    json alone = get("/api/search?q=a&books=eiwa", 422);
    EXPECT_GT(alone["number"].get<int>(), 0);
  }
}

// The program names the book that cannot be read and counts the books it
// can serve.
TEST(DamagedBook, TheProgramNamesTheMissingFileAndCountsTheReadableBooks) {
  DiscWithABadBook disc(true);
  WebProcess web({"--listen", "127.0.0.1:0", disc.root.string()});
  std::string line = web.read_line();
  EXPECT_EQ(line.rfind("Serving 1 book at http://127.0.0.1:", 0), 0u) << line;
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
  EXPECT_EQ(web.error_output(), "yomido-web: eiwa: the book cannot be read: " + (disc.root / "EIWA" / "data" / "honmon").string() +
                                    ": No such file or directory\n");
}

}  // namespace
}  // namespace yomido::web::test
