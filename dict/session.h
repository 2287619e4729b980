// One client's conversation in the DICT protocol (RFC 2229, in UTF-8): a
// command line in, the whole reply out. Nothing here knows of sockets, so
// the tests and the server share it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "dict/key_table.h"
#include "web/shelf.h"
#include "yomido/text_index.h"

namespace yomido::dict {

// Longest command line taken, in bytes, with its CRLF.
inline constexpr size_t MAX_LINE = 1024;

// A book served: its database name (the web reader's id), its title, its
// keys, its rights notice as text, and its full-text index when one has
// been built (by yomido-index or the web reader).
struct Database {
  web::ShelfBook* book = nullptr;
  KeyTable keys;
  std::string notice;
  std::optional<TextIndex> text;
  const std::string& name() const { return book->id(); }
  const std::string& title() const { return book->info().title; }
};

// Opens each book's keys and notice, and its full-text index where
// `index_dir` holds a usable one; `problem` hears of a book whose keys
// cannot be read (it is left out).
std::vector<std::unique_ptr<Database>> open_databases(const web::Shelf& shelf, const std::string& index_dir,
                                                      std::vector<std::string>& problems);

class Session {
 public:
  Session(const std::vector<std::unique_ptr<Database>>& databases, std::string msg_id);
  // The 220 greeting.
  std::string banner() const;
  // The reply to one line (its CRLF taken off). A line longer than
  // MAX_LINE is given as `too_long`.
  std::string reply(std::string_view line, bool too_long = false);
  bool ended() const { return ended_; }

 private:
  std::string define(const std::vector<std::string>& words);
  std::string match(const std::vector<std::string>& words);
  std::string show(const std::vector<std::string>& words);
  // The databases a name chooses ("*" all, "!" all as candidates); empty
  // when none is called so.
  std::vector<const Database*> chosen(const std::string& name) const;
  // The keys of the entries whose text holds the word.
  std::vector<std::string> text_matches(const Database& database, const std::string& word) const;
  bool has_text_index() const;

  const std::vector<std::unique_ptr<Database>>& databases_;
  std::string msg_id_;
  bool mime_ = false;
  bool ended_ = false;
};

// A text block: each line of `body` with CRLF, a line starting with "."
// with the dot doubled, then a line of ".". With `mime`, the MIME header
// before it.
std::string text_block(std::string_view body, bool mime);

// A command line's words: atoms and quoted strings (double or single
// quotes, backslash escapes). nullopt-like: false when a quote is left open.
bool split_words(std::string_view line, std::vector<std::string>& words);

}  // namespace yomido::dict
