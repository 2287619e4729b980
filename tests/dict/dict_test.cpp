// yomido-dict: its sessions answered without sockets (a table of commands
// and replies), then the program talked to by Debian's dict client and by
// raw sockets for the errors, the client limit, the idle close and the end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dict/session.h"
#include "tests/support/run.h"
#include "tests/web/web_fixture.h"

namespace yomido::dict {
namespace {

// The expected replies depend on what these discs hold: kDisc gives kokugo and eiwa, in that
// order, and kPictureDisc adds picture. A book added to either changes the counts and lists
// expected below.
const std::string kDisc = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";
const std::string kPictureDisc = std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc";
const std::string kProgram = std::string(YOMIDO_BIN_DIR) + "/yomido-dict";

// Opens the disc afresh for each test. databases_ is made from the shelf and declared after it, so
// it is destroyed first; keep that order.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> problems;
    shelf_ = std::make_unique<web::Shelf>(web::Shelf::open({kDisc}, "", problems));
    databases_ = open_databases(*shelf_, "", problems);
    // Both calls above report into the same list, so one check covers them. A fatal failure here
    // also keeps the test body from running.
    ASSERT_TRUE(problems.empty());
  }
  std::unique_ptr<web::Shelf> shelf_;
  std::vector<std::unique_ptr<Database>> databases_;
};

// Two entries share the key たいさく, so the reply has two 151 headers, each with a text closed by its
// own dot, and a single 250 at the end. The second text shows a link to another entry as →{...}.
const std::string kDefineTaisaku =
    "150 2 definitions retrieved\r\n"
    "151 \"たいさく\" kokugo \"テスト用国語辞典\"\r\n"
    "たいさく【大作】\r\n大掛かりな作品。\r\n大作を仕上げる。\r\n.\r\n"
    "151 \"たいさく\" kokugo \"テスト用国語辞典\"\r\n"
    "たいさく【対策】\r\n状況に応じてとる手段や策略。\r\n→{たいさく【大作】}\r\n.\r\n"
    "250 ok\r\n";

