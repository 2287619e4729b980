// The API over HTTP: the listening socket, an event loop per worker thread
// (so idle and slow connections hold no thread), the limits of a request's
// size and time, the checks and headers every answer gets, conditional and
// range requests. Requests go to Api::handle as they come.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "web/api.h"

namespace yomido::web {

struct ListenAddress {
  std::string host;
  int port = 0;
  // "HOST:PORT" as a URL shows it ("[::1]:8080" for IPv6).
  std::string text() const;
  // localhost, 127.0.0.0/8 or ::1, in any way of writing them.
  bool loopback() const;
};

// "HOST:PORT", "[IPv6]:PORT"; nullopt when it is neither or the port is
// not 0 to 65535.
std::optional<ListenAddress> parse_listen_address(const std::string& text);

// A non-blocking listening socket at the address (SO_REUSEADDR, never
// SO_REUSEPORT: a port another server holds is a failure); -1 with the
// reason in `failure`.
int listen_at(const ListenAddress& address, std::string& failure);
// The port a socket is bound to; 0 when it cannot be told.
int bound_port(int fd);

// A host name or address as it is compared: lower case, without brackets
// or a final dot; an IP address in its shortest form, an IPv4 address
// mapped into IPv6 as the IPv4 address.
std::string canonical_host(std::string host);

// Threads that run the connections' event loops and answer requests.
inline constexpr int worker_count = 16;

struct ServerLimits {
  // A request's head must have come whole this long after the connection
  // began to wait for it (at its opening, or after the previous answer).
  int head_deadline_ms = 10000;
  // A connection on which nothing moves for this long is closed.
  int idle_timeout_s = 10;
  // Bodies read from a book (sounds, graphics) being sent at once; more
  // are refused with 503 until one ends.
  int max_downloads = 16;
};

class Server {
 public:
  explicit Server(const Api& api, ServerLimits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the socket; port 0 takes a free one. false when it cannot, and
  // failure() says why.
  bool bind(const ListenAddress& address);
  const std::string& failure() const;
  // The port bound to.
  int port() const;
  // Serves until stop() is called (from any thread) once running() is true;
  // false at once when the serving threads cannot be started.
  bool run();
  bool running() const;
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace yomido::web
