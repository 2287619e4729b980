#include "web/server.h"

#include <httplib.h>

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

}  // namespace

Server::Server(const Api& api) : http_(std::make_unique<httplib::Server>()) {
  httplib::Server& http = *http_;
  http.new_task_queue = [] { return new httplib::ThreadPool(worker_count); };
  // Request line and headers are bounded by the library (8 KiB each); a
  // body is never needed.
  http.set_payload_max_length(64 * 1024);
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  http.set_keep_alive_max_count(100);
  // Answers are written in one piece: without this, Nagle's algorithm and
  // the client's delayed acknowledgement hold each one back 40 ms.
  http.set_tcp_nodelay(true);
  auto handler = [&api](const httplib::Request& in, httplib::Response& out) {
    Request request;
    request.method = in.method;
    request.path = in.path;
    request.query.insert(in.params.begin(), in.params.end());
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
    return port_ > 0;
  }
  port_ = address.port;
  return http_->bind_to_port(address.host, address.port);
}

void Server::run() { http_->listen_after_bind(); }

void Server::stop() { http_->stop(); }

}  // namespace yomido::web