TEST_F(SessionTest, CommandsAndReplies) {
  struct Case {
    std::string line;
    std::string reply;
  };
  const std::string illegal = "501 syntax error, illegal parameters\r\n";
  const std::string unknown = "500 syntax error, command not recognized\r\n";
  const std::string no_database = "550 invalid database, use SHOW DB for a list of databases\r\n";
  // Command words are taken in either case. DEFINE needs the whole key: たい gets 552, while MATCH
  // with prefix finds たいさく from it. The strategy "." gives the same as prefix here. MATCH names
  // たいさく once although two entries have it. An unclosed quote is a parameter error (501), but an
  // empty line is an unknown command (500).
  const std::vector<Case> cases = {
      {"SHOW DB", "110 2 databases present\r\nkokugo \"テスト用国語辞典\"\r\neiwa \"テスト用英和辞典\"\r\n.\r\n250 ok\r\n"},
      {"show databases", "110 2 databases present\r\nkokugo \"テスト用国語辞典\"\r\neiwa \"テスト用英和辞典\"\r\n.\r\n250 ok\r\n"},
      {"SHOW STRAT", "111 3 strategies available\r\nexact \"Match keys exactly\"\r\nprefix \"Match the beginnings of keys\"\r\n"
                     "suffix \"Match the ends of keys\"\r\n.\r\n250 ok\r\n"},
      {"SHOW INFO kokugo", "112 database information follows\r\nテスト用国語辞典\r\n\r\nテスト用国語辞典\r\n"
                             "Copyright (C) 2024 YOMIDO test data.\r\n自由に使ってかまいません。\r\n.\r\n250 ok\r\n"},
      {"SHOW INFO nobook", no_database},
      {"SHOW SERVER", "114 server information\r\nyomido-dict 0.1.0: the books of EB and EPWING discs\r\nServing 2 books\r\n.\r\n250 ok\r\n"},
      {"DEFINE kokugo たいさく", kDefineTaisaku},
      {"define * \"たいさく\"", kDefineTaisaku},
      {"DEFINE ! 'たいさく'", kDefineTaisaku},
      {"DEFINE kokugo 愛", "150 1 definitions retrieved\r\n151 \"愛\" kokugo \"テスト用国語辞典\"\r\n"
                             "あい【愛】\r\nいつくしみ、大切に思う心。\r\n（関連）{こい【恋】}\r\n.\r\n250 ok\r\n"},
      {"DEFINE kokugo じしょ", "150 1 definitions retrieved\r\n151 \"じしょ\" kokugo \"テスト用国語辞典\"\r\n"
                                 "じしょ【辞書】[z:A121]\r\n言葉を集めて意味を説いた本。[z:A121]\r\n半角の外字：[h:A121]。\r\n"
                                 "分割しない語句。\r\n.\r\n250 ok\r\n"},
      {"DEFINE kokugo たい", "552 no match\r\n"},
      {"DEFINE nobook たいさく", no_database},
      {"MATCH kokugo prefix たい", "152 1 matches found\r\nkokugo \"たいさく\"\r\n.\r\n250 ok\r\n"},
      {"MATCH kokugo . たい", "152 1 matches found\r\nkokugo \"たいさく\"\r\n.\r\n250 ok\r\n"},
      {"MATCH * exact 愛", "152 1 matches found\r\nkokugo \"愛\"\r\n.\r\n250 ok\r\n"},
      {"MATCH kokugo suffix さく", "152 1 matches found\r\nkokugo \"たいさく\"\r\n.\r\n250 ok\r\n"},
      {"MATCH kokugo exact たい", "552 no match\r\n"},
      {"MATCH kokugo soundex たい", "551 invalid strategy, use SHOW STRAT for a list of strategies\r\n"},
      {"MATCH nobook exact たい", no_database},
      {"CLIENT dict 1.13", "250 ok\r\n"},
      {"STATUS", "210 status: 2 databases\r\n"},
      {"OPTION FOO", "503 parameter not implemented\r\n"},
      {"AUTH user secret", "502 command not implemented\r\n"},
      {"FROB", unknown},
      {"", unknown},
      {"DEFINE kokugo", illegal},
      {"DEFINE kokugo \"open", illegal},
      {"MATCH kokugo exact", illegal},
      {"SHOW", illegal},
      {"SHOW NOTHING", illegal},
      {"CLIENT", illegal},
      {"DEFINE kokugo \xff\xfe", "500 syntax error, the line is not UTF-8\r\n"},
  };
  for (const Case& c : cases) {
    // A new session for each row, so that no row depends on what an earlier one left behind; only
    // the databases are shared.
    Session session(databases_, "1@test");
    EXPECT_EQ(session.reply(c.line), c.reply) << c.line;
    EXPECT_FALSE(session.ended()) << c.line;
  }
}

// One session takes all the steps, so their order matters: the error must leave it usable, OPTION
// MIME must come before the MATCH it changes, and QUIT must be last.
TEST_F(SessionTest, ASessionGoesOnAfterErrorsAndEndsWithQuit) {
  Session session(databases_, "7.1@test");
  EXPECT_EQ(session.banner(), "220 yomido-dict <mime> <7.1@test>\r\n");
  EXPECT_EQ(session.reply(std::string(2000, 'x'), true), "500 line too long\r\n");
  EXPECT_EQ(session.reply("OPTION MIME"), "250 ok - using MIME headers\r\n");
  // The same kind of match as in the table above, now with MIME headers and an empty line between
  // the 152 line and the list. The status lines themselves get no headers.
  EXPECT_EQ(session.reply("MATCH kokugo exact 愛"),
            "152 1 matches found\r\nContent-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n"
            "\r\nkokugo \"愛\"\r\n.\r\n250 ok\r\n");
  EXPECT_EQ(session.reply("QUIT"), "221 bye\r\n");
  EXPECT_TRUE(session.ended());
}

