// The server over real sockets on a free port: answers equal to the
// handler's, the HTTP library's limits, parallel clients, and the program
// itself: its line, its signals, its drives and its options.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "tests/web/web_fixture.h"
#include "web/server.h"

namespace yomido::web::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The API of the freepwing books served in this process.
class ServerTest : public ApiTest {
 protected:
  static void SetUpTestSuite() {
    ApiTest::SetUpTestSuite();
    server_ = new Server(*api_);
    ASSERT_TRUE(server_->bind({"127.0.0.1", 0}));
    thread_ = new std::thread([] { server_->run(); });
  }
  static void TearDownTestSuite() {
    server_->stop();
    thread_->join();
    delete thread_;
    delete server_;
    ApiTest::TearDownTestSuite();
  }
  static httplib::Client client() {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(10, 0);
    return c;
  }
  static inline Server* server_ = nullptr;
  static inline std::thread* thread_ = nullptr;
};

TEST_F(ServerTest, AnswersOverHttpAreTheHandlersAnswers) {
  httplib::Client c = client();
  for (std::string target : {"/api/books", "/api/search?q=%E3%81%9F%E3%81%84", "/api/entry?book=1-kokugo&position=2118",
                             "/api/gaiji?book=1-kokugo&code=A121&width=half", "/", "/api/entry?book=1-kokugo",
                             "/api/nothing"}) {
    auto response = c.Get(target.c_str());
    ASSERT_TRUE(response) << target;
    Response expected = get(target);
    EXPECT_EQ(response->status, expected.status) << target;
    EXPECT_EQ(response->get_header_value("Content-Type"), expected.content_type) << target;
    EXPECT_EQ(response->body, expected.body) << target;
  }
}

TEST_F(ServerTest, OtherMethodsAre405WithTheMethodsAllowed) {
  httplib::Client c = client();
  std::vector<httplib::Result> responses;
  responses.push_back(c.Post("/api/books"));
  responses.push_back(c.Put("/api/books", "x", "text/plain"));
  responses.push_back(c.Delete("/"));
  for (const httplib::Result& response : responses) {
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 405);
    EXPECT_EQ(response->get_header_value("Allow"), "GET, HEAD");
    EXPECT_TRUE(json::parse(response->body)["error"].is_string());
  }
  auto head = c.Head("/api/books");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
}

TEST_F(ServerTest, OversizedRequestLinesAndHeadersAreRefused) {
  httplib::Client c = client();
  auto long_target = c.Get(("/api/search?q=" + std::string(9000, 'a')).c_str());
  ASSERT_TRUE(long_target);
  EXPECT_EQ(long_target->status, 414);
  auto long_header = c.Get("/api/books", {{"X-Long", std::string(9000, 'b')}});
  // Refused by the library: a 400, or the connection closed.
  if (long_header) {
    EXPECT_GE(long_header->status, 400);
  }
  // The server goes on serving.
  auto after = c.Get("/api/books");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

// Sends bytes on a new connection and reads the answer until the server
// closes it (or five seconds pass).
std::string raw_exchange(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "";
  }
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  for (size_t sent = 0; sent < request.size();) {
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server stopped reading: what it answered follows
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(fd);
  return answer;
}

TEST_F(ServerTest, AHeadOfEndlessHeaderLinesIsCutOff) {
  // Each line is short; together they pass what a request's head may be.
  std::string request = "GET /api/books HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 5000; ++i) request += "X-Line-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
  request += "\r\n";
  std::string answer = raw_exchange(server_->port(), request);
  EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer.substr(0, 200);
  // A head within the bound is answered.
  std::string small = "GET /api/books HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
  for (int i = 0; i < 100; ++i) small += "X-Line-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
  EXPECT_EQ(raw_exchange(server_->port(), small + "\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
}

TEST_F(ServerTest, SixtyFourClientsAtOnceGetTheAnswersOfOne) {
  std::vector<std::string> targets = {
      "/api/search?q=%E3%81%9F%E3%81%84",          "/api/search?q=book&mode=prefix",
      "/api/entry?book=1-kokugo&position=2050",    "/api/entry?book=1-eiwa&position=2120",
      "/api/gaiji?book=1-kokugo&code=A121&width=full", "/api/menu?book=1-kokugo",
      "/api/copyright?book=1-eiwa",                "/api/search?q=%E3%82%AB%E3%83%8A&mode=exact",
  };
  std::vector<std::string> alone;
  for (const std::string& target : targets) alone.push_back(get(target).body);
  std::vector<std::future<int>> clients;
  for (int i = 0; i < 64; ++i) {
    clients.push_back(std::async(std::launch::async, [&, i] {
      httplib::Client c = client();
      int wrong = 0;
      for (size_t k = 0; k < targets.size() * 3; ++k) {
        size_t n = (k + static_cast<size_t>(i)) % targets.size();
        auto response = c.Get(targets[n].c_str());
        if (!response || response->status != 200 || response->body != alone[n]) ++wrong;
      }
      return wrong;
    }));
  }
  int wrong = 0;
  for (auto& client_result : clients) wrong += client_result.get();
  EXPECT_EQ(wrong, 0);
}

TEST_F(ServerTest, AnswersOnAKeptConnectionAreNotHeldBack) {
  // Each answer goes out at once: fifty on one connection take far less
  // than the 40 ms a delayed acknowledgement would add to each.
  httplib::Client c = client();
  c.set_keep_alive(true);
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) {
    auto response = c.Get("/page.css");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
}

TEST(ListenAddress, HostAndPortAsGiven) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
    bool loopback;
    const char* shown;
  } cases[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080, true, "127.0.0.1:8080"},
      {"localhost:0", true, "localhost", 0, true, "localhost:0"},
      {"[::1]:80", true, "::1", 80, true, "[::1]:80"},
      {"0.0.0.0:8080", true, "0.0.0.0", 8080, false, "0.0.0.0:8080"},
      {"192.0.2.1:65535", true, "192.0.2.1", 65535, false, "192.0.2.1:65535"},
      {"127.0.0.1:65536", false},
      {"127.0.0.1:", false},
      {":8080", false},
      {"8080", false},
      {"::1:80", false},
      {"[::1]80", false},
      {"host:-1", false},
  };
  for (const Case& c : cases) {
    std::optional<ListenAddress> address = parse_listen_address(c.text);
    ASSERT_EQ(address.has_value(), c.valid) << c.text;
    if (!address) continue;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
    EXPECT_EQ(address->loopback(), c.loopback) << c.text;
    EXPECT_EQ(address->text(), c.shown) << c.text;
  }
}

