// The API over HTTP: the listening socket, a pool of workers, the limits of
// a request's size and time. Requests go to Api::handle as they come.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "web/api.h"

namespace httplib {
class Server;
}

namespace yomido::web {

struct ListenAddress {
  std::string host;
  int port = 0;
  // "HOST:PORT" as a URL shows it ("[::1]:8080" for IPv6).
  std::string text() const;
  bool loopback() const;
};

// "HOST:PORT", "[IPv6]:PORT"; nullopt when it is neither or the port is
// not 0 to 65535.
std::optional<ListenAddress> parse_listen_address(const std::string& text);

// Workers that serve requests at once.
inline constexpr int worker_count = 16;

class Server {
 public:
  explicit Server(const Api& api);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the socket; port 0 takes a free one. false when it cannot.
  bool bind(const ListenAddress& address);
  // The port bound to.
  int port() const { return port_; }
  // Serves until stop() is called (from any thread) once running() is true.
  void run();
  bool running() const;
  void stop();

 private:
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
};

}  // namespace yomido::web
