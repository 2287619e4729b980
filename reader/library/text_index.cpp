// The text index: built from a walk over a book's entries, a suffix array
// over their folded text; searched by binary search of the suffixes, each
// match turned into its entry through a table of the text's blocks.
#include "yomido/text_index.h"

#include <divsufsort.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/processors.h"
#include "reader/library/text_fold.h"
#include "reader/library/text_index_file.h"

namespace yomido {
namespace {

// The text is cut into blocks of this many bytes; for each, the entry
// that holds its first byte.
constexpr size_t BLOCK_BITS = 6;
// How far the snippet reaches around its first match, in characters.
constexpr size_t SNIPPET_BEFORE = 30;
constexpr size_t SNIPPET_AFTER = 90;
// The text is sorted in pieces of about this many bytes, at most this
// many: each piece a thread, each a run of suffixes to search.
constexpr size_t PIECE_BYTES = size_t{2} << 20;
constexpr size_t MOST_PIECES = 8;
// Entries are read in chunks of this many, progress told after each; by
// at most this many books at once.
constexpr size_t CHUNK_ENTRIES = 64;
constexpr size_t MOST_READERS = 3;

bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The nodes of an entry's heading: its first line that holds anything.
std::vector<Node> heading_nodes(const std::vector<Node>& nodes, size_t* end = nullptr) {
  size_t first = 0;
  while (first < nodes.size() && nodes[first].kind == Node::Kind::line_break) ++first;
  size_t last = first;
  while (last < nodes.size() && nodes[last].kind != Node::Kind::line_break) ++last;
  if (end) *end = last;
  return {nodes.begin() + static_cast<long>(first), nodes.begin() + static_cast<long>(last)};
}

// The entries the word indexes reach, each once in book order, with the
// heading position the first index entry gave it.
std::vector<IndexedEntry> listed_entries(Book& book, size_t& unreadable_pages) {
  std::vector<IndexedEntry> entries;
  book.for_each_index_entry([&](const IndexEntry& e) { entries.push_back({e.position, e.heading_position, 0, 0}); },
                            [&](int, int32_t, const Error&) { ++unreadable_pages; });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const IndexedEntry& a, const IndexedEntry& b) { return a.position < b.position; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const IndexedEntry& a, const IndexedEntry& b) { return a.position == b.position; }),
                entries.end());
  return entries;
}

// An entry number with a flag: a term lies in its heading.
using Found = uint32_t;
constexpr Found IN_HEADING = 1;
uint32_t entry_of(Found f) { return f >> 1; }

}  // namespace

struct TextIndex::Data {
  std::unique_ptr<MappedFile> file;
  IndexParts parts;
  std::vector<uint32_t> block_entries;

  void index_blocks() {
    size_t blocks = (parts.text.size() >> BLOCK_BITS) + 1;
    block_entries.assign(blocks, 0);
    size_t e = 0;
    for (size_t b = 0; b < blocks; ++b) {
      size_t offset = b << BLOCK_BITS;
      while (e + 1 < parts.entry_count && parts.entries[e + 1].text_begin <= offset) ++e;
      block_entries[b] = static_cast<uint32_t>(e);
    }
  }

  size_t entry_at(uint32_t offset) const {
    size_t e = block_entries[offset >> BLOCK_BITS];
    while (e + 1 < parts.entry_count && parts.entries[e + 1].text_begin <= offset) ++e;
    return e;
  }

  // The range of the suffixes of run r that begin with `term`.
  std::pair<size_t, size_t> range(size_t r, std::string_view term) const {
    const std::string_view text = parts.text;
    auto compare = [&](uint32_t suffix) {
      size_t length = std::min(term.size(), text.size() - suffix);
      int c = std::memcmp(text.data() + suffix, term.data(), length);
      if (c != 0) return c;
      return length < term.size() ? -1 : 0;
    };
    const uint32_t* begin = parts.suffixes + (r ? parts.run_ends[r - 1] : 0);
    const uint32_t* end = parts.suffixes + parts.run_ends[r];
    const uint32_t* low = std::partition_point(begin, end, [&](uint32_t s) { return compare(s) < 0; });
    const uint32_t* high = std::partition_point(low, end, [&](uint32_t s) { return compare(s) == 0; });
    return {static_cast<size_t>(low - parts.suffixes), static_cast<size_t>(high - parts.suffixes)};
  }

