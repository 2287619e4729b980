// The server's HTTP behaviour over real sockets: the headers of every
// answer, caching and conditional requests, byte ranges, the Host check,
// malformed and oversized requests, idle and slow clients, and the
// downloads of a book's large ranges with the program's memory.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

#include "tests/web/server_fixture.h"

namespace yomido::web::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* const kSound = "/api/sound?book=kokugo&start=2050&end=2100";

TEST_F(ServerTest, EveryAnswerCarriesTheSecurityHeaders) {
  httplib::Client c = client();
  std::vector<httplib::Result> responses;
  for (const char* target : {"/", "/page.css", "/api/books", "/api/nothing", "/api/entry?book=kokugo", kSound,
                             "/api/gaiji?book=kokugo&code=A121&width=half"}) {
    responses.push_back(c.Get(target));
  }
  responses.push_back(c.Post("/api/books"));
  for (const httplib::Result& response : responses) {
    ASSERT_TRUE(response);
    EXPECT_EQ(response->get_header_value("Content-Security-Policy"), "default-src 'self'; style-src-attr 'unsafe-inline'; frame-ancestors 'none'");
    EXPECT_EQ(response->get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(response->get_header_value("X-Content-Type-Options"), "nosniff");
  }
}

TEST_F(ServerTest, FilesAreKeptAndAnswersRevalidatedByTheirEtag) {
  struct Case {
    const char* target;
    const char* cache_control;
  } cases[] = {
      {"/", "no-cache"},
      {"/page.js", "max-age=3600"},
      {"/page.css", "max-age=3600"},
      {"/favicon.svg", "max-age=3600"},
      {"/favicon.ico", "max-age=3600"},
      {"/api/books", "no-cache"},
      {"/api/entry?book=kokugo&position=2118", "no-cache"},
      {"/api/gaiji?book=kokugo&code=A121&width=full", "max-age=604800"},
      {kSound, "max-age=604800"},
  };
  httplib::Client c = client();
  for (const Case& k : cases) {
    auto first = c.Get(k.target);
    ASSERT_TRUE(first) << k.target;
    EXPECT_EQ(first->status, 200) << k.target;
    EXPECT_EQ(first->get_header_value("Cache-Control"), k.cache_control) << k.target;
    std::string tag = first->get_header_value("ETag");
    ASSERT_EQ(tag.size(), 18u) << k.target << ": " << tag;
    // The client's copy is current: 304 without a body, under the same tag.
    for (const std::string& listed : {tag, "\"other\", " + tag, "W/" + tag, std::string("*")}) {
      auto again = c.Get(k.target, {{"If-None-Match", listed}});
      ASSERT_TRUE(again) << k.target;
      EXPECT_EQ(again->status, 304) << k.target << " " << listed;
      EXPECT_EQ(again->body, "") << k.target;
      EXPECT_EQ(again->get_header_value("ETag"), tag) << k.target;
      EXPECT_EQ(again->get_header_value("Cache-Control"), k.cache_control) << k.target;
    }
    auto stale = c.Get(k.target, {{"If-None-Match", "\"0000000000000000\""}});
    ASSERT_TRUE(stale) << k.target;
    EXPECT_EQ(stale->status, 200) << k.target;
    EXPECT_EQ(stale->body, first->body) << k.target;
  }
  // A different answer has a different tag.
  auto one = c.Get("/api/entry?book=kokugo&position=2118");
  auto other = c.Get("/api/entry?book=kokugo&position=2050");
  ASSERT_TRUE(one && other);
  EXPECT_NE(one->get_header_value("ETag"), other->get_header_value("ETag"));
  // Errors are not conditional.
  auto missing = c.Get("/api/nothing", {{"If-None-Match", "*"}});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(ServerTest, RangesOfFilesAndSoundsAreAnsweredAsAsked) {
  httplib::Client c = client();
  for (const char* target : {"/page.css", kSound}) {
    auto whole = c.Get(target);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    const std::string& body = whole->body;
    auto size = static_cast<int64_t>(body.size());
    std::string total = std::to_string(size);
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
    struct Case {
      std::string range;
      int status;
      std::string content_range;  // "" for none
      std::string body;
    } cases[] = {
        {"bytes=0-9", 206, "bytes 0-9/" + total, body.substr(0, 10)},
        {"bytes=5-", 206, "bytes 5-" + std::to_string(size - 1) + "/" + total, body.substr(5)},
        {"bytes=-4", 206, "bytes " + std::to_string(size - 4) + "-" + std::to_string(size - 1) + "/" + total,
         body.substr(static_cast<size_t>(size - 4))},
        {"bytes=10-99999999", 206, "bytes 10-" + std::to_string(size - 1) + "/" + total, body.substr(10)},
        {"bytes=" + std::to_string(size - 1) + "-" + std::to_string(size - 1), 206,
         "bytes " + std::to_string(size - 1) + "-" + std::to_string(size - 1) + "/" + total, body.substr(body.size() - 1)},
        {"bytes=-99999999", 206, "bytes 0-" + std::to_string(size - 1) + "/" + total, body},
        // Unsatisfiable: past the end, or an empty suffix.
        {"bytes=" + total + "-", 416, "bytes */" + total, ""},
        {"bytes=99999999-99999999", 416, "bytes */" + total, ""},
        {"bytes=-0", 416, "bytes */" + total, ""},
        // Not heeded: the whole body.
        {"bytes=9-0", 200, "", body},
        {"bytes=0-1,4-5", 200, "", body},
        {"items=0-9", 200, "", body},
        {"bytes=a-b", 200, "", body},
    };
    for (const Case& k : cases) {
      auto response = c.Get(target, {{"Range", k.range}});
      ASSERT_TRUE(response) << target << " " << k.range;
      EXPECT_EQ(response->status, k.status) << target << " " << k.range;
      EXPECT_EQ(response->get_header_value("Content-Range"), k.content_range) << target << " " << k.range;
      if (k.status == 416) {
        EXPECT_TRUE(json::parse(response->body)["error"].is_string()) << response->body;
      } else {
        EXPECT_EQ(response->body, k.body) << target << " " << k.range;
      }
    }
  }
}

TEST_F(ServerTest, AHostOtherThanThisServersIsRefused) {
  std::string port = std::to_string(server_->port());
  struct Case {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 200},
      {"127.0.0.1", 200},
      {"localhost:" + port, 200},
      {"LOCALHOST:" + port, 200},
      {"localhost.", 200},
      {"[::ffff:127.0.0.1]:" + port, 200},
      // Names of other sites that may lead here.
      {"evil.example:" + port, 421},
      {"127.0.0.1.evil.example", 421},
      {"localhost.evil.example:" + port, 421},
      {"192.0.2.1:" + port, 421},
      {"", 421},
  };
  httplib::Client c = client();
  for (const Case& k : cases) {
    auto response = c.Get("/api/books", {{"Host", k.host}});
    ASSERT_TRUE(response) << k.host;
    EXPECT_EQ(response->status, k.status) << k.host;
    if (k.status == 421) {
      EXPECT_EQ(response->body, "{\"error\":\"this server does not answer for that host\"}") << k.host;
    }
  }
}

// The status line of an answer, and whether the server closed the
// connection after it (a read waits for the close, up to five seconds).
TEST_F(ServerTest, MalformedAndOversizedRequestsGetTheirStatus) {
  const std::string host = "Host: 127.0.0.1\r\n";
  struct Case {
    const char* name;
    std::string request;
    const char* status_line;
  } cases[] = {
      {"a target over 64 KiB", "GET /api/books?x=" + std::string(70000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
       "HTTP/1.1 414 "},
      {"a line past the connection's memory", "GET /" + std::string(300000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
       "HTTP/1.1 414 "},
      {"a request line of three words that are none", "GARBAGE LINE\r\n\r\n", "HTTP/1.1 400 "},
      {"a method of control characters", "\x01\x02 / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 "},
      {"an unknown version", "GET / HTTP/2.0\r\n" + host + "\r\n", "HTTP/1.1 505 "},
      {"a protocol that is not HTTP", "GET / FOO/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 "},
      // One word: closed at once, unanswered (the library's way).
      {"one word", "GARBAGE\r\n\r\n", ""},
      {"a header line without a colon", "GET / HTTP/1.1\r\n" + host + "no colon here\r\n\r\n", "HTTP/1.1 400 "},
      {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
      {"a length that is no number", "GET / HTTP/1.1\r\n" + host + "Content-Length: abc\r\n\r\n",
       "HTTP/1.1 400 "},
      {"an unknown method", "BREW /api/books HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 405 "},
      {"a method with a body", "POST /api/books HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello",
       "HTTP/1.1 405 "},
  };
  for (const Case& k : cases) {
    auto begin = Clock::now();
    std::string answer = raw_exchange(server_->port(), k.request);
    if (*k.status_line) {
      EXPECT_EQ(answer.rfind(k.status_line, 0), 0u) << k.name << ": " << answer.substr(0, 80);
    } else {
      EXPECT_EQ(answer, "") << k.name;
    }
    // Closed by the server, not left to the client's timeout.
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(4)) << k.name;
  }
}

// Reads what has come on a socket, without waiting.
void drain(int fd) {
  char buffer[4096];
  while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

TEST_F(ServerTest, IdleAndTricklingConnectionsDoNotDelayOthers) {
  constexpr int kEach = 256;
  const std::string request = "GET /page.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<int> idle, trickling;
  // Idle: kept open after an answer.
  for (int i = 0; i < kEach; ++i) {
    int fd = connect_to(server_->port());
    ASSERT_GE(fd, 0) << i;
    send_all(fd, request);
    idle.push_back(fd);
  }
  for (int i = 0; i < kEach; ++i) {
    int fd = connect_to(server_->port());
    ASSERT_GE(fd, 0) << i;
    trickling.push_back(fd);
  }
  // The trickling clients send their head a byte at a time, a byte a
  // second; normal requests are timed meanwhile.
  httplib::Client c = client();
  Clock::duration slowest{};
  for (int second = 0; second < 3; ++second) {
    for (int fd : trickling) send(fd, &request[static_cast<size_t>(second)], 1, MSG_NOSIGNAL);
    for (int k = 0; k < 5; ++k) {
      auto begin = Clock::now();
      auto response = c.Get("/api/search?q=%E3%81%9F%E3%81%84");
      slowest = std::max(slowest, Clock::now() - begin);
      ASSERT_TRUE(response);
      EXPECT_EQ(response->status, 200);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
  // The held connections were served or kept waiting, never refused.
  for (int fd : idle) {
    char head[16] = "";
    EXPECT_EQ(recv(fd, head, 15, MSG_DONTWAIT), 15);
    EXPECT_EQ(std::string(head, 15), "HTTP/1.1 200 OK");
    drain(fd);
    close(fd);
  }
  for (int fd : trickling) close(fd);
  // Before, each waited for a worker that the idle and slow held: five
  // seconds, or as long as they trickled. A bound well below that (the
  // latency itself is measured by bench_web).
  EXPECT_LT(slowest, std::chrono::milliseconds(500))
      << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms";
}

// Whether the server closes the connection within `limit`, reading (and
// passing over) what it sends; `each` runs between reads.
bool closed_within(int fd, std::chrono::milliseconds limit, const std::function<void()>& each = {}) {
  auto deadline = Clock::now() + limit;
  char buffer[4096];
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    }
    if (each) each();
  }
  return false;
}

TEST_F(ApiTest, AHeadHasADeadlineAsAWhole) {
  ServerLimits limits;
  limits.head_deadline_ms = 500;
  Server server(*api_, limits);
  ASSERT_TRUE(server.bind({"127.0.0.1", 0}));
  std::thread serving([&] { server.run(); });
  const std::string request = "GET /api/books HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // A byte every 100 ms keeps the connection busy, never its head whole.
  int trickling = connect_to(server.port());
  size_t sent = 0;
  EXPECT_TRUE(closed_within(trickling, std::chrono::milliseconds(3000), [&] {
    if (sent < 20) send(trickling, &request[sent++], 1, MSG_NOSIGNAL);
  }));
  EXPECT_LT(sent, 20u);
  close(trickling);
  // A kept connection waits as long for its next request.
  int kept = connect_to(server.port());
  send_all(kept, request);
  EXPECT_TRUE(closed_within(kept, std::chrono::milliseconds(3000)));
  close(kept);
  // A head that comes in time is answered.
  EXPECT_EQ(raw_exchange(server.port(), "GET /api/books HTTP/1.0\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
  server.stop();
  serving.join();
}

// A copy of the freepwing disc whose kokugo text is 65 MiB long (the rest
// of it a hole), removed at the end.
struct LargeDisc {
  fs::path root = fs::temp_directory_path() / ("yomido-web-large-" + std::to_string(getpid()));
  LargeDisc() {
    fs::remove_all(root);
    fs::copy(kFreepwingDisc, root, fs::copy_options::recursive);
    fs::resize_file(root / "kokugo" / "data" / "honmon", 65 << 20);
  }
  ~LargeDisc() { fs::remove_all(root); }
};

// The server program's peak resident memory, in KiB.
long peak_memory_kib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The sound of the largest range the server gives: 64 MiB.
const std::string kLargest = "GET /api/sound?book=kokugo&start=0&end=" + std::to_string((64 << 20) - 1) +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
constexpr size_t kLargestAnswer = (64u << 20) + 12;  // the WAV's header put in front

// Reads an answer to its end: the bytes of its body.
size_t body_bytes(int fd) {
  std::string head;
  size_t body = 0;
  char buffer[65536];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    if (head.size() < 4096 && head.find("\r\n\r\n") == std::string::npos) {
      head.append(buffer, static_cast<size_t>(n));
      size_t end = head.find("\r\n\r\n");
      if (end != std::string::npos) body += head.size() - end - 4;
    } else {
      body += static_cast<size_t>(n);
    }
  }
  return body;
}

TEST(Downloads, SixteenOfTheLargestRangeRaiseThePeakByLittle) {
  LargeDisc disc;
  WebProcess web({"--listen", "127.0.0.1:0", disc.root.string()});
  int port = served_port(web.read_line(), 2);
  ASSERT_GT(port, 0);
  EXPECT_EQ(raw_exchange(port, "GET /api/books HTTP/1.0\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
  long before = peak_memory_kib(web.pid());
  ASSERT_GT(before, 0);
  std::vector<std::future<size_t>> downloads;
  for (int i = 0; i < 16; ++i) {
    downloads.push_back(std::async(std::launch::async, [port] {
      int fd = connect_to(port, 30);
      send_all(fd, kLargest);
      size_t bytes = body_bytes(fd);
      close(fd);
      return bytes;
    }));
  }
  for (auto& download : downloads) EXPECT_EQ(download.get(), kLargestAnswer);
  long after = peak_memory_kib(web.pid());
  EXPECT_LE(after - before, 16 * 1024) << before << " KiB before, " << after << " KiB after";
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
}

TEST(Downloads, BeyondTheBoundAreRefusedUntilOneEnds) {
  LargeDisc disc;
  WebProcess web({"--listen", "127.0.0.1:0", disc.root.string()});
  int port = served_port(web.read_line(), 2);
  ASSERT_GT(port, 0);
  // Sixteen clients that do not read: their downloads stay running.
  std::vector<int> stalled;
  for (int i = 0; i < 16; ++i) {
    int fd = connect_to(port);
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    send_all(fd, kLargest);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << i;  // its answer has begun
    stalled.push_back(fd);
  }
  std::string refused = raw_exchange(port, kLargest);
  EXPECT_EQ(refused.rfind("HTTP/1.1 503 ", 0), 0u) << refused.substr(0, 80);
  EXPECT_NE(refused.find("Retry-After: 1\r\n"), std::string::npos);
  // Other answers go on meanwhile.
  EXPECT_EQ(raw_exchange(port, "GET /api/books HTTP/1.0\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
  for (int fd : stalled) close(fd);
  // Once the ended downloads are seen, another runs (within five seconds).
  std::string status;
  for (int attempt = 0; attempt < 50 && status != "HTTP/1.1 206 "; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    status = raw_exchange(port, "GET /api/sound?book=kokugo&start=0&end=99 HTTP/1.0\r\nRange: bytes=0-3\r\n\r\n")
                 .substr(0, 13);
  }
  EXPECT_EQ(status, "HTTP/1.1 206 ");
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
}

TEST(CanonicalHost, NamesAndAddressesAsCompared) {
  struct Case {
    const char* given;
    const char* canonical;
  } cases[] = {
      {"LocalHost", "localhost"},  {"localhost.", "localhost"},      {"[::1]", "::1"},
      {"0:0:0:0:0:0:0:1", "::1"},  {"::ffff:127.0.0.1", "127.0.0.1"}, {"[::FFFF:7f00:1]", "127.0.0.1"},
      {"127.000.000.001", "127.000.000.001"},  // not an address inet_pton reads: a name
      {"Example.COM", "example.com"},
  };
  for (const Case& k : cases) EXPECT_EQ(canonical_host(k.given), k.canonical) << k.given;
}

}  // namespace
}  // namespace yomido::web::test
