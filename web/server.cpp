#include "web/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace yomido::web {

std::string ListenAddress::text() const {
  std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return shown + ":" + std::to_string(port);
}

std::string canonical_host(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!host.empty() && host.back() == '.') host.pop_back();
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  char text[INET6_ADDRSTRLEN] = "";
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    inet_ntop(AF_INET, &v4, text, sizeof text);
    return text;
  }
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      std::memcpy(&v4, v6.s6_addr + 12, 4);
      inet_ntop(AF_INET, &v4, text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
  }
  return host;
}

bool ListenAddress::loopback() const {
  std::string canonical = canonical_host(host);
  return canonical == "localhost" || canonical == "::1" || canonical.rfind("127.", 0) == 0;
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

// The longest request target answered; a longer one gets 414.
constexpr size_t max_target_bytes = 64 * 1024;
// Memory of a connection: its request's head (the target and the header
// lines) must fit, and what is sent is staged in it.
constexpr size_t connection_memory = 128 * 1024;
// Connections held at once, over all workers (each takes its share).
constexpr unsigned connection_limit = 4096;
// A body read from a book goes out in pieces of this size.
constexpr size_t piece_bytes = 64 * 1024;

// Everything from this server alone, and the page in no other's frame.
// An entry's lines carry their indent in a style attribute: attributes may
// (they cannot run code), style elements and sheets from elsewhere may not.
constexpr const char* content_security_policy =
    "default-src 'self'; style-src-attr 'unsafe-inline'; frame-ancestors 'none'";

const char* cache_control(Caching caching) {
  switch (caching) {
    case Caching::page_file: return "max-age=3600";
    case Caching::book_data: return "max-age=604800";
    case Caching::revalidate: break;
  }
  return "no-cache";
}

Response json_error(int status, const std::string& message) {
  // The messages given here are plain ASCII: no escaping is needed.
  return {status, "application/json; charset=utf-8", "{\"error\":\"" + message + "\"}"};
}

// The entity tag of a body: a hash of its bytes (of its reader's tag and
// size when it is read from a book), quoted.
std::string entity_tag(const Response& response) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  auto mix = [&hash](std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ULL;
  };
  if (response.reader) {
    mix(response.reader->tag);
    mix(std::to_string(response.reader->size));
  } else {
    mix(response.body);
  }
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

std::string trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Whether an If-None-Match list names the tag ("*" names every tag; a weak
// tag W/"x" names "x").
bool tag_listed(const std::string& list, const std::string& tag) {
  size_t start = 0;
  for (size_t cut = 0; cut != std::string::npos; start = cut + 1) {
    cut = list.find(',', start);
    std::string item = trimmed(std::string_view(list).substr(start, cut == std::string::npos ? cut : cut - start));
    if (item.rfind("W/", 0) == 0) item.erase(0, 2);
    if (item == "*" || item == tag) return true;
  }
  return false;
}

// The bytes a Range header asks for out of `size`.
struct ByteRange {
  int64_t first = 0;
  int64_t last = 0;  // inclusive
};

// A decimal number of at most 18 digits; -1 when it is not one.
int64_t range_number(std::string_view text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// "bytes=FIRST-LAST", "bytes=FIRST-", "bytes=-SUFFIX". A header that is
// none of these (or asks for several ranges) is not heeded: nullopt, and
// the whole body is sent. `satisfiable` is false for a range that starts
// past the end or an empty suffix.
std::optional<ByteRange> requested_range(const std::string& header, int64_t size, bool& satisfiable) {
  satisfiable = true;
  const std::string unit = "bytes=";
  if (header.rfind(unit, 0) != 0) return std::nullopt;
  std::string range = trimmed(std::string_view(header).substr(unit.size()));
  size_t dash = range.find('-');
  if (dash == std::string::npos || range.find(',') != std::string::npos) return std::nullopt;
  std::string_view first_text = std::string_view(range).substr(0, dash);
  std::string_view last_text = std::string_view(range).substr(dash + 1);
  if (first_text.empty()) {
    int64_t suffix = range_number(last_text);
    if (suffix < 0) return std::nullopt;
    if (suffix == 0 || size == 0) {
      satisfiable = false;
      return ByteRange{};
    }
    return ByteRange{std::max<int64_t>(0, size - suffix), size - 1};
  }
  int64_t first = range_number(first_text);
  int64_t last = last_text.empty() ? INT64_MAX : range_number(last_text);
  if (first < 0 || last < 0 || last < first) return std::nullopt;
  if (first >= size) {
    satisfiable = false;
    return ByteRange{};
  }
  return ByteRange{first, std::min(last, size - 1)};
}

// The host part of a Host header: "name:port", "[v6]:port" or bare.
std::string host_of(const std::string& header) {
  if (!header.empty() && header.front() == '[') return header.substr(0, header.find(']') + 1);
  size_t colon = header.find(':');
  if (colon != std::string::npos && header.find(':', colon + 1) == std::string::npos) return header.substr(0, colon);
  return header;
}

std::string local_address(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  char text[INET6_ADDRSTRLEN] = "";
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return "";
  if (storage.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&storage)->sin_addr, text, sizeof text);
  } else if (storage.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr, text, sizeof text);
  }
  return canonical_host(text);
}

