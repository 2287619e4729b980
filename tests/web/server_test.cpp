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

#include "tests/web/server_fixture.h"

namespace yomido::web::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Tests the server in two ways: in this process, where it runs on its own thread and its replies
// are compared with those of the handler called directly, and as a separate program that is
// started, asked and ended by a signal. Tests of address parsing and of the shelf stand between
// them and need no socket. A program test that serves reads the printed line first, because the
// line carries the port the system chose; then it sends its signal and waits for the exit status.
TEST_F(ServerTest, AnswersOverHttpAreTheHandlersAnswers) {
  httplib::Client c = client();
  // No status is written down here: the handler's own answer is the measure, so the entry without
  // a position and the unknown path are compared in the same way as the others.
  for (std::string target : {"/api/books", "/api/search?q=%E3%81%9F%E3%81%84", "/api/entry?book=kokugo&position=2118",
                             "/api/gaiji?book=kokugo&code=A121&width=half", "/", "/api/entry?book=kokugo",
                             "/api/nothing"}) {
    auto response = c.Get(target.c_str());
    ASSERT_TRUE(response) << target;
    Response expected = get(target);
    EXPECT_EQ(response->status, expected.status) << target;
    EXPECT_EQ(response->get_header_value("Content-Type"), expected.content_type) << target;
    EXPECT_EQ(response->body, expected.body) << target;
  }
}

