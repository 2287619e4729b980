/*
 * Looks a word up in each book of the shelf, reads the entries it finds and lists their sounds as
 * named URLs. The lookup and the reading of entries each borrow a Book by a short lease. A damaged
 * index or entry only shortens the list, as its Error is caught where it arises.
 */
#include "web/yomitan_audio.h"

#include <set>
#include <vector>

#include "web/entry_view.h"

namespace yomido::web {
namespace {

// The hits of a word in a book, damaged indexes passed over.
std::vector<Hit> exact_hits(ShelfBook& book, const std::string& word) {
  if (word.empty()) return {};
  try {
    SearchOptions options;
    options.mode = SearchMode::exact;
    options.limit = 100;
    return book.lease()->search(word, options).hits;
  } catch (const Error&) {
    return {};
  }
}

void add_sounds(ShelfBook& book, const std::vector<Hit>& hits, const std::string& origin,
                nlohmann::ordered_json& sources) {
  EntryUrls urls{book.id()};
  std::set<int32_t> seen;
  std::set<std::string> given;
  for (const Hit& hit : hits) {
    // Several hits can lead to one entry: positions 40, 40 and 72 read two entries.
    if (!seen.insert(hit.position).second) continue;
    std::vector<Node> nodes;
    try {
      nodes = book.lease()->entry(hit.position).nodes;
    } catch (const Error&) {
      continue;  // a damaged entry has no sound to give
    }
    std::string name = book.info().title + ": " + plain_text(hit.heading);
    for (const Node& node : nodes) {
      if (node.kind != Node::Kind::sound_start || node.end <= node.position) continue;
      std::string url = origin + urls.sound(node.position, node.end);
      // Entries may share a sound; the first one to give it names it.
      if (given.insert(url).second) sources.push_back({{"name", name}, {"url", url}});
    }
  }
}

}  // namespace

nlohmann::ordered_json yomitan_audio_list(const Shelf& shelf, const std::string& term, const std::string& reading,
                                          const std::string& origin) {
  std::vector<std::pair<ShelfBook*, std::vector<Hit>>> found;
  bool any = false;
  for (const std::string* word : {&term, &reading}) {
    for (const auto& book : shelf.books()) {
      found.emplace_back(book.get(), exact_hits(*book, *word));
      any |= !found.back().second.empty();
    }
    // Hits decide, not sounds: a term found in any book rules out the reading, even if its entries
    // hold no sound.
    if (any) break;
    found.clear();
  }
  // Made an array explicitly, so that no sounds gives an empty list and not null.
  nlohmann::ordered_json sources = nlohmann::ordered_json::array();
  for (const auto& [book, hits] : found) add_sounds(*book, hits, origin, sources);
  return {{"type", "audioSourceList"}, {"audioSources", sources}};
}

std::string request_origin(const std::string& host) {
  if (host.empty() || host.size() > 255) return "";
  // The host becomes the start of each URL, so one character outside this set, such as "/", drops
  // it whole.
  for (char c : host) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '-' || c == ':' || c == '[' || c == ']';
    if (!allowed) return "";
  }
  return "http://" + host;
}

}  // namespace yomido::web