// A fresh folder, removed at the end.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("yomido-web-" + std::to_string(getpid()) + "-" +
                                               std::to_string(reinterpret_cast<uintptr_t>(this)));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

TEST(Shelf, AFolderOfDiscsServesEachDiscInNameOrder) {
  Folder folder;
  fs::create_directory_symlink(kFreepwingDisc, folder.path / "b-disc");
  std::string image = (folder.path / "a-disc.iso").string();
  ASSERT_EQ(std::system(("genisoimage -quiet -R -o '" + image + "' '" + kFreepwingDisc + "' 2>/dev/null").c_str()), 0)
      << "genisoimage is needed (scripts/setup installs it)";
  std::ofstream(folder.path / "notes.txt") << "not a disc\n";
  fs::create_directory(folder.path / "empty");
  std::vector<std::string> problems;
  Shelf shelf = Shelf::open({folder.path.string()}, "", problems);
  EXPECT_TRUE(problems.empty());
  std::vector<std::string> ids;
  for (const auto& book : shelf.books()) ids.push_back(book->id());
  EXPECT_EQ(ids, (std::vector<std::string>{"1.1-kokugo", "1.1-eiwa", "1.2-kokugo", "1.2-eiwa"}));
  // The image's books read as the directory's.
  Api api(shelf);
  auto text = [&](const std::string& id) {
    return json::parse(api.handle(parse_target("GET", "/api/entry?book=" + id + "&position=2118")).body)["text"];
  };
  EXPECT_EQ(text("1.1-kokugo"), text("1.2-kokugo"));
  EXPECT_EQ(text("1.1-kokugo").get<std::string>().rfind("たいさく【対策】", 0), 0u);
}

TEST(Shelf, DrivesWithoutADiscAreReportedAndPassedOver) {
  Folder folder;
  std::vector<std::string> problems;
  Shelf shelf = Shelf::open({(folder.path / "missing").string(), folder.path.string(), kFreepwingDisc}, "", problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].rfind((folder.path / "missing").string() + ": ", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind(folder.path.string() + ": ", 0), 0u) << problems[1];
  ASSERT_EQ(shelf.books().size(), 2u);
  EXPECT_EQ(shelf.books()[0]->id(), "3-kokugo");
}

// The "Serving" line's port.
int served_port(const std::string& line, size_t books) {
  std::smatch match;
  std::regex pattern("Serving " + std::to_string(books) + " books at http://127\\.0\\.0\\.1:([0-9]+)/");
  if (!std::regex_match(line, match, pattern)) return 0;
  return std::stoi(match[1]);
}

TEST(Program, ServesUntilSigintOrSigtermThenEndsWithStatusZero) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    WebProcess web({"--listen", "127.0.0.1:0", kFreepwingDisc});
    std::string line = web.read_line();
    int port = served_port(line, 2);
    ASSERT_GT(port, 0) << line;
    httplib::Client c("127.0.0.1", port);
    auto books = c.Get("/api/books");
    ASSERT_TRUE(books);
    EXPECT_EQ(books->status, 200);
    web.signal(signal_number);
    EXPECT_EQ(web.wait(), 0) << signal_number;
    EXPECT_EQ(web.error_output(), "");
  }
}

TEST(Program, ASignalJustAfterTheLineStillEndsIt) {
  // The line is written before the server's loop starts: a stop in
  // between must not be lost.
  for (int i = 0; i < 10; ++i) {
    WebProcess web({"--listen", "127.0.0.1:0", kFreepwingDisc});
    ASSERT_GT(served_port(web.read_line(), 2), 0);
    web.signal(SIGTERM);
    EXPECT_EQ(web.wait(), 0) << i;
  }
}