  // The entries holding `term`, in book order, each once with its flag.
  std::vector<Found> entries_holding(std::string_view term) const {
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t matches = 0;
    for (size_t r = 0; r < parts.run_count; ++r) {
      ranges.push_back(range(r, term));
      matches += ranges.back().second - ranges.back().first;
    }
    auto each_match = [&](auto&& take) {
      for (auto [low, high] : ranges) {
        for (size_t i = low; i < high; ++i) {
          uint32_t suffix = parts.suffixes[i];
          size_t e = entry_at(suffix);
          take(e, suffix + term.size() <= parts.entries[e].heading_end);
        }
      }
    };
    std::vector<Found> found;
    // Many matches are put in order through a bitmap of the entries, few
    // by sorting them.
    if (matches > parts.entry_count / 64) {
      const size_t words = (parts.entry_count + 63) / 64;
      std::vector<uint64_t> holds(words), in_heading(words);
      each_match([&](size_t e, bool heading) {
        holds[e / 64] |= uint64_t{1} << (e % 64);
        if (heading) in_heading[e / 64] |= uint64_t{1} << (e % 64);
      });
      for (size_t w = 0; w < words; ++w) {
        for (uint64_t bits = holds[w]; bits; bits &= bits - 1) {
          size_t e = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
          bool heading = in_heading[w] >> (e % 64) & 1;
          found.push_back(static_cast<Found>(e << 1 | (heading ? IN_HEADING : 0)));
        }
      }
      return found;
    }
    found.reserve(matches);
    each_match([&](size_t e, bool heading) { found.push_back(static_cast<Found>(e << 1 | (heading ? IN_HEADING : 0))); });
    std::sort(found.begin(), found.end());
    // One per entry, flagged when any of its matches is.
    size_t kept = 0;
    for (size_t i = 0; i < found.size(); ++i) {
      if (kept > 0 && entry_of(found[kept - 1]) == entry_of(found[i])) found[kept - 1] |= found[i];
      else found[kept++] = found[i];
    }
    found.resize(kept);
    return found;
  }
};

namespace {

// The entries of both lists, their flags joined.
std::vector<Found> both(const std::vector<Found>& a, const std::vector<Found>& b) {
  std::vector<Found> out;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (entry_of(a[i]) < entry_of(b[j])) ++i;
    else if (entry_of(b[j]) < entry_of(a[i])) ++j;
    else out.push_back(a[i++] | b[j++]);
  }
  return out;
}

// The snippet of an entry's plain text around the first match of any term,
// with every match inside it.
void make_snippet(const std::string& plain, const std::vector<std::string>& terms, TextHit& hit) {
  TextFolder folder;
  std::string folded;
  std::vector<SourceSpan> spans;
  folder.fold(plain, folded, &spans);
  size_t first = std::string::npos;
  for (const std::string& term : terms) first = std::min(first, folded.find(term));
  size_t begin = first == std::string::npos ? 0 : spans[first].begin;
  for (size_t n = 0; n < SNIPPET_BEFORE && begin > 0; ++n) {
    do --begin;
    while (begin > 0 && !starts_character(plain[begin]));
  }
  size_t end = first == std::string::npos ? 0 : spans[first].begin;
  for (size_t n = 0; n < SNIPPET_AFTER && end < plain.size(); ++n) {
    do ++end;
    while (end < plain.size() && !starts_character(plain[end]));
  }
  hit.snippet = plain.substr(begin, end - begin);
  std::replace(hit.snippet.begin(), hit.snippet.end(), '\n', ' ');
  for (const std::string& term : terms) {
    for (size_t at = folded.find(term); at != std::string::npos; at = folded.find(term, at + 1)) {
      size_t source_begin = spans[at].begin, source_end = spans[at + term.size() - 1].end;
      if (source_begin >= end) break;
      if (source_begin >= begin && source_end <= end) hit.matches.push_back({source_begin - begin, source_end - begin});
    }
  }
  // In order, overlapping matches of different terms made one.
  std::sort(hit.matches.begin(), hit.matches.end(),
            [](const TextMatch& a, const TextMatch& b) { return a.begin < b.begin; });
  std::vector<TextMatch> merged;
  for (const TextMatch& m : hit.matches) {
    if (!merged.empty() && m.begin <= merged.back().end) merged.back().end = std::max(merged.back().end, m.end);
    else merged.push_back(m);
  }
  hit.matches = std::move(merged);
}

