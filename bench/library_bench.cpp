// The library on the large book: the words of bench_search's batch, each
// searched (exact) through Book::search and every hit read through
// Book::entry, in one process, against the floor (floor.c) on the same
// words in the same run. Needs the book and the batch that bench_search
// writes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "platform/codeconv.h"
#include "yomido/yomido.h"

namespace {

const std::string BENCH_DIR = YOMIDO_BENCH_DIR;
const std::string BOOK_DIR = BENCH_DIR + "/large-book";
const std::string WORK_DIR = BENCH_DIR + "/work";
const std::string MEASURE = YOMIDO_BENCH_MEASURE;
const std::string FLOOR = YOMIDO_BENCH_FLOOR;

// The batch's keywords in UTF-8, without its commands.
std::vector<std::string> batch_words(const std::string& path) {
  std::vector<std::string> words;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '-') words.push_back(yomido::sjis_to_utf8(line));
  return words;
}

struct Batch {
  double seconds = 0;
  size_t hits = 0;
  size_t nodes = 0;
};

Batch run_batch(yomido::Book& book, const std::vector<std::string>& words, bool entries) {
  Batch b;
  auto begin = std::chrono::steady_clock::now();
  for (const std::string& w : words) {
    yomido::SearchResult found = book.search(w);
    b.hits += found.hits.size();
    if (!entries) continue;
    for (const yomido::Hit& hit : found.hits) b.nodes += book.entry(hit.position).nodes.size();
  }
  b.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return b;
}

int repeats(int fallback) {
  const char* v = std::getenv("YOMIDO_BENCH_RUNS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

}  // namespace

int main() {
  const std::string searches = WORK_DIR + "/searches.txt";
  if (!std::filesystem::exists(searches)) {
    std::fprintf(stderr, "bench_library: no %s: run bench_search first\n", searches.c_str());
    return 1;
  }
  std::vector<std::string> words = batch_words(searches);
  yomido::Book book = yomido::Disc::open(BOOK_DIR + "/").book(0);
  run_batch(book, words, true);  // the book's pages into the system's cache

  std::vector<double> with_entries, searches_only, floors;
  Batch last;
  for (int i = 0, n = repeats(5); i < n; ++i) {
    last = run_batch(book, words, true);
    with_entries.push_back(last.seconds);
    searches_only.push_back(run_batch(book, words, false).seconds);
    if (!FLOOR.empty()) {
      yomido::bench::Program floor{FLOOR, {BOOK_DIR + "/bench/data/honmon"}, {}};
      floors.push_back(
          yomido::bench::measured_run(MEASURE, WORK_DIR + "/report", floor, searches, "/dev/null", "/dev/null")
              .seconds);
    }
  }
  double both = yomido::bench::median(with_entries), alone = yomido::bench::median(searches_only);
  std::printf("\nthe library on the large book: %zu exact searches, %zu hits, %zu nodes\n\n", words.size(),
              last.hits, last.nodes);
  std::printf("| measure                          | result   | per search |\n");
  std::printf("|----------------------------------|----------|------------|\n");
  std::printf("| searches and the entries of hits | %.3f s  | %.1f us    |\n", both, both / words.size() * 1e6);
  std::printf("|   searches alone                 | %.3f s  | %.1f us    |\n", alone, alone / words.size() * 1e6);
  if (floors.empty()) {
    std::printf("\nno floor: ../shared/bench/floor.c was not found beside the sources, or no C compiler\n");
    return 0;
  }
  double least = yomido::bench::median(floors);
  std::printf("| the floor, whole process         | %.3f s  | %.1f us    |\n", least, least / words.size() * 1e6);
  std::printf("\nsearches and entries against the floor: %.2fx (target <= 1.3x)\n", both / least);
  return 0;
}