// A connection's own state: its socket, and its request on the way: the
// target as the client sent it (before any decoding), whether its head
// has come and whether it has been answered. Made when the connection
// opens, ended when it closes.
struct Exchange {
  int fd = -1;
  std::string target;
  bool head_came = false;
  bool answered = false;
};

// A body read from a book while it is sent: the part asked for.
struct Download {
  std::shared_ptr<const BodyReader> reader;
  int64_t first = 0;
  int64_t length = 0;
  std::atomic<int>* running = nullptr;
};

ssize_t read_download(void* cls, uint64_t at, char* out, size_t room) {
  auto& download = *static_cast<Download*>(cls);
  auto offset = static_cast<int64_t>(at);
  if (offset >= download.length) return MHD_CONTENT_READER_END_OF_STREAM;
  size_t piece = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), download.length - offset));
  if (!download.reader->read(download.first + offset, reinterpret_cast<uint8_t*>(out), piece)) {
    return MHD_CONTENT_READER_END_WITH_ERROR;
  }
  return static_cast<ssize_t>(piece);
}

void end_download(void* cls) {
  auto* download = static_cast<Download*>(cls);
  --*download->running;
  delete download;
}

}  // namespace

// The connections waiting for a request's head, each with its deadline;
// a thread of its own shuts down those whose deadline passes, which the
// connection's worker then sees as the client's end. A connection's
// entry goes when its head has come, and when it closes: its socket is
// open as long as it has an entry.
class HeadDeadlines {
 public:
  explicit HeadDeadlines(int deadline_ms) : deadline_(deadline_ms) {}

  void wait_for_head(MHD_Connection* connection, int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_[connection] = {fd, std::chrono::steady_clock::now() + deadline_};
  }
  void head_came(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.erase(connection);
  }
  // Checks ten times a second until stop().
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopped_) {
      woken_.wait_for(lock, std::chrono::milliseconds(100));
      auto now = std::chrono::steady_clock::now();
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second.deadline > now) {
          ++it;
          continue;
        }
        shutdown(it->second.fd, SHUT_RDWR);
        it = waiting_.erase(it);
      }
    }
  }
  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    woken_.notify_all();
  }

 private:
  struct Waiting {
    int fd;
    std::chrono::steady_clock::time_point deadline;
  };
  std::chrono::milliseconds deadline_;
  std::mutex mutex_;
  std::condition_variable woken_;
  std::map<MHD_Connection*, Waiting> waiting_;
  bool stopped_ = false;
};

struct Server::Impl {
  Impl(const Api& handler, ServerLimits chosen) : api(handler), limits(chosen), deadlines(chosen.head_deadline_ms) {}

  MHD_Response* make_response(MHD_Connection* connection, const char* method, const char* version,
                              const std::string& target, int& status);
  MHD_Response* body_response(const Response& response, MHD_Connection* connection, int& status);
  bool host_allowed(MHD_Connection* connection) const;

  const Api& api;
  ServerLimits limits;
  HeadDeadlines deadlines;
  std::set<std::string> own_names;  // localhost and the name listened at
  int listening = -1;
  int port = 0;
  std::string failure;
  MHD_Daemon* daemon = nullptr;
  std::atomic<int> downloads = 0;
  std::mutex mutex;
  std::condition_variable stopped_signal;
  bool stopped = false;
  std::atomic<bool> serving = false;
};