// With a book's full-text index in the index folder, the strategy
// substring lists a key of each entry whose text holds the word; a book
// without one matches nothing that way.
TEST(SessionText, SubstringThroughTheFullTextIndex) {
  // The process ID in the name keeps test runs going on at the same time out of each other's index
  // folder.
  std::string dir = (std::filesystem::temp_directory_path() / ("yomido-dict-index-" + std::to_string(::getpid()))).string();
  std::vector<std::string> problems;
  web::Shelf shelf = web::Shelf::open({kDisc}, "", problems);
  {
    const web::ShelfBook& kokugo = *shelf.books()[0];
    // The inner block ends the lease once the index is built, so it is not held while the
    // databases are opened and searched.
    web::ShelfBook::Lease book = shelf.books()[0]->lease();
    // The index has to be written before open_databases is given the same folder, or the session
    // would not offer substring. Identity and file path are both made from the disc and book
    // number 0, and the identity also takes in the loaded gaiji map.
    TextIndex::build(*book, book_identity(kokugo.disc(), 0, kokugo.loaded_gaiji_map()),
                     index_file_path(dir, kokugo.disc(), 0));
  }
  std::vector<std::unique_ptr<Database>> databases = open_databases(shelf, dir, problems);
  ASSERT_TRUE(problems.empty());
  Session session(databases, "<1.2@test>");
  // Four strategies instead of the three in the table above: one book with an index is enough for
  // substring to be listed, though eiwa has none.
  EXPECT_NE(session.reply("SHOW STRAT").find("111 4 strategies available\r\n"), std::string::npos);
  struct Case {
    std::string line, reply;
  };
  // 作品 stands in the text of the entry 大作 and not in its key, and the reply still names the key,
  // たいさく. With "*" the book without an index adds nothing and causes no error; asked alone it
  // gives 552, not 551 for an unknown strategy.
  const std::vector<Case> cases = {
      {"MATCH kokugo substring 作品", "152 1 matches found\r\nkokugo \"たいさく\"\r\n.\r\n250 ok\r\n"},
      {"MATCH * substring 作品", "152 1 matches found\r\nkokugo \"たいさく\"\r\n.\r\n250 ok\r\n"},
      {"MATCH eiwa substring 作品", "552 no match\r\n"},
      {"MATCH kokugo substring ないもの", "552 no match\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(session.reply(c.line), c.reply) << c.line;
  std::filesystem::remove_all(dir);
}

TEST(TextBlock, DotsDoubledAndLinesEnded) {
  // A lone dot ends the block, so a line of the text that starts with a dot gets one more: ".b"
  // becomes "..b" and "..c" becomes "...c". The last line, "d", has no line end of its own and is
  // given one before the closing dot.
  EXPECT_EQ(text_block("a\n.b\n..c\nd", false), "a\r\n..b\r\n...c\r\nd\r\n.\r\n");
  EXPECT_EQ(text_block(".\n", false), "..\r\n.\r\n");
  // An empty text is the closing dot alone, without an empty line before it.
  EXPECT_EQ(text_block("", false), ".\r\n");
}

TEST(SplitWords, AtomsAndQuotedStrings) {
  struct Case {
    std::string line;
    bool ok;
    std::vector<std::string> words;
  };
  // Either kind of quote holds a word together, and a backslash inside takes the next character as
  // it is: 'it\'s' gives it's. A quote left open or one in the middle of a bare word fails. A line
  // of blanks succeeds with no words.
  const std::vector<Case> cases = {
      {"DEFINE  *\tword", true, {"DEFINE", "*", "word"}},
      {"DEFINE * \"two words\"", true, {"DEFINE", "*", "two words"}},
      {"DEFINE * 'it\\'s'", true, {"DEFINE", "*", "it's"}},
      {"DEFINE * \"a\\\"b\"", true, {"DEFINE", "*", "a\"b"}},
      {"DEFINE * \"open", false, {}},
      {"DEFINE * a\"b", false, {}},
      {"   ", true, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(split_words(c.line, words), c.ok) << c.line;
    // After a failure the contents of words are left unchecked, so callers should not count on
    // them.
    if (c.ok) {
      EXPECT_EQ(words, c.words) << c.line;
    }
  }
}

TEST(KeyTable, StrategiesFindEachKeyOnce) {
  // The keys differ in case, and one pair is given twice. A search ignores case but returns the
  // keys as written, so "APPLE" finds both Apple and apple, while the repeated apple at 10 is
  // listed once.
  KeyTable table = KeyTable::of({{"Apple", 30}, {"apple", 10}, {"apple", 10}, {"pineapple", 20}, {"applet", 40}, {"b", 5}});
  EXPECT_EQ(table.match("APPLE", Strategy::exact), (std::vector<std::string>{"Apple", "apple"}));
  EXPECT_EQ(table.match("app", Strategy::prefix), (std::vector<std::string>{"Apple", "apple", "applet"}));
  EXPECT_EQ(table.match("apple", Strategy::suffix), (std::vector<std::string>{"Apple", "apple", "pineapple"}));
  EXPECT_EQ(table.match("x", Strategy::prefix), std::vector<std::string>{});
  // define takes whole keys, so applet is left out, and it orders what it finds by position: apple
  // at 10 comes before Apple at 30, although Apple was given first.
  std::vector<KeyTable::Found> found = table.define("apple");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].position, 10);
  EXPECT_EQ(found[0].key, "apple");
  EXPECT_EQ(found[1].position, 30);
}

// The program with a free port: the port it took.
int started(web::test::WebProcess& server, const std::string& expected_start = "Serving 3 books at dict://127.0.0.1:") {
  std::string line = server.read_line();
  EXPECT_EQ(line.rfind(expected_start, 0), 0u) << line;
  // EXPECT_EQ only records the failure, and an ASSERT cannot be used in a function that returns a
  // value. Callers therefore get -1 and must check for a port above 0 before going on.
  if (line.rfind(expected_start, 0) != 0) return -1;
  return std::stoi(line.substr(expected_start.size()));
}

// Port 0 lets the system pick a free port, so tests can run side by side; the port has to be read
// from the program's first line. The two discs make up the three books that started() expects by
// default.
std::vector<std::string> served() { return {"--listen", "127.0.0.1:0", kDisc, kPictureDisc}; }

// The empty home folder keeps a .dictrc of the user running the tests from changing the result,
// and the UTF-8 locale lets Japanese words pass both ways. The folder lasts until the client has
// ended.
test::RunResult dict_client(int port, const std::vector<std::string>& args) {
  test::TempDir home;
  std::vector<std::string> words = {"-h", "127.0.0.1", "-p", std::to_string(port)};
  words.insert(words.end(), args.begin(), args.end());
  return test::run({"/usr/bin/dict", words, {{"HOME", home.path()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}}, "", "", ""});
}

TEST(DictProgram, DictClient) {
  web::test::WebProcess server(served(), {}, kProgram);
  int port = started(server);
  ASSERT_GT(port, 0);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The books appear in the order of the discs on the command line. 大作 finds one definition where
  // たいさく finds two, because only one of the entries has that written form as a key.
  const std::vector<Case> cases = {
      {{"-D"}, "Databases available:\n kokugo     テスト用国語辞典\n eiwa       テスト用英和辞典\n picture    テスト用図鑑\n"},
      {{"-S"}, "Strategies available:\n exact      Match keys exactly\n prefix     Match the beginnings of keys\n"
               " suffix     Match the ends of keys\n"},
      {{"-i", "picture"}, "  テスト用図鑑\n  \n  テスト用図鑑\n  Copyright (C) 2024 YOMIDO test data.\n"},
      {{"-m", "-s", "prefix", "たい"}, "kokugo:  たいさく\n"},
      {{"-d", "kokugo", "大作"}, "1 definition found\n\nFrom テスト用国語辞典 [kokugo]:\n\n"
                                   "  たいさく【大作】\n  大掛かりな作品。\n  大作を仕上げる。\n"},
  };
  for (const Case& c : cases) {
    test::RunResult r = dict_client(port, c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    if (c.args[0] == "-i") {
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out) << c.args[0];
    }
  }
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0);
  // Serving at a loopback address leaves standard error empty, unlike the address in the last
  // test.
  EXPECT_EQ(server.error_output(), "");
}