// The suffixes of one piece of the text that begin a character, in their
// order, as offsets into the whole text.
std::vector<uint32_t> piece_suffixes(std::string_view text, size_t begin, size_t end) {
  std::string_view piece = text.substr(begin, end - begin);
  std::vector<saidx_t> all(piece.size());
  if (!piece.empty() &&
      divsufsort(reinterpret_cast<const sauchar_t*>(piece.data()), all.data(), static_cast<saidx_t>(piece.size())) != 0) {
    throw Error(ErrorCode::text_index, "the suffix array could not be built");
  }
  // Only suffixes that begin a character can begin a match.
  std::vector<uint32_t> kept;
  kept.reserve(piece.size());
  for (saidx_t s : all) {
    char c = piece[static_cast<size_t>(s)];
    if (c != '\0' && starts_character(c)) kept.push_back(static_cast<uint32_t>(begin + static_cast<size_t>(s)));
  }
  return kept;
}

// The text's suffixes in runs, one per piece; the pieces are cut at
// entries and sorted by threads of their own. Their number follows from
// the text's size alone, so that a book gives the same file on any
// machine.
std::vector<uint32_t> sorted_suffixes(const std::string& text, const std::vector<IndexedEntry>& entries,
                                      size_t piece_bytes, std::vector<uint32_t>& run_ends) {
  const size_t pieces = std::min(MOST_PIECES, 1 + text.size() / (piece_bytes ? piece_bytes : PIECE_BYTES));
  std::vector<size_t> cuts = {0};
  for (size_t p = 1; p < pieces; ++p) {
    size_t target = text.size() * p / pieces;
    auto at = std::lower_bound(entries.begin(), entries.end(), target,
                               [](const IndexedEntry& e, size_t offset) { return e.text_begin < offset; });
    size_t cut = at == entries.end() ? text.size() : at->text_begin;
    if (cut > cuts.back()) cuts.push_back(cut);
  }
  cuts.push_back(text.size());
  std::vector<std::vector<uint32_t>> runs(cuts.size() - 1);
  std::vector<std::exception_ptr> failures(runs.size());
  {
    std::vector<std::thread> threads;
    for (size_t r = 0; r < runs.size(); ++r) {
      auto sort_piece = [&, r] {
        try {
          runs[r] = piece_suffixes(text, cuts[r], cuts[r + 1]);
        } catch (...) {
          failures[r] = std::current_exception();
        }
      };
      // Where no thread can be started, the piece is sorted here.
      try {
        threads.emplace_back(sort_piece);
      } catch (const std::system_error&) {
        sort_piece();
      }
    }
    for (std::thread& t : threads) t.join();
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  std::vector<uint32_t> suffixes;
  for (const std::vector<uint32_t>& run : runs) {
    suffixes.insert(suffixes.end(), run.begin(), run.end());
    run_ends.push_back(static_cast<uint32_t>(suffixes.size()));
  }
  return suffixes;
}

}  // namespace

TextIndex::TextIndex(std::unique_ptr<Data> data) : data_(std::move(data)) {}
TextIndex::~TextIndex() = default;
TextIndex::TextIndex(TextIndex&&) noexcept = default;
TextIndex& TextIndex::operator=(TextIndex&&) noexcept = default;

