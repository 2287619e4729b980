// The server's answers: the page, its files and the JSON API under /api/,
// from a request's method, path and decoded query to a response. Nothing
// here knows of sockets, so tests and the fuzz target call it directly.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web/shelf.h"
#include "web/text_search.h"

namespace yomido::web {

struct Request {
  std::string method = "GET";
  std::string path;
  std::multimap<std::string, std::string> query;  // decoded names and values
  std::string host;  // the Host header, for the addresses that must be absolute
};

// How long a browser may keep an answer without asking again.
enum class Caching {
  revalidate,  // asked again each time (the API's answers, the page itself)
  page_file,   // the page's style sheet, script and icons: for an hour
  book_data,   // gaiji, pictures and sounds: a book's bytes, for a week
};

// A body sent as it is read: `size` bytes; read(offset, out, length)
// fills `out` with bytes from `offset` on, false when the book cannot
// give them. `tag` names the bytes (for the answer's ETag).
struct BodyReader {
  int64_t size = 0;
  std::function<bool(int64_t offset, uint8_t* out, size_t length)> read;
  std::string tag;
};

struct Response {
  int status = 200;
  std::string content_type;
  std::string body;
  Caching caching = Caching::revalidate;
  // When set, the body is read from it in place of `body`.
  std::shared_ptr<const BodyReader> reader;
};

// Longest search word accepted, in bytes, and the most hits one search
// gives or skips.
inline constexpr size_t max_word_bytes = 256;
inline constexpr size_t max_limit = 1000;
inline constexpr size_t max_offset = 100000;
// The highest compound definition a search names.
inline constexpr int64_t max_definition = 255;
// The conditional search's index.
inline constexpr int conditional_index = 0x80;
// Longest sound served, in bytes.
inline constexpr int32_t max_sound_bytes = 64 << 20;

class Api {
 public:
  // `text`: the shelf's text indexes; without them no book has one.
  explicit Api(Shelf& shelf, const TextIndexes* text = nullptr) : shelf_(shelf), text_(text) {}
  // Never throws: every failure is a response with {"error": ...}.
  Response handle(const Request& request) const;

 private:
  Response route(const Request& request) const;
  Response books() const;
  Response search(const Request& request) const;
  Response entry(const Request& request) const;
  Response previous(const Request& request) const;
  Response part(const Request& request, bool menu) const;
  Response gaiji(const Request& request) const;
  Response graphic(const Request& request) const;
  Response sound(const Request& request) const;
  Response yomitan_audio(const Request& request) const;
  Response media(ShelfBook& book, const MediaFile& file, const std::string& content_type) const;
  Response entry_page(const std::string& path) const;

  Shelf& shelf_;
  const TextIndexes* text_;
};

// A response's body as a whole: `body`, or what its reader gives
// (nullopt when the book cannot give it).
std::optional<std::string> whole_body(const Response& response);

// A request target ("/path?query") split and decoded as the server does.
Request parse_target(const std::string& method, const std::string& target);

}  // namespace yomido::web