TEST(Program, CddriveIsTheDriveWhenNoneIsGiven) {
  WebProcess web({"--listen=127.0.0.1:0"}, {{"CDDRIVE", kFreepwingDisc}});
  EXPECT_GT(served_port(web.read_line(), 2), 0);
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
}

TEST(Program, ADriveThatCannotBeOpenedIsNamedAndTheRestServed) {
  WebProcess web({"--listen", "127.0.0.1:0", "/nonexistent/disc", kFreepwingDisc});
  EXPECT_GT(served_port(web.read_line(), 2), 0);
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
  EXPECT_EQ(web.error_output().rfind("yomido-web: /nonexistent/disc: ", 0), 0u);
}

TEST(Program, APortInUseIsAFailure) {
  WebProcess first({"--listen", "127.0.0.1:0", kFreepwingDisc});
  int port = served_port(first.read_line(), 2);
  ASSERT_GT(port, 0);
  WebProcess second({"--listen", "127.0.0.1:" + std::to_string(port), kFreepwingDisc});
  EXPECT_EQ(second.wait(), 1);
  EXPECT_EQ(second.error_output(), "yomido-web: cannot listen at 127.0.0.1:" + std::to_string(port) + "\n");
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(), 0);
}

TEST(Program, AnAddressBeyondThisMachineIsServedWithAWarning) {
  WebProcess web({"--listen", "0.0.0.0:0", kFreepwingDisc});
  std::smatch match;
  std::string line = web.read_line();
  ASSERT_TRUE(std::regex_match(line, match, std::regex("Serving 2 books at http://0\\.0\\.0\\.0:([0-9]+)/"))) << line;
  httplib::Client c("127.0.0.1", std::stoi(match[1]));
  auto books = c.Get("/api/books");
  ASSERT_TRUE(books);
  EXPECT_EQ(books->status, 200);
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
  EXPECT_EQ(web.error_output(),
            "yomido-web: warning: 0.0.0.0 is not a loopback address: the books can be read from other machines\n");
}

TEST(Program, AGaijiMapGivesItsCharactersAndNamesItsBadLines) {
  Folder folder;
  std::string map = (folder.path / "test.map").string();
  std::ofstream(map) << "hA121\tu00E9\nnot a line\n";
  WebProcess web({"--gaiji-map", map, "--listen", "127.0.0.1:0", kFreepwingDisc});
  int port = served_port(web.read_line(), 2);
  ASSERT_GT(port, 0);
  httplib::Client c("127.0.0.1", port);
  auto entry = c.Get("/api/entry?book=1-kokugo&position=2536");
  ASSERT_TRUE(entry);
  json body = json::parse(entry->body);
  EXPECT_NE(body["text"].get<std::string>().find("半角の外字：é。"), std::string::npos) << body["text"];
  EXPECT_NE(body["html"].get<std::string>().find("半角の外字：<span class=\"narrow\">é</span>。"), std::string::npos) << body["html"];
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
  std::string err = web.error_output();
  EXPECT_EQ(err.rfind("yomido-web: 1-kokugo: 2: ", 0), 0u) << err;
}

TEST(Program, RefusalsAndInformationEndAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    const char* out_start;  // standard output begins with it
    const char* err_end;    // standard error ends with it
  } cases[] = {
      {{"--help"}, {}, 0, "Usage: yomido-web [--listen HOST:PORT] [--gaiji-map PATH] [DRIVE ...]\n", ""},
      {{"--version"}, {}, 0, "yomido-web 0.1.0\n", ""},
      {{"/nonexistent/disc"}, {}, 1, "", "yomido-web: no book to serve\n"},
      {{}, {}, 1, "", "yomido-web: no drive given and CDDRIVE is not set\n"},
      {{"--frobnicate", kFreepwingDisc}, {}, 2, "", "(yomido-web --help tells the options)\n"},
      {{"--listen"}, {}, 2, "", "(yomido-web --help tells the options)\n"},
      {{"--listen", "nowhere", kFreepwingDisc}, {}, 2, "", "yomido-web: --listen nowhere: not HOST:PORT\n"},
      {{"--gaiji-map", "/nonexistent/map", kFreepwingDisc}, {}, 1, "",
       "yomido-web: /nonexistent/map: cannot be read\n"},
  };
  for (const Case& c : cases) {
    WebProcess web(c.args, c.env);
    int status = web.wait();
    std::string out, line;
    while (!(line = web.read_line()).empty()) out += line + "\n";
    std::string err = web.error_output();
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(status, c.status) << name << ": " << err;
    EXPECT_EQ(out.rfind(c.out_start, 0), 0u) << name << ": " << out;
    EXPECT_TRUE(err.size() >= std::strlen(c.err_end) && err.compare(err.size() - std::strlen(c.err_end),
                                                                    std::string::npos, c.err_end) == 0)
        << name << ": " << err;
    if (c.status == 0) {
      EXPECT_EQ(err, "") << name;
    }
  }
}

}  // namespace
}  // namespace yomido::web::test