// A 405 must name the allowed methods in its Allow header. HEAD is one of them, so the last
// request checks that it is answered with 200 and an empty body.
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
  // A target up to 64 KiB is read (and this one refused by the API).
  auto long_target = c.Get(("/api/search?q=" + std::string(60000, 'a')).c_str());
  ASSERT_TRUE(long_target);
  EXPECT_EQ(long_target->status, 400);
  // With the 14 bytes of "/api/search?q=" this target is 70,014 bytes long and the one before it
  // 60,014, so the two lie on either side of 65,536.
  auto too_long = c.Get(("/api/search?q=" + std::string(70000, 'a')).c_str());
  ASSERT_TRUE(too_long);
  EXPECT_EQ(too_long->status, 414);
  EXPECT_TRUE(json::parse(too_long->body)["error"].is_string());
  auto long_header = c.Get("/api/books", {{"X-Long", std::string(200000, 'b')}});
  // Refused: a 431, or the connection closed.
  if (long_header) {
    EXPECT_EQ(long_header->status, 431);
  }
  // The server goes on serving.
  auto after = c.Get("/api/books");
  // The same client is used on purpose: httplib opens a new connection if the refusal closed the
  // last one.
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(ServerTest, AHeadOfEndlessHeaderLinesIsCutOff) {
  // Each line is short; together they pass what a request's head may be.
  std::string request = "GET /api/books HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // A line is 51 bytes plus the digits of i, so the 5000 lines come to 273,890 bytes, though none
  // is longer than 55.
  for (int i = 0; i < 5000; ++i) request += "X-Line-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
  request += "\r\n";
  std::string answer = raw_exchange(server_->port(), request);
  // An empty answer passes too, since the server may close the connection without a reply.
  EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer.substr(0, 200);
  // A head within the bound is answered.
  std::string small = "GET /api/books HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (int i = 0; i < 100; ++i) small += "X-Line-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
  // The hundred lines add just 5,290 bytes. Connection: close in this head lets raw_exchange
  // finish when the server closes, where a kept connection would make it wait for its timeout.
  EXPECT_EQ(raw_exchange(server_->port(), small + "\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
}

TEST_F(ServerTest, SixtyFourClientsAtOnceGetTheAnswersOfOne) {
  std::vector<std::string> targets = {
      "/api/search?q=%E3%81%9F%E3%81%84",          "/api/search?q=book&mode=prefix",
      "/api/entry?book=kokugo&position=2050",    "/api/entry?book=eiwa&position=2120",
      "/api/gaiji?book=kokugo&code=A121&width=full", "/api/menu?book=kokugo",
      "/api/copyright?book=eiwa",                "/api/search?q=%E3%82%AB%E3%83%8A&mode=exact",
  };
  std::vector<std::string> alone;
  // The expected bodies come from the handler before any client starts, so they are answers made
  // without parallel load.
  for (const std::string& target : targets) alone.push_back(get(target).body);
  std::vector<std::future<int>> clients;
  for (int i = 0; i < 64; ++i) {
    // std::launch::async gives each client its own thread; a deferred call would run only at
    // get(), one after another. The threads just read targets and alone, and return their own
    // count, so they share nothing that changes.
    clients.push_back(std::async(std::launch::async, [&, i] {
      httplib::Client c = client();
      int wrong = 0;
      for (size_t k = 0; k < targets.size() * 3; ++k) {
        // Each client starts at a different place in the list: client 3 asks for target 3 first
        // and reaches target 0 at k = 5, as (5 + 3) % 8 is 0. Different requests thus overlap, 24
        // from each client and 1,536 in all.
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
  // Without this, each Get would open a connection of its own, and a delay between answers on one
  // connection would not show.
  c.set_keep_alive(true);
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) {
    auto response = c.Get("/page.css");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
  }
  // Fifty delays of 40 ms would take 2 seconds, twice this bound, which still leaves 20 ms for
  // each answer on a slow machine.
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
      // Loopback however it is written.
      {"[::ffff:127.0.0.1]:80", true, "::ffff:127.0.0.1", 80, true, "[::ffff:127.0.0.1]:80"},
      {"[0:0:0:0:0:0:0:1]:80", true, "0:0:0:0:0:0:0:1", 80, true, "[0:0:0:0:0:0:0:1]:80"},
      {"LOCALHOST:80", true, "LOCALHOST", 80, true, "LOCALHOST:80"},
      {"127.1.2.3:80", true, "127.1.2.3", 80, true, "127.1.2.3:80"},
      {"[::ffff:192.0.2.1]:80", true, "::ffff:192.0.2.1", 80, false, "[::ffff:192.0.2.1]:80"},
      {"[::2]:80", true, "::2", 80, false, "[::2]:80"},
      {"localhost.example:80", true, "localhost.example", 80, false, "localhost.example:80"},
  };
  for (const Case& c : cases) {
    std::optional<ListenAddress> address = parse_listen_address(c.text);
    // Stopping on a mismatch keeps the lines below from reading an empty optional. Refused cases
    // go no further, so their rows leave the other fields out.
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
  // The process id keeps test runs at the same time apart, and the object's address keeps apart
  // two folders alive in one process.
  fs::path path = fs::temp_directory_path() / ("yomido-web-" + std::to_string(getpid()) + "-" +
                                               std::to_string(reinterpret_cast<uintptr_t>(this)));
  Folder() { fs::create_directories(path); }
  // remove_all deletes a symbolic link itself and does not follow it, so the disc that the tests
  // link to stays whole.
  ~Folder() { fs::remove_all(path); }
};

// The image sorts before the link, so its books get the plain ids and the link's books get -2,
// although the link was made first. The text file and the empty folder are passed over without a
// problem being reported.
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
  EXPECT_EQ(ids, (std::vector<std::string>{"kokugo", "eiwa", "kokugo-2", "eiwa-2"}));
  // The image's books read as the directory's.
  Api api(shelf);
  // Asks both copies for the same position, so equal texts show that the image and the directory
  // are read alike.
  auto text = [&](const std::string& id) {
    return json::parse(api.handle(parse_target("GET", "/api/entry?book=" + id + "&position=2118")).body)["text"];
  };
  EXPECT_EQ(text("kokugo"), text("kokugo-2"));
  EXPECT_EQ(text("kokugo").get<std::string>().rfind("たいさく【対策】", 0), 0u);
}

// Two copies of the disc given in either order: each copy keeps its ids,
// the copy whose path sorts first without -2.
TEST(Shelf, IdsDoNotDependOnTheOrderOfTheDrives) {
  Folder folder;
  fs::path first = folder.path / "a-copy", second = folder.path / "b-copy";
  fs::create_directory_symlink(kFreepwingDisc, first);
  fs::create_directory_symlink(kFreepwingDisc, second);
  using Ids = std::map<std::string, std::string>;  // id -> its disc
  // Maps each id to the path of its disc. The order of the books is lost in the map, but an id
  // given twice would leave fewer than the four pairs expected.
  auto ids = [](const std::vector<std::string>& drives) {
    std::vector<std::string> problems;
    Shelf shelf = Shelf::open(drives, "", problems);
    Ids found;
    for (const auto& book : shelf.books()) found[book->id()] = book->disc_path();
    return found;
  };
  // Both links lead to the same disc, so these pairs can differ only because disc_path() gives the
  // path of the link and not its target.
  Ids expected = {{"kokugo", first.string()}, {"eiwa", first.string()},
                  {"kokugo-2", second.string()}, {"eiwa-2", second.string()}};
  EXPECT_EQ(ids({first.string(), second.string()}), expected);
  EXPECT_EQ(ids({second.string(), first.string()}), expected);
  // A folder of discs and the same discs named one by one agree.
  EXPECT_EQ(ids({folder.path.string()}), expected);
}

TEST(Shelf, DrivesWithoutADiscAreReportedAndPassedOver) {
  Folder folder;
  std::vector<std::string> problems;
  // The folder holds no disc, as nothing was put in it. Problems come in the order the drives were
  // given, not by name: the missing path is reported first, although the folder's own path sorts
  // before it.
  Shelf shelf = Shelf::open({(folder.path / "missing").string(), folder.path.string(), kFreepwingDisc}, "", problems);
  // Fatal, because the next lines index both problems.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].rfind((folder.path / "missing").string() + ": ", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind(folder.path.string() + ": ", 0), 0u) << problems[1];
  ASSERT_EQ(shelf.books().size(), 2u);
  EXPECT_EQ(shelf.books()[0]->id(), "kokugo");
}


TEST(Program, ServesUntilSigintOrSigtermThenEndsWithStatusZero) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    // Port 0 lets the system choose a free port, so the tests need no fixed one; served_port takes
    // the chosen number from the printed line, or gives 0 if the line has another form.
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

// served_port looks for "1 book" when the count is 1 and must match the whole line, so "1 books"
// would give 0 and fail.
TEST(Program, OneBookIsServedAsOne) {
  WebProcess web({"--listen", "127.0.0.1:0", std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc"});
  std::string line = web.read_line();
  EXPECT_GT(served_port(line, 1), 0) << line;
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
}

TEST(Program, ASignalJustAfterTheLineStillEndsIt) {
  // The line is written before the server's loop starts: a stop in
  // between must not be lost.
  for (int i = 0; i < 10; ++i) {
    // No request is made before the signal, so that it comes as soon after the line as it can. Ten
    // rounds give the short gap more chances to be hit.
    WebProcess web({"--listen", "127.0.0.1:0", kFreepwingDisc});
    ASSERT_GT(served_port(web.read_line(), 2), 0);
    web.signal(SIGTERM);
    EXPECT_EQ(web.wait(), 0) << i;
  }
}

TEST(Program, CddriveIsTheDriveWhenNoneIsGiven) {
  // This also covers the form of the option with an equals sign; the other tests give its value as
  // a separate argument.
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
  // The message is the shelf's own form, the path and a colon, with the program's name in front. A
  // drive that fails does not change the exit status while another can be served.
  EXPECT_EQ(web.error_output().rfind("yomido-web: /nonexistent/disc: ", 0), 0u);
}

// The first program must run until the second has ended, since it is what holds the port. The
// second's status is 1, which sets a failure to listen apart from the 2 that wrong arguments give.
TEST(Program, APortInUseIsAFailure) {
  WebProcess first({"--listen", "127.0.0.1:0", kFreepwingDisc});
  int port = served_port(first.read_line(), 2);
  ASSERT_GT(port, 0);
  WebProcess second({"--listen", "127.0.0.1:" + std::to_string(port), kFreepwingDisc});
  EXPECT_EQ(second.wait(), 1);
  EXPECT_EQ(second.error_output(), "yomido-web: cannot listen at 127.0.0.1:" + std::to_string(port) +
                                       ": the port is in use (by another server?); choose another address with "
                                       "--listen HOST:PORT (make web: WEB_LISTEN=HOST:PORT)\n");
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

TEST(Program, LoopbackHoweverWrittenIsServedWithoutAWarning) {
  // Each pair is the host as given to --listen and the address the client connects to. The mapped
  // IPv6 form is reached over plain IPv4.
  std::pair<std::string, std::string> hosts[] = {
      {"LOCALHOST", "127.0.0.1"}, {"[0:0:0:0:0:0:0:1]", "::1"}, {"[::ffff:127.0.0.1]", "127.0.0.1"}};
  for (const auto& [host, address] : hosts) {
    WebProcess web({"--listen", host + ":0", kFreepwingDisc});
    std::string line = web.read_line();
    std::smatch match;
    std::string shown = std::regex_replace(host, std::regex("[\\[\\].]"), "\\$&");
    ASSERT_TRUE(std::regex_match(line, match, std::regex("Serving 2 books at http://" + shown + ":([0-9]+)/"))) << line;
    // Asked for by the name it listens at, it answers.
    httplib::Client c(address, std::stoi(match[1]));
    // The Host header is set by hand because httplib would send the address it connects to, not
    // the name the program was given.
    auto books = c.Get("/api/books", {{"Host", host + ":" + std::string(match[1])}});
    ASSERT_TRUE(books) << host;
    EXPECT_EQ(books->status, 200) << host;
    web.signal(SIGTERM);
    EXPECT_EQ(web.wait(), 0);
    EXPECT_EQ(web.error_output(), "") << host;
  }
}

TEST(Program, AGaijiMapGivesItsCharactersAndNamesItsBadLines) {
  Folder folder;
  std::string map = (folder.path / "test.map").string();
  // The temporary stream is closed at the end of this statement, so the whole map is on disk
  // before the program starts. Its first line is good and its second is not.
  std::ofstream(map) << "hA121\tu00E9\nnot a line\n";
  WebProcess web({"--gaiji-map", map, "--listen", "127.0.0.1:0", kFreepwingDisc});
  int port = served_port(web.read_line(), 2);
  ASSERT_GT(port, 0);
  httplib::Client c("127.0.0.1", port);
  auto entry = c.Get("/api/entry?book=kokugo&position=2536");
  ASSERT_TRUE(entry);
  json body = json::parse(entry->body);
  EXPECT_NE(body["text"].get<std::string>().find("半角の外字：é。"), std::string::npos) << body["text"];
  EXPECT_NE(body["html"].get<std::string>().find("半角の外字：<span class=\"narrow\">é</span>。"), std::string::npos) << body["html"];
  web.signal(SIGTERM);
  EXPECT_EQ(web.wait(), 0);
  std::string err = web.error_output();
  // The 2 is the number of the bad line in the map, after the id of the book. The checks above
  // show that the good line still took effect and that the program went on to serve.
  EXPECT_EQ(err.rfind("yomido-web: kokugo: 2: ", 0), 0u) << err;
}

// None of these cases is sent a signal: the program must end by itself. The status is 0 for
// information, 2 for wrong arguments, and 1 where the arguments are well formed but there is no
// drive, no book or no readable map.
TEST(Program, RefusalsAndInformationEndAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    const char* out_start;  // standard output begins with it
    const char* err_end;    // standard error ends with it
  } cases[] = {
      {{"--help"}, {}, 0, "Usage: yomido-web [--listen HOST:PORT] [--gaiji-map PATH] [--index-dir DIR] [DRIVE ...]\n", ""},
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
    // Lines are gathered until read_line() gives an empty string, and just the start of the result
    // is compared, so a row need not hold the whole help text.
    std::string out, line;
    while (!(line = web.read_line()).empty()) out += line + "\n";
    std::string err = web.error_output();
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(status, c.status) << name << ": " << err;
    EXPECT_EQ(out.rfind(c.out_start, 0), 0u) << name << ": " << out;
    // The size is compared first: with a shorter err the subtraction would wrap round to a huge
    // position, and compare would throw out_of_range.
    EXPECT_TRUE(err.size() >= std::strlen(c.err_end) && err.compare(err.size() - std::strlen(c.err_end),
                                                                    std::string::npos, c.err_end) == 0)
        << name << ": " << err;
    // An empty err_end matches the end of any text, so the check above says nothing for the
    // information cases. This one asks that their standard error be empty.
    if (c.status == 0) {
      EXPECT_EQ(err, "") << name;
    }
  }
}

}  // namespace
}  // namespace yomido::web::test