// A connection to the server, read with a deadline.
class Client {
 public:
  // A constructor cannot use ASSERT, so the outcome is kept for connected(), or shows when the
  // first line() returns "".
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }
  // With MSG_NOSIGNAL, sending to a connection the server has closed is a failed check instead of
  // a SIGPIPE that kills the whole test program. The ASSERT leaves this method only; the calling
  // test goes on.
  void send_text(const std::string& text) { ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }
  // The next line with its CRLF; "" at the end of the connection or after a few seconds.
  std::string line(int seconds = 5) {
    // One deadline for the whole line: bytes that trickle in do not extend the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pending_.find("\r\n") == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd wait{fd_, POLLIN, 0};
      // The time left is checked before poll, because a negative timeout would make poll wait
      // without end.
      if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return "";
      char buffer[4096];
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return "";
      pending_.append(buffer, static_cast<size_t>(n));
    }
    // One recv may bring several lines. The first goes out with its CRLF, and the rest stays in
    // pending_ for the next call, which may then need no read at all.
    size_t end = pending_.find("\r\n") + 2;
    std::string out = pending_.substr(0, end);
    pending_.erase(0, end);
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string pending_;
};

TEST(DictProgram, BadInputKeepsTheConnection) {
  web::test::WebProcess server(served(), {}, kProgram);
  int port = started(server);
  ASSERT_GT(port, 0);
  Client client(port);
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(client.line().rfind("220 yomido-dict <mime> <", 0), 0u);
  struct Case {
    std::string sent;
    std::string reply;
  };
  // The rows share one connection and must stay in this order. The limit counts the CRLF: 5 +
  // 1,017 + 2 bytes is just 1,024 and is still parsed, while 1,100 + 2 is too long. The unfinished
  // 3,000 bytes and the CRLF after them are one line with one reply; a second reply would be read
  // as the answer to the DEFINE. In that DEFINE, C3 needs a continuation byte and 28 is none.
  const std::vector<Case> cases = {
      {std::string(1100, 'a') + "\r\n", "500 line too long\r\n"},
      {"SHOW " + std::string(1017, 'b') + "\r\n", "501 syntax error, illegal parameters\r\n"},  // 1,024 bytes with CRLF
      {"SHOW DB " + std::string(3000, 'c'), ""},  // no line end yet
      {"\r\n", "500 line too long\r\n"},
      {"DEFINE * \xc3\x28\r\n", "500 syntax error, the line is not UTF-8\r\n"},
      {"HELLO\r\n", "500 syntax error, command not recognized\r\n"},
      {"MATCH kokugo\r\n", "501 syntax error, illegal parameters\r\n"},
      {"STATUS\r\n", "210 status: 3 databases\r\n"},
  };
  for (const Case& c : cases) {
    client.send_text(c.sent);
    // Reading here would only wait out the deadline, as no reply is due until the line ends.
    if (!c.reply.empty()) {
      EXPECT_EQ(client.line(), c.reply) << c.sent.substr(0, 20);
    }
  }
  client.send_text("QUIT\r\n");
  EXPECT_EQ(client.line(), "221 bye\r\n");
  EXPECT_EQ(client.line(), "") << "closed after QUIT";
  server.signal(SIGINT);
  EXPECT_EQ(server.wait(), 0);
}