namespace {

int connection_fd(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  return info ? info->connect_fd : -1;
}

void add_headers(MHD_Response* out, const Response& response) {
  if (!response.content_type.empty()) MHD_add_response_header(out, "Content-Type", response.content_type.c_str());
  // The page and its data come from this server alone, and say nothing of
  // where they were read to other sites.
  MHD_add_response_header(out, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(out, "Content-Security-Policy", content_security_policy);
  MHD_add_response_header(out, "Referrer-Policy", "no-referrer");
  MHD_add_response_header(out, "Cache-Control", cache_control(response.caching));
  if (response.status == 405) MHD_add_response_header(out, "Allow", "GET, HEAD");
  if (response.status == 503) MHD_add_response_header(out, "Retry-After", "1");
}

MHD_Response* bytes_response(std::string_view bytes) {
  return MHD_create_response_from_buffer(bytes.size(), const_cast<char*>(bytes.data()), MHD_RESPMEM_MUST_COPY);
}

MHD_Response* plain_response(const Response& response) {
  MHD_Response* out = bytes_response(response.body);
  if (out) add_headers(out, response);
  return out;
}

std::string header_value(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

// A method of token characters, and a Host where HTTP/1.1 needs one (the
// library checks the rest of a request's form).
bool well_formed(std::string_view method, std::string_view version, MHD_Connection* connection) {
  if (method.empty()) return false;
  for (unsigned char c : method) {
    if (!std::isalnum(c) && !std::strchr("!#$%&'*+-.^_`|~", c)) return false;
  }
  return version != MHD_HTTP_VERSION_1_1 ||
         MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST) != nullptr;
}

}  // namespace

bool Server::Impl::host_allowed(MHD_Connection* connection) const {
  const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
  // Without a Host (HTTP/1.0) the request names no other site.
  if (!host) return true;
  std::string name = canonical_host(host_of(host));
  return own_names.count(name) || name == local_address(connection_fd(connection));
}

// A successful answer's body: a 304 when the client has it, the range it
// asks for, or the whole.
MHD_Response* Server::Impl::body_response(const Response& response, MHD_Connection* connection, int& status) {
  std::string tag = entity_tag(response);
  if (tag_listed(header_value(connection, "If-None-Match"), tag)) {
    status = 304;
    Response unchanged = response;
    unchanged.body.clear();
    unchanged.content_type.clear();
    MHD_Response* out = bytes_response("");
    add_headers(out, unchanged);
    MHD_add_response_header(out, "ETag", tag.c_str());
    return out;
  }
  int64_t size = response.reader ? response.reader->size : static_cast<int64_t>(response.body.size());
  ByteRange range{0, size - 1};
  status = 200;
  std::string range_header = header_value(connection, "Range");
  if (!range_header.empty()) {
    bool satisfiable = true;
    std::optional<ByteRange> asked = requested_range(range_header, size, satisfiable);
    if (!satisfiable) {
      status = 416;
      MHD_Response* out = plain_response(json_error(416, "the range lies outside the " + std::to_string(size) + " bytes"));
      MHD_add_response_header(out, "Content-Range", ("bytes */" + std::to_string(size)).c_str());
      return out;
    }
    if (asked) {
      range = *asked;
      status = 206;
    }
  }
  int64_t length = range.last - range.first + 1;
  MHD_Response* out = nullptr;
  if (!response.reader) {
    out = bytes_response(std::string_view(response.body).substr(static_cast<size_t>(range.first), static_cast<size_t>(length)));
  } else {
    // A download holds a piece's memory while it runs: their number is bounded.
    if (++downloads > limits.max_downloads) {
      --downloads;
      status = 503;
      return plain_response(json_error(503, "too many downloads at once: try again"));
    }
    auto* download = new Download{response.reader, range.first, length, &downloads};
    out = MHD_create_response_from_callback(static_cast<uint64_t>(length), piece_bytes, read_download, download,
                                            end_download);
    if (!out) end_download(download);
  }
  if (!out) return nullptr;
  add_headers(out, response);
  MHD_add_response_header(out, "ETag", tag.c_str());
  MHD_add_response_header(out, "Accept-Ranges", "bytes");
  if (status == 206) {
    std::string content_range = "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                                std::to_string(size);
    MHD_add_response_header(out, "Content-Range", content_range.c_str());
  }
  return out;
}

MHD_Response* Server::Impl::make_response(MHD_Connection* connection, const char* method, const char* version,
                                          const std::string& target, int& status) {
  Response response;
  if (!well_formed(method, version, connection)) {
    response = json_error(400, "a malformed request");
  } else if (target.size() > max_target_bytes) {
    response = json_error(414, "the request target is longer than " + std::to_string(max_target_bytes) + " bytes");
  } else if (!host_allowed(connection)) {
    // A name of another site that leads here (DNS rebinding) must not
    // let that site's pages read the books.
    response = json_error(421, "this server does not answer for that host");
  } else {
    Request request = parse_target(method, target);
    // Answers that hold addresses of this server give them absolute.
    if (const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST)) {
      request.host = host;
    }
    response = api.handle(request);
  }
  std::string_view verb = method;
  if (response.status == 200 && (verb == "GET" || verb == "HEAD")) {
    return body_response(response, connection, status);
  }
  status = response.status;
  return plain_response(response);
}

