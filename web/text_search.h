// Text search on the web reader: the shelf's text indexes, opened at start
// and the missing ones built by one thread in the background, book after
// book; each book's state for /api/books; and /api/search?mode=text.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "web/shelf.h"
#include "yomido/text_index.h"

namespace yomido::web {

class TextIndexes {
 public:
  // The indexes of the shelf's books, kept in `directory`.
  TextIndexes(Shelf& shelf, std::string directory);
  // Ends the background build (its book is left unindexed).
  ~TextIndexes();
  TextIndexes(const TextIndexes&) = delete;
  TextIndexes& operator=(const TextIndexes&) = delete;

  // Opens the indexes that are up to date and starts the thread that
  // builds the others: open_ready, then build_in_background. `problem` is
  // told why a book could not be indexed.
  void start(const std::function<void(const std::string&)>& problem = {});
  // The indexes that are up to date opened; the others wait to be built.
  void open_ready(const std::function<void(const std::string&)>& problem = {});
  void build_in_background(const std::function<void(const std::string&)>& problem = {});
  // Waits until the background thread has ended (tests).
  void wait();

  // "ready", {"building": FRACTION} or "none".
  nlohmann::ordered_json state_json(const ShelfBook& book) const;

  // The answer to a text search of `books` (those without an index left
  // out): its status (200, or 503 while an index of them is to be built;
  // the server adds Retry-After to every 503) and its body.
  struct Answer {
    int status = 200;
    nlohmann::ordered_json body;
  };
  Answer search(const std::vector<ShelfBook*>& books, const std::string& query, size_t limit, size_t offset) const;

 private:
  struct Slot;
  Slot* slot(const ShelfBook& book) const;
  void build_waiting(const std::function<void(const std::string&)>& problem);

  Shelf& shelf_;
  std::string directory_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::atomic<bool> stopping_ = false;
  std::thread builder_;
};

}  // namespace yomido::web