TEST(DictProgram, SixtyFifthClientIsTurnedAwayAndIdleOnesClosed) {
  web::test::WebProcess server(served(), {{"YOMIDO_DICT_IDLE_SECONDS", "2"}}, kProgram);
  int port = started(server);
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 64; ++i) {
    clients.push_back(std::make_unique<Client>(port));
    // Waiting for each banner makes sure the server has taken this client before the next one
    // connects, so that the extra one below really is the 65th.
    ASSERT_EQ(clients.back()->line().rfind("220 ", 0), 0u) << i;
  }
  Client extra(port);
  EXPECT_EQ(extra.line(), "420 server temporarily unavailable: too many clients\r\n");
  EXPECT_EQ(extra.line(), "");
  // Idle for two seconds: every one closed, and room again.
  EXPECT_EQ(clients[0]->line(4), "");
  clients.clear();
  // The server may need a moment to free the places, so a refusal is tried again after 0.1
  // seconds. The twentieth refusal fails the test, after about 1.9 seconds of pauses.
  for (int tries = 0; tries < 20; ++tries) {
    Client again(port);
    std::string banner = again.line();
    if (banner.rfind("220 ", 0) == 0) break;
    ASSERT_LT(tries, 19) << banner;
    usleep(100000);
  }
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0);
}