namespace {

// The request line has come: its target is kept for the answer.
void* request_began(void*, const char* uri, MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  auto* exchange = info ? static_cast<Exchange*>(info->socket_context) : nullptr;
  if (!exchange) return nullptr;
  exchange->target = uri ? uri : "";
  exchange->head_came = false;
  exchange->answered = false;
  return exchange;
}

MHD_Result answer(void* cls, MHD_Connection* connection, const char*, const char* method, const char* version,
                  const char*, size_t* upload_size, void** context) {
  auto& server = *static_cast<Server::Impl*>(cls);
  auto* exchange = static_cast<Exchange*>(*context);
  if (!exchange) return MHD_NO;
  if (!exchange->head_came) {
    exchange->head_came = true;
    server.deadlines.head_came(connection);
    // A GET or HEAD without a body is answered when the library calls
    // again with the request complete, which keeps the connection; any
    // other is answered at once, its body never read, and closed.
    std::string_view verb = method;
    bool body = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length") ||
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding");
    if ((verb == "GET" || verb == "HEAD") && !body) return MHD_YES;
  }
  if (exchange->answered) {
    *upload_size = 0;
    return MHD_YES;
  }
  exchange->answered = true;
  int status = 500;
  MHD_Response* out = nullptr;
  try {
    out = server.make_response(connection, method, version, exchange->target, status);
  } catch (const std::exception&) {
    out = nullptr;
  }
  if (!out) {
    status = 503;
    out = plain_response(json_error(503, "the server could not answer"));
    if (!out) return MHD_NO;
  }
  // After a request that could not be read as one, what follows on the
  // connection cannot be trusted to start a request.
  if (status == 400 || status == 414) MHD_add_response_header(out, "Connection", "close");
  MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), out);
  MHD_destroy_response(out);
  return queued;
}

void request_ended(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode code) {
  auto* exchange = static_cast<Exchange*>(*context);
  *context = nullptr;
  if (!exchange || code != MHD_REQUEST_TERMINATED_COMPLETED_OK) return;
  exchange->target.clear();
  // A kept connection waits for the next request's head.
  static_cast<Server::Impl*>(cls)->deadlines.wait_for_head(connection, exchange->fd);
}

void connection_changed(void* cls, MHD_Connection* connection, void** socket_context,
                        MHD_ConnectionNotificationCode code) {
  auto& server = *static_cast<Server::Impl*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* exchange = new Exchange{connection_fd(connection)};
    *socket_context = exchange;
    server.deadlines.wait_for_head(connection, exchange->fd);
  } else {
    server.deadlines.head_came(connection);
    delete static_cast<Exchange*>(*socket_context);
    *socket_context = nullptr;
  }
}

}  // namespace

int bound_port(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
  if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

int listen_at(const ListenAddress& address, std::string& failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(address.port);
  int looked_up = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
  if (looked_up != 0) {
    failure = gai_strerror(looked_up);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    // A restart binds at once; SO_REUSEPORT is not set, so a port another
    // server holds stays a failure.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
      failure = errno == EADDRINUSE ? "the port is in use (by another server?)" : std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

Server::Server(const Api& api, ServerLimits limits) : impl_(std::make_unique<Impl>(api, limits)) {}

Server::~Server() {
  if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
  else if (impl_->listening >= 0) close(impl_->listening);
}

bool Server::bind(const ListenAddress& address) {
  impl_->listening = listen_at(address, impl_->failure);
  if (impl_->listening < 0) return false;
  impl_->port = bound_port(impl_->listening);
  impl_->own_names = {"localhost", canonical_host(address.host)};
  return true;
}

const std::string& Server::failure() const { return impl_->failure; }

int Server::port() const { return impl_->port; }

bool Server::run() {
  Impl& s = *impl_;
  s.daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, answer, &s,
      MHD_OPTION_LISTEN_SOCKET, s.listening,
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(worker_count),
      MHD_OPTION_CONNECTION_LIMIT, connection_limit,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, connection_memory,
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(s.limits.idle_timeout_s),
      MHD_OPTION_URI_LOG_CALLBACK, request_began, &s,
      MHD_OPTION_NOTIFY_COMPLETED, request_ended, &s,
      MHD_OPTION_NOTIFY_CONNECTION, connection_changed, &s,
      MHD_OPTION_END);
  if (!s.daemon) return false;
  std::thread deadlines([&s] { s.deadlines.run(); });
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.serving = true;
    s.stopped_signal.wait(lock, [&s] { return s.stopped; });
    s.serving = false;
  }
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  s.listening = -1;
  s.deadlines.stop();
  deadlines.join();
  return true;
}

bool Server::running() const { return impl_->serving; }

void Server::stop() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->stopped = true;
  impl_->stopped_signal.notify_all();
}

}  // namespace yomido::web
