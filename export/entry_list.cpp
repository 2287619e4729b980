// The library has no walk over an index's entries yet, so the indexes are
// read through prefix searches: one for every JIS X 0208 character as the
// first character of a key, in each direction. The keys of an entry are the
// words of its heading that an exact search leads back to it.
// Everything of that lives in list_index_entries and its helpers, to be
// replaced by one walk of each index when the library offers it.
#include "export/entry_list.h"

#include <algorithm>
#include <iconv.h>
#include <set>

#include "export/heading.h"

namespace yomido::exporter {
namespace {

constexpr int PREFIX_CLASS = 0x90;
constexpr int SUFFIX_CLASS = 0x70;
constexpr size_t HITS_PER_SEARCH = 100000;
constexpr size_t HEADING_BLOCK = 1 << 20;

bool has_class(const BookInfo& info, int index_class) {
  return std::any_of(info.indexes.begin(), info.indexes.end(), [&](int id) { return (id & 0xF0) == index_class; });
}

// Every character of JIS X 0208 (rows 1 to 84) in UTF-8.
std::vector<std::string> jis_characters() {
  std::vector<std::string> out;
  iconv_t cd = iconv_open("UTF-8", "EUC-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  for (int row = 0x21; row <= 0x74; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      char in[2] = {static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
      char buffer[8];
      char* in_p = in;
      char* out_p = buffer;
      size_t in_left = 2, out_left = sizeof buffer;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<size_t>(-1)) {
        out.emplace_back(buffer, out_p);
      }
    }
  }
  iconv_close(cd);
  return out;
}

std::string heading_text(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  std::string out;
  for (const Node& node : nodes) {
    if (node.kind == Node::Kind::text) out += node.text;
    else if (node.kind == Node::Kind::gaiji) out += gaiji.text(node);
  }
  return out;
}

// All hits of the keys beginning with `first`, page by page of results.
void search_all(Book& book, const std::string& first, SearchMode mode, const std::function<void(const Hit&)>& take) {
  SearchOptions options{mode, HITS_PER_SEARCH, 0};
  for (;;) {
    SearchResult result = book.search(first, options);
    for (const Hit& hit : result.hits) take(hit);
    if (!result.more) return;
    options.offset += result.hits.size();
  }
}

// Full-width ASCII as ASCII: the searches fold the case of ASCII letters
// only, and books store Latin keys as full-width capitals.
std::string narrowed(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xEF && i + 2 < utf8.size()) {
      unsigned code = (c & 0x0F) << 12 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6 |
                      (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
      if (code >= 0xFF01 && code <= 0xFF5E) {
        out += static_cast<char>(code - 0xFF01 + 0x21);
        i += 2;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

// Text positions seen: open addressing over a table of twice as many
// slots as positions, so that a quarter of a million entries cost 2 MB.
class PositionSet {
 public:
  // True when the position was not there before.
  bool insert(int32_t position) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = hash(position) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == EMPTY) {
        slots_[i] = position;
        ++count_;
        return true;
      }
      if (slots_[i] == position) return false;
    }
  }

 private:
  static constexpr int32_t EMPTY = -1;  // text positions are never negative
  static size_t hash(int32_t p) { return static_cast<size_t>(static_cast<uint32_t>(p) * 2654435761u); }
  void grow() {
    std::vector<int32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, EMPTY);
    count_ = 0;
    for (int32_t p : old) {
      if (p != EMPTY) insert(p);
    }
  }
  std::vector<int32_t> slots_;
  size_t count_ = 0;
};

}  // namespace

bool has_word_index(const BookInfo& info) {
  return has_class(info, PREFIX_CLASS) || has_class(info, SUFFIX_CLASS);
}

EntryList list_index_entries(Book& book, const GaijiNames& gaiji, const IndexProblem& problem) {
  PositionSet seen;
  std::set<std::string> reported;
  EntryList list;
  std::vector<SearchMode> modes;
  if (has_class(book.info(), PREFIX_CLASS)) modes.push_back(SearchMode::prefix);
  if (has_class(book.info(), SUFFIX_CLASS)) modes.push_back(SearchMode::suffix);
  for (const std::string& first : jis_characters()) {
    for (SearchMode mode : modes) {
      try {
        search_all(book, first, mode, [&](const Hit& hit) {
          if (seen.insert(hit.text)) list.add(hit.text, hit.heading_position, heading_text(hit.heading, gaiji));
        });
      } catch (const Error& e) {
        // A damaged page fails every search that passes it: told once.
        if (reported.insert(e.what()).second) {
          ++list.unreadable_ranges;
          problem(std::string(mode == SearchMode::suffix ? "suffix" : "prefix") + " index, keys beginning with " +
                  first + ": " + e.what());
        }
      }
    }
  }
  list.sort();
  return list;
}

// The words of the heading that an exact search leads back to the entry.
std::vector<std::string> entry_keys(Book& book, const ListedEntry& entry) {
  HeadingForms forms = split_heading(entry.heading);
  std::vector<std::string> candidates;
  if (!forms.reading.empty()) candidates.push_back(forms.reading);
  candidates.insert(candidates.end(), forms.forms.begin(), forms.forms.end());
  std::vector<std::string> keys;
  for (const std::string& word : candidates) {
    if (std::find(keys.begin(), keys.end(), word) != keys.end()) continue;
    try {
      SearchResult result = book.search(narrowed(word), {SearchMode::exact, HITS_PER_SEARCH, 0});
      bool reaches = std::any_of(result.hits.begin(), result.hits.end(),
                                 [&](const Hit& hit) { return hit.text == entry.position; });
      if (reaches) keys.push_back(word);
    } catch (const Error&) {
      // An index part that fails here was reported while listing.
    }
  }
  return keys;
}

ListedEntry EntryList::at(size_t i) const {
  return {records_[i].position, records_[i].heading_position, std::string(heading(i)), {}};
}

std::optional<size_t> EntryList::find(int32_t position) const {
  auto after = std::upper_bound(records_.begin(), records_.end(), position,
                                [](int32_t p, const Record& r) { return p < r.position; });
  if (after == records_.begin()) return std::nullopt;
  return static_cast<size_t>(after - records_.begin() - 1);
}

void EntryList::add(int32_t position, int32_t heading_position, std::string_view heading) {
  if (blocks_.empty() || blocks_.back().size() + heading.size() > HEADING_BLOCK) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(HEADING_BLOCK, heading.size()));
  }
  std::string& block = blocks_.back();
  records_.push_back({position, heading_position, static_cast<uint32_t>(blocks_.size() - 1),
                      static_cast<uint32_t>(block.size()), static_cast<uint32_t>(heading.size())});
  block += heading;
}

void EntryList::sort() {
  std::sort(records_.begin(), records_.end(), [](const Record& a, const Record& b) { return a.position < b.position; });
}

}  // namespace yomido::exporter