TEST(DictProgram, StartFailures) {
  test::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // This server keeps its port taken while the cases run, so the first case finds it in use. It is
  // stopped only after the loop.
  web::test::WebProcess holder(served(), {}, kProgram);
  int busy = started(holder);
  ASSERT_GT(busy, 0);
  // Status 2 is for an unknown option; the failures in the other rows, a malformed address among
  // them, give 1. A folder that is no disc gives two messages: its own problem, then that no book
  // is left to serve.
  const std::vector<Case> cases = {
      {{"--listen", "127.0.0.1:" + std::to_string(busy), kDisc}, 1,
       "yomido-dict: cannot listen at 127.0.0.1:" + std::to_string(busy) + ": the port is in use (by another server?)\n"},
      {{"--listen", "127.0.0.1:0", dir.path()}, 1,
       "yomido-dict: " + dir.path() + ": " + dir.path() + "/catalogs: No such file or directory\n"
       "yomido-dict: no book to serve\n"},
      {{"--listen", "nowhere", kDisc}, 1, "yomido-dict: --listen nowhere: not HOST:PORT\n"},
      {{"--gaiji-map", dir.file("none.map"), kDisc}, 1, "yomido-dict: " + dir.file("none.map") + ": cannot be read\n"},
      {{"--bogus"}, 2, "yomido-dict: unknown option --bogus\nTry 'yomido-dict --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    test::RunResult r = test::run({kProgram, c.args, {{"PATH", "/usr/bin:/bin"}}, "", "", ""});
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.out, "");
  }
  holder.signal(SIGTERM);
  EXPECT_EQ(holder.wait(), 0);
}

TEST(DictProgram, OtherAddressesAreWarnedAbout) {
  web::test::WebProcess server({"--listen", "0.0.0.0:0", kDisc}, {}, kProgram);
  // Only kDisc is served, so the start line names two books and the other address. EXPECT rather
  // than ASSERT lets the test go on to stop the server.
  EXPECT_EQ(started(server, "Serving 2 books at dict://0.0.0.0:") > 0, true);
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0);
  // Read after the program has ended, so the text is complete: the warning and nothing else. The
  // address is warned about but still served.
  EXPECT_EQ(server.error_output(),
            "yomido-dict: warning: 0.0.0.0 is not a loopback address: the books can be read from other machines\n");
}

}  // namespace
}  // namespace yomido::dict
