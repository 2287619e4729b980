#include "web/server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>

namespace yomido::web {

std::string ListenAddress::text() const {
  std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return shown + ":" + std::to_string(port);
}

bool ListenAddress::loopback() const {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::optional<ListenAddress> parse_listen_address(const std::string& text) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string host = text.substr(0, colon);
  std::string port = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return std::nullopt;
  }
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int number = std::stoi(port);
  if (number > 65535) return std::nullopt;
  return ListenAddress{host, number};
}

namespace {

void send(const Response& response, httplib::Response& out) {
  out.status = response.status;
  if (response.status == 405) out.set_header("Allow", "GET, HEAD");
  // The page and its data come from this server alone.
  out.set_header("X-Content-Type-Options", "nosniff");
  out.set_content(response.body, response.content_type.c_str());
}

// A connection's socket as the HTTP library reads and writes it, with a
// budget of bytes that may be read: the library bounds each header line
// but not their number, so the budget bounds a request's head (and its
// body, which payload_max_length bounds as well).
class BoundedStream : public httplib::Stream {
 public:
  BoundedStream(socket_t socket, int timeout_ms) : socket_(socket), timeout_ms_(timeout_ms) {}

  void renew_budget() { budget_ = max_head_bytes; }
  void allow_body() { budget_ += max_body_bytes; }
  // Waits for the next request; false when none comes in time or the
  // server stops.
  bool wait_for_request(const std::atomic<socket_t>& listening, int timeout_ms) const {
    for (int waited = 0; waited < timeout_ms && listening != INVALID_SOCKET; waited += 100) {
      pollfd p{socket_, POLLIN, 0};
      int ready = poll(&p, 1, 100);
      if (ready != 0) return ready > 0;
    }
    return false;
  }

  bool is_readable() const override { return ready(POLLIN); }
  bool is_writable() const override { return ready(POLLOUT); }
  ssize_t read(char* ptr, size_t size) override {
    if (budget_ == 0 || !ready(POLLIN)) return -1;
    ssize_t n = recv(socket_, ptr, std::min(size, budget_), 0);
    if (n > 0) budget_ -= static_cast<size_t>(n);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!ready(POLLOUT)) return -1;
    return send(socket_, ptr, size, MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(getsockname, ip, port); }
  socket_t socket() const override { return socket_; }

  static constexpr size_t max_head_bytes = 64 * 1024;
  static constexpr size_t max_body_bytes = 64 * 1024;

 private:
  bool ready(short events) const {
    pollfd p{socket_, events, 0};
    return poll(&p, 1, timeout_ms_) > 0 && (p.revents & (events | POLLHUP | POLLERR));
  }
  void address(int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    ip.clear();
    port = 0;
    if (name(socket_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = "";
    if (storage.ss_family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&storage);
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
      inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
      port = ntohs(in6->sin6_port);
    }
    ip = text;
  }

  socket_t socket_;
  int timeout_ms_;
  size_t budget_ = max_head_bytes;
};

// The HTTP library's server, each connection read through a BoundedStream.
class BoundedServer : public httplib::Server {
 public:
  // The library listens with a backlog of 5: clients that connect at once
  // beyond it wait a second for their connection to be retried. Listening
  // again on the bound socket sets a longer queue.
  void lengthen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

 protected:
  bool process_and_close_socket(socket_t socket) override {
    BoundedStream stream(socket, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000));
    bool ok = true;
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!stream.wait_for_request(svr_sock_, static_cast<int>(keep_alive_timeout_sec_ * 1000))) break;
      stream.renew_budget();
      bool closed = false;
      ok = process_request(stream, left == 1, closed, [&stream](httplib::Request&) { stream.allow_body(); });
      if (!ok || closed) break;
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return ok;
  }
};

}  // namespace

Server::Server(const Api& api) : http_(std::make_unique<BoundedServer>()) {
  httplib::Server& http = *http_;
  http.new_task_queue = [] { return new httplib::ThreadPool(worker_count); };
  // Request line and header lines are bounded by the library (8 KiB
  // each), a request's head and body by BoundedStream; a body is never
  // needed.
  http.set_payload_max_length(BoundedStream::max_body_bytes);
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  http.set_keep_alive_max_count(100);
  // Answers are written in one piece: without this, Nagle's algorithm and
  // the client's delayed acknowledgement hold each one back 40 ms.
  http.set_tcp_nodelay(true);
  // The library's default also sets SO_REUSEPORT, which lets a second
  // server bind the same port and take part of its connections: a port
  // in use must be a failure. SO_REUSEADDR alone lets a restart bind at once.
  http.set_socket_options([](socket_t socket) {
    int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  auto handler = [&api](const httplib::Request& in, httplib::Response& out) {
    Request request;
    request.method = in.method;
    request.path = in.path;
    request.query.insert(in.params.begin(), in.params.end());
    request.host = in.get_header_value("Host");
    send(api.handle(request), out);
  };
  // Only GET and HEAD are answered; any other method is refused before its
  // body is read.
  http.set_pre_routing_handler([&api](const httplib::Request& in, httplib::Response& out) {
    if (in.method == "GET" || in.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;
    Request request;
    request.method = in.method;
    request.path = in.path;
    send(api.handle(request), out);
    return httplib::Server::HandlerResponse::Handled;
  });
  http.Get(".*", handler);
  http.set_exception_handler([](const httplib::Request&, httplib::Response& out, std::exception_ptr) {
    send({503, "application/json; charset=utf-8", "{\"error\":\"the server could not answer\"}"}, out);
  });
}

Server::~Server() = default;

bool Server::bind(const ListenAddress& address) {
  if (address.port == 0) {
    port_ = http_->bind_to_any_port(address.host);
  } else {
    port_ = http_->bind_to_port(address.host, address.port) ? address.port : 0;
  }
  if (port_ <= 0) return false;
  static_cast<BoundedServer&>(*http_).lengthen_backlog();
  return true;
}

void Server::run() { http_->listen_after_bind(); }

bool Server::running() const { return http_->is_running(); }

void Server::stop() { http_->stop(); }

}  // namespace yomido::web
