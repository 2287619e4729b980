/*
 * Keeps one slot for each book of the shelf and answers text queries from the indexes held there.
 * open_ready works out a slot's identity and path and opens the index if it is up to date;
 * otherwise the slot is marked waiting, and a single thread builds the waiting ones in slot order.
 * The builder relies on what open_ready set, so open_ready has to come first. Searches and state
 * queries read the same slots while the builder runs, hence the mutex around a finished index and
 * the atomics for the waiting flag and the progress.
 */
#include "web/text_search.h"

#include <algorithm>

#include "web/entry_view.h"

namespace yomido::web {

using json = nlohmann::ordered_json;

struct TextIndexes::Slot {
  ShelfBook* book = nullptr;
  std::string identity;
  std::string path;
  mutable std::mutex mutex;
  std::shared_ptr<const TextIndex> index;  // once ready
  std::atomic<bool> waiting = false;       // to be built, or being built
  std::atomic<double> fraction = 0;

  // Hands out a shared copy, so a search keeps its index alive without holding the lock.
  std::shared_ptr<const TextIndex> ready() const {
    std::lock_guard<std::mutex> lock(mutex);
    return index;
  }
};

namespace {

// The build was asked to stop.
struct Stopped {};

// Each piece is escaped by itself, since the matches are offsets into the raw snippet and the mark
// tags must survive. Matches have to be in ascending order without overlap: "a cat" with a match
// from 2 to 5 gives "a ", a marked "cat" and an empty tail.
json hit_json(const ShelfBook& book, const TextHit& hit) {
  std::string html;
  size_t at = 0;
  for (const TextMatch& m : hit.matches) {
    html += escape_html(std::string_view(hit.snippet).substr(at, m.begin - at));
    html += "<mark>" + escape_html(std::string_view(hit.snippet).substr(m.begin, m.end - m.begin)) + "</mark>";
    at = m.end;
  }
  html += escape_html(std::string_view(hit.snippet).substr(at));
  return {{"book", book.id()},
          {"position", hit.position},
          {"heading", plain_text(hit.heading)},
          {"heading_html", heading_html(hit.heading, EntryUrls{book.id()})},
          {"heading_position", hit.heading_position},
          {"snippet", hit.snippet},
          {"snippet_html", html}};
}

}  // namespace

TextIndexes::TextIndexes(Shelf& shelf, std::string directory) : shelf_(shelf), directory_(std::move(directory)) {
  for (const auto& book : shelf_.books()) {
    auto s = std::make_unique<Slot>();
    s->book = book.get();
    slots_.push_back(std::move(s));
  }
}

TextIndexes::~TextIndexes() {
  // Set before the join: the builder looks at the flag in its progress callback, and without it
  // the join would last until the waiting books were built.
  stopping_ = true;
  wait();
}

void TextIndexes::wait() {
  if (builder_.joinable()) builder_.join();
}

TextIndexes::Slot* TextIndexes::slot(const ShelfBook& book) const {
  for (const auto& s : slots_) {
    if (s->book == &book) return s.get();
  }
  return nullptr;
}

void TextIndexes::start(const std::function<void(const std::string&)>& problem) {
  open_ready(problem);
  build_in_background(problem);
}

void TextIndexes::open_ready(const std::function<void(const std::string&)>& problem) {
  for (const auto& s : slots_) {
    try {
      s->identity = book_identity(s->book->disc(), s->book->info().number, s->book->loaded_gaiji_map());
      s->path = index_file_path(directory_, s->book->disc(), s->book->info().number);
      if (std::optional<TextIndex> index = TextIndex::open(s->path, s->identity)) {
        s->index = std::make_shared<const TextIndex>(std::move(*index));
      } else {
        s->waiting = true;
      }
    } catch (const std::exception& e) {
      // waiting stays false, so the book counts as having no index and does not hold up searches
      // with a 503.
      if (problem) problem(s->book->id() + ": text index: " + e.what());
    }
  }
}

void TextIndexes::build_in_background(const std::function<void(const std::string&)>& problem) {
  // The thread gets its own copy of problem, as the caller's may be gone first. Assigning over a
  // thread that is still joinable terminates the program, so wait() has to come between two calls.
  builder_ = std::thread([this, problem] { build_waiting(problem); });
}

void TextIndexes::build_waiting(const std::function<void(const std::string&)>& problem) {
  for (const auto& s : slots_) {
    if (!s->waiting) continue;
    try {
      auto book = s->book->lease();
      TextIndexBuildOptions build;
      build.progress = [&](size_t done, size_t total) {
        // Throwing is how a running build is broken off.
        if (stopping_) throw Stopped{};
        s->fraction = total ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
      };
      // More readers of the book, with the same map.
      build.another_book = [&] {
        Book reader = s->book->disc().book(s->book->info().number);
        // The identity was computed with this map, so the extra readers must use it too.
        if (!s->book->loaded_gaiji_map().empty()) reader.find_gaiji_map(s->book->loaded_gaiji_map());
        return reader;
      };
      TextIndex index = open_or_build_text_index(*book, s->identity, s->path, build);
      std::lock_guard<std::mutex> lock(s->mutex);
      s->index = std::make_shared<const TextIndex>(std::move(index));
    } catch (const Stopped&) {
      s->waiting = false;
      return;
    } catch (const std::exception& e) {
      if (problem) problem(s->book->id() + ": text index: " + e.what());
    }
    s->waiting = false;
  }
}

json TextIndexes::state_json(const ShelfBook& book) const {
  const Slot* s = slot(book);
  if (!s) return "none";
  if (s->ready()) return "ready";
  if (s->waiting) return {{"building", s->fraction.load()}};
  return "none";
}

TextIndexes::Answer TextIndexes::search(const std::vector<ShelfBook*>& books, const std::string& query, size_t limit,
                                        size_t offset) const {
  // Every book asked for must be ready, or have no index to wait for.
  std::vector<std::pair<ShelfBook*, std::shared_ptr<const TextIndex>>> indexed;
  for (ShelfBook* book : books) {
    const Slot* s = slot(*book);
    if (!s) continue;
    std::shared_ptr<const TextIndex> index = s->ready();
    if (index) {
      indexed.emplace_back(book, std::move(index));
    } else if (s->waiting) {
      // Refused before any book is searched: totals and offsets would shift once the missing book
      // joined in.
      return {503, {{"error", "the text index of " + book->id() + " is being built"}, {"progress", s->fraction.load()}}};
    }
  }
  json hits = json::array();
  // offset counts over the books laid end to end. With offset 5 and limit 4, a first book of 3
  // hits leaves skip at 2 for the second; if that one has 10, total is 13 and 5 + 4 < 13 makes the
  // answer truncated. Books after a full page are still searched, with limit 0, for their totals.
  size_t total = 0, skip = offset;
  for (auto& [book, index] : indexed) {
    auto lease = book->lease();
    size_t wanted = limit - hits.size();
    TextSearchResult result = index->search(*lease, query, {.limit = wanted, .offset = skip});
    total += result.total;
    skip -= std::min(skip, result.total);
    for (const TextHit& hit : result.hits) hits.push_back(hit_json(*book, hit));
  }
  bool truncated = offset + hits.size() < total;
  return {200, {{"hits", std::move(hits)}, {"total", total}, {"truncated", truncated}}};
}

}  // namespace yomido::web
