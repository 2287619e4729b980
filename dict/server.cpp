/*
 * Accepts clients in run() and gives each a thread in serve(), which cuts the received bytes into
 * lines, hands each line to a Session and sends its reply back. Accepting and serving threads
 * share the client count, the stopping flag and, under a mutex, the set of open sockets. On a
 * stop, run() raises the flag, shuts those sockets down to wake their threads, and joins them
 * before it returns.
 */
#include "dict/server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "web/server.h"

namespace yomido::dict {
namespace {

constexpr int TICK_MS = 200;  // how often the threads look at the stop flag

// Loops because send() may take only part of the bytes. MSG_NOSIGNAL makes a vanished client a
// false return instead of a SIGPIPE that would end the process.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace

Server::Server(const std::vector<std::unique_ptr<Database>>& databases, const ServerOptions& options)
    : databases_(databases), options_(options) {
  std::string failure;
  listener_ = web::listen_at({options.host, options.port}, failure);
  if (listener_ < 0) throw std::runtime_error(web::ListenAddress{options.host, options.port}.text() + ": " + failure);
  port_ = web::bound_port(listener_);
}

Server::~Server() {
  if (listener_ >= 0) ::close(listener_);
}

void Server::reap(std::vector<Worker>& workers, bool all) {
  for (auto it = workers.begin(); it != workers.end();) {
    if (all || *it->done) {
      it->thread.join();
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
}

void Server::run(const std::atomic<bool>& stop) {
  std::vector<Worker> workers;
  uint64_t connections = 0;
  while (!stop) {
    pollfd wait{listener_, POLLIN, 0};
    if (::poll(&wait, 1, TICK_MS) <= 0) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Only this thread raises clients_, so checking first and adding later cannot pass the limit.
    if (clients_ >= MAX_CLIENTS) {
      send_all(client, "420 server temporarily unavailable: too many clients\r\n");
      ::close(client);
      continue;
    }
    ++clients_;
    {
      std::lock_guard<std::mutex> lock(open_mutex_);
      open_sockets_.insert(client);
    }
    std::string msg_id = std::to_string(::getpid()) + "." + std::to_string(++connections) + "." +
                         std::to_string(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())) +
                         "@yomido";
    try {
      // The flag is shared with the Worker, which leaves the vector only after its join, so the
      // reference given to the thread stays valid.
      auto done = std::make_shared<std::atomic<bool>>(false);
      workers.push_back({std::thread(&Server::serve, this, client, std::move(msg_id), std::ref(*done)), done});
    } catch (const std::system_error&) {
      send_all(client, "420 server temporarily unavailable\r\n");
      std::lock_guard<std::mutex> lock(open_mutex_);
      open_sockets_.erase(client);
      ::close(client);
      --clients_;
    }
    reap(workers, false);  // threads that ended are joined as new ones come
  }
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lock(open_mutex_);
    for (int fd : open_sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  reap(workers, true);
}

void Server::serve(int client, std::string msg_id, std::atomic<bool>& done) {
  Session session(databases_, std::move(msg_id));
  std::string pending;
  bool too_long = false;  // the line being read passed MAX_LINE: it is dropped up to its end
  auto idle_since = std::chrono::steady_clock::now();
  bool open = send_all(client, session.banner());
  while (open && !session.ended() && !stopping_) {
    pollfd wait{client, POLLIN, 0};
    int ready = ::poll(&wait, 1, TICK_MS);
    if (ready == 0) {
      if (std::chrono::steady_clock::now() - idle_since >= std::chrono::seconds(options_.idle_seconds)) break;
      continue;
    }
    char buffer[4096];
    ssize_t got = ready > 0 ? ::recv(client, buffer, sizeof buffer, 0) : -1;
    if (got <= 0) break;
    idle_since = std::chrono::steady_clock::now();
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; open && !session.ended() && (end = pending.find('\n')) != std::string::npos;) {
      std::string_view line(pending.data(), end);
      // `end` is the offset of the line feed, so end + 1 is the line's length with it: 1023 gives
      // 1024 and passes, 1024 gives 1025 and is over.
      bool over = too_long || end + 1 > MAX_LINE;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // `line` points into `pending`, so the reply must be made before the erase below.
      open = send_all(client, session.reply(line, over));
      pending.erase(0, end + 1);
      too_long = false;
    }
    if (pending.size() > MAX_LINE) {
      // No line end yet within the limit: the rest of this line is dropped.
      too_long = true;
      pending.clear();
    }
  }
  {
    // The socket leaves the set before it is closed. Otherwise a stop could shut down a descriptor
    // number that the system had already given to something else.
    std::lock_guard<std::mutex> lock(open_mutex_);
    open_sockets_.erase(client);
  }
  ::close(client);
  --clients_;
  // Set last, so that reap() joins a thread that has nothing left to do and hardly waits for it.
  done = true;
}

}  // namespace yomido::dict