size_t TextIndex::entries() const { return data_->parts.entry_count; }
size_t TextIndex::folded_text_bytes() const { return data_->parts.text.size(); }
size_t TextIndex::file_bytes() const { return data_->file ? data_->file->bytes().size() : 0; }

namespace {

// A run of the listed entries, read and folded by one reader: their text
// (each entry's followed by NUL) and the entries, placed in that text.
struct ReadChunk {
  std::string text;
  std::vector<IndexedEntry> entries;
  size_t damaged = 0;
};

void read_chunk(Book& book, TextFolder& folder, const IndexedEntry* listed, size_t count, ReadChunk& out) {
  for (size_t i = 0; i < count; ++i) {
    IndexedEntry e = listed[i];
    Entry entry;
    try {
      entry = book.entry(e.position);
    } catch (const Error&) {
      ++out.damaged;
      continue;
    }
    size_t heading_end = 0;
    heading_nodes(entry.nodes, &heading_end);
    std::vector<Node> heading(entry.nodes.begin(), entry.nodes.begin() + static_cast<long>(heading_end));
    std::vector<Node> rest(entry.nodes.begin() + static_cast<long>(heading_end), entry.nodes.end());
    e.text_begin = static_cast<uint32_t>(out.text.size());
    folder.fold(plain_text(heading), out.text);
    e.heading_end = static_cast<uint32_t>(out.text.size());
    folder.fold(plain_text(rest), out.text);
    out.text += '\0';
    out.entries.push_back(e);
  }
}

// The listed entries read in chunks: by the caller's book in this thread,
// and by up to two more books (options.another_book) in threads of their
// own where the processors allow. Progress is told from this thread.
std::vector<ReadChunk> read_listed(Book& book, const std::vector<IndexedEntry>& listed,
                                   const TextIndexBuildOptions& options) {
  std::vector<ReadChunk> chunks((listed.size() + CHUNK_ENTRIES - 1) / CHUNK_ENTRIES);
  std::atomic<size_t> next = 0, done = 0;
  std::atomic<bool> stop = false;
  auto work = [&](Book& reader) {
    TextFolder folder;
    for (size_t c; !stop && (c = next++) < chunks.size();) {
      size_t first = c * CHUNK_ENTRIES, count = std::min(CHUNK_ENTRIES, listed.size() - first);
      read_chunk(reader, folder, listed.data() + first, count, chunks[c]);
      done += count;
    }
  };
  size_t helpers = 0;
  if (options.another_book) helpers = std::min(MOST_READERS, std::max<size_t>(usable_processors(), 1)) - 1;
  std::vector<std::thread> threads;
  std::vector<std::exception_ptr> failures(helpers);
  std::atomic<size_t> running = 0;
  // The helpers end with this function, also when the progress throws.
  struct Join {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    void now() {
      for (std::thread& t : threads) t.join();
      threads.clear();
    }
    ~Join() {
      stop = true;
      now();
    }
  } join{stop, threads};
  for (size_t h = 0; h < helpers; ++h) {
    ++running;
    try {
      threads.emplace_back([&, h] {
        std::optional<Book> reader;
        try {
          reader.emplace(options.another_book());
        } catch (...) {
          // A book that cannot be opened again reads nothing.
        }
        try {
          if (reader) work(*reader);
        } catch (...) {
          failures[h] = std::current_exception();
          stop = true;
        }
        --running;
      });
    } catch (const std::system_error&) {
      --running;
      break;  // no more threads: this one reads the rest
    }
  }
  TextFolder folder;
  for (size_t c; !stop && (c = next++) < chunks.size();) {
    if (options.progress) options.progress(done, listed.size());
    size_t first = c * CHUNK_ENTRIES, count = std::min(CHUNK_ENTRIES, listed.size() - first);
    read_chunk(book, folder, listed.data() + first, count, chunks[c]);
    done += count;
  }
  // The chunks the helpers are still reading.
  while (running > 0) {
    if (options.progress) options.progress(done, listed.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  join.now();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return chunks;
}

}  // namespace

TextIndexBuild TextIndex::build(Book& book, const std::string& identity, const std::string& path,
                                const TextIndexBuildOptions& options) {
  TextIndexBuild report;
  std::vector<IndexedEntry> listed = listed_entries(book, report.unreadable_pages);
  std::vector<ReadChunk> chunks = read_listed(book, listed, options);
  if (options.progress) options.progress(listed.size(), listed.size());

  std::vector<IndexedEntry> entries;
  entries.reserve(listed.size());
  std::string text;
  for (ReadChunk& chunk : chunks) {
    if (text.size() + chunk.text.size() >= INT32_MAX) throw Error(ErrorCode::text_index, "the book's text is too large for a text index");
    for (IndexedEntry e : chunk.entries) {
      e.text_begin += static_cast<uint32_t>(text.size());
      e.heading_end += static_cast<uint32_t>(text.size());
      entries.push_back(e);
    }
    text += chunk.text;
    report.damaged_entries += chunk.damaged;
    chunk = {};
  }

  std::vector<uint32_t> run_ends;
  std::vector<uint32_t> suffixes = sorted_suffixes(text, entries, options.piece_bytes, run_ends);
  IndexParts parts{identity, entries.data(), entries.size(), run_ends.data(), run_ends.size(),
                   text, suffixes.data(), suffixes.size()};
  write_index_file(path, parts);
  report.entries = entries.size();
  return report;
}

std::optional<TextIndex> TextIndex::open(const std::string& path, const std::string& identity, std::string* refusal) {
  auto file = std::make_unique<MappedFile>(path);
  if (!file->is_open()) {
    if (refusal) *refusal = "missing";
    return std::nullopt;
  }
  std::optional<IndexParts> parts = read_index_bytes(file->bytes(), refusal);
  if (!parts) return std::nullopt;
  if (parts->identity != identity) {
    if (refusal) *refusal = "stale: built from another state of the book";
    return std::nullopt;
  }
  auto data = std::make_unique<Data>();
  data->file = std::move(file);
  data->parts = *parts;
  data->index_blocks();
  return TextIndex(std::move(data));
}

TextSearchResult TextIndex::search(Book& book, std::string_view query, const TextSearchOptions& options) const {
  TextSearchResult result;
  std::vector<std::string> terms = query_terms(query);
  if (terms.empty() || data_->parts.entry_count == 0) return result;
  // Longer terms first: they have the fewest matches to join.
  std::vector<std::string> order = terms;
  std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::vector<Found> found = data_->entries_holding(order[0]);
  for (size_t t = 1; t < order.size() && !found.empty(); ++t) found = both(found, data_->entries_holding(order[t]));
  std::stable_partition(found.begin(), found.end(), [](Found f) { return f & IN_HEADING; });
  result.total = found.size();

  size_t first = std::min(options.offset, found.size());
  size_t last = std::min(found.size(), first + options.limit);
  for (size_t i = first; i < last; ++i) {
    const IndexedEntry& e = data_->parts.entries[entry_of(found[i])];
    TextHit hit;
    hit.position = e.position;
    hit.heading_position = e.heading_position;
    hit.in_heading = found[i] & IN_HEADING;
    Entry entry = book.entry(e.position);
    hit.heading = heading_nodes(entry.nodes);
    make_snippet(plain_text(entry.nodes), terms, hit);
    result.hits.push_back(std::move(hit));
  }
  return result;
}

TextIndex open_or_build_text_index(Book& book, const std::string& identity, const std::string& path,
                                   const TextIndexBuildOptions& options, TextIndexBuild* built) {
  if (std::optional<TextIndex> index = TextIndex::open(path, identity)) return std::move(*index);
  TextIndexBuild report = TextIndex::build(book, identity, path, options);
  if (built) *built = report;
  std::string refusal;
  std::optional<TextIndex> index = TextIndex::open(path, identity, &refusal);
  if (!index) throw Error(ErrorCode::text_index, path + ": the index just written cannot be read (" + refusal + ")");
  return std::move(*index);
}

}  // namespace yomido
