// The server's tests' shared pieces: the freepwing books served in this
// process, raw sockets to it, and the program's "Serving" line.
#pragma once

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <thread>

#include "tests/support/loopback.h"
#include "tests/web/web_fixture.h"
#include "web/server.h"

namespace yomido::web::test {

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

// A socket connected to 127.0.0.1:port, with send and receive timeouts of
// `timeout_s`; -1 when it cannot connect.
inline int connect_to(int port, int timeout_s = 5) { return yomido::test::connect_to_loopback(port, timeout_s); }

inline void send_all(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the server stopped reading: what it answered follows
    sent += static_cast<size_t>(n);
  }
}

// Sends bytes on a new connection and reads the answer until the server
// closes it (or five seconds pass).
inline std::string raw_exchange(int port, const std::string& request) {
  int fd = connect_to(port);
  if (fd < 0) return "";
  send_all(fd, request);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(fd);
  return answer;
}

// The "Serving" line's port; 0 when the line is not that.
inline int served_port(const std::string& line, size_t books) {
  std::smatch match;
  std::regex pattern("Serving " + std::to_string(books) + (books == 1 ? " book" : " books") +
                     " at http://127\\.0\\.0\\.1:([0-9]+)/");
  if (!std::regex_match(line, match, pattern)) return 0;
  return std::stoi(match[1]);
}

}  // namespace yomido::web::test
