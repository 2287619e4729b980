// The DICT server's sockets: a listening socket on a loopback address (or
// another, when asked), one thread per client up to MAX_CLIENTS, each
// reading lines of at most MAX_LINE bytes and closing after a minute idle.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dict/session.h"

namespace yomido::dict {

inline constexpr size_t MAX_CLIENTS = 64;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 2628;
  int idle_seconds = 60;
};

class Server {
 public:
  // Binds and listens; throws std::runtime_error with the reason.
  Server(const std::vector<std::unique_ptr<Database>>& databases, const ServerOptions& options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  int port() const { return port_; }
  // Serves until `stop` turns true (looked at a few times a second); then
  // ends the clients' connections and waits for their threads.
  void run(const std::atomic<bool>& stop);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void serve(int client, std::string msg_id, std::atomic<bool>& done);
  void reap(std::vector<Worker>& workers, bool all);

  const std::vector<std::unique_ptr<Database>>& databases_;
  ServerOptions options_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<size_t> clients_{0};
  std::atomic<bool> stopping_{false};
  std::mutex open_mutex_;
  std::set<int> open_sockets_;  // the clients' sockets, so that a stop can end them
};

}  // namespace yomido::dict
