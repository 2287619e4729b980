// The library as a whole process, against the floor (floor.c) on the same
// words in the same run: each word searched (exact) through Book::search
// and the first hit's entry read through Book::entry, through the public
// header only, on the large book (bench_search's batch of headwords) and
// on the FreePWING EDICT book when it is there. The batch and the floor run
// in turn YOMIDO_BENCH_RUNS times (default 11) and the medians count; one
// run of each more looks at their maps for the memory rows.
//   bench_library                   the table
//   bench_library --batch DRIVE WORDS  one batch (WORDS: UTF-8, one a line)
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
const std::string EDICT_DIR = YOMIDO_BENCH_EDICT_DIR;

using Run = yomido::bench::MeasuredRun;

// The batch itself: the public header alone.
int run_batch(const std::string& drive, const std::string& words) {
  yomido::Book book = yomido::Disc::open(drive + "/").book(0);
  size_t hits = 0, nodes = 0;
  std::ifstream in(words, std::ios::binary);
  for (std::string w; std::getline(in, w);) {
    yomido::SearchResult found = book.search(w);
    hits += found.hits.size();
    if (!found.hits.empty()) nodes += book.entry(found.hits.front().position).nodes.size();
  }
  std::printf("%zu hits, %zu nodes\n", hits, nodes);
  return 0;
}

// The keywords of a Shift-JIS batch, without its commands, in UTF-8.
std::string utf8_words(const std::string& path) {
  std::string words;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '-') words += yomido::sjis_to_utf8(line) + "\n";
  return words;
}

int repeats(int fallback) { return yomido::bench::run_count("YOMIDO_BENCH_RUNS", fallback); }

Run measured(const std::vector<std::string>& command, const std::string& in, const std::string& out, bool maps) {
  yomido::bench::Program p{command[0], {command.begin() + 1, command.end()}, {"PATH=/usr/bin:/bin"}};
  Run r = yomido::bench::measured_run(MEASURE, WORK_DIR + "/library-report", p, in, out, "/dev/null", maps);
  if (r.status != 0) {
    std::fprintf(stderr, "bench_library: %s failed\n", command[0].c_str());
    std::exit(1);
  }
  return r;
}

double mb(long kb) { return static_cast<double>(kb) / 1024; }

// The rows of one book: its Shift-JIS batch `searches` for the floor, the
// same keywords in UTF-8 for the library.
void book_rows(const char* name, const std::string& self, const std::string& drive, const std::string& honmon,
               const std::string& searches) {
  std::string words = WORK_DIR + "/library-words-" + name + ".txt";
  std::ofstream(words, std::ios::binary) << utf8_words(searches);
  std::vector<std::string> batch = {self, "--batch", drive, words};
  std::vector<double> times, floors;
  for (int i = 0, n = repeats(11); i < n; ++i) {
    times.push_back(measured(batch, "/dev/null", WORK_DIR + "/library.out", false).seconds);
    if (!FLOOR.empty()) floors.push_back(measured({FLOOR, honmon}, searches, "/dev/null", false).seconds);
  }
  Run lib = measured(batch, "/dev/null", "/dev/null", true);
  double t = yomido::bench::median(times);
  std::printf("| %-5s | library batch, whole process | %8.3f s |", name, t);
  if (floors.empty()) {
    std::printf("          |        |         |\n");
  } else {
    double f = yomido::bench::median(floors);
    std::printf(" %6.3f s | %5.2fx | <= 1.3x |\n", f, t / f);
  }
  std::printf("| %-5s |   own memory (peak less the book's pages) | %6.1f MB | %6.1f MB peak |  | <= 16 MB |\n", name,
              mb(lib.own_kb()), mb(lib.max_rss_kb));
  if (FLOOR.empty()) return;
  Run fl = measured({FLOOR, honmon}, searches, "/dev/null", true);
  std::printf("| %-5s |   peak beyond the floor's | %6.1f MB | %6.1f MB, floor.c |  | <= 16 MB |\n", name,
              mb(lib.max_rss_kb - fl.max_rss_kb), mb(fl.max_rss_kb));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--batch") == 0) return run_batch(argv[2], argv[3]);
  // The headword batch of bench_search: the words the floor can search.
  const std::string searches = WORK_DIR + "/floor-searches.txt";
  if (!std::filesystem::exists(searches)) {
    std::fprintf(stderr, "bench_library: no %s: run bench_search first\n", searches.c_str());
    return 1;
  }
  std::string self = std::filesystem::canonical("/proc/self/exe");
  std::printf("\nthe library: exact searches and the first hit's entry, one process, against the floor\n\n");
  std::printf("| book  | measure | result | baseline | ratio | target |\n|---|---|---:|---:|---:|---|\n");
  std::fflush(stdout);
  book_rows("bench", self, BOOK_DIR, BOOK_DIR + "/bench/data/honmon", searches);
  if (!EDICT_DIR.empty())
    book_rows("EDICT", self, EDICT_DIR, EDICT_DIR + "/edict/data/honmon", EDICT_DIR + "/words.txt");
  else
    std::printf("\nno EDICT rows: /usr/share/edict/edict or fpwmake was not there\n");
  if (FLOOR.empty()) std::printf("\nno floor: ../shared/bench/floor.c was not found beside the sources, or no C compiler\n");
  std::printf("\nmedians of %d runs of each, in turn\n", repeats(11));
  return 0;
}
