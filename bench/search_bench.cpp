// The whole program on the large book, each figure against its baseline in
// the same run:
//  - a batch of 10,000 keyword searches through "--" in one process, against
//    the same batch read with one system call per byte or word;
//  - a batch of 10,000 headwords, in turn with the floor on the same words;
//  - one search as a whole process, and one that ends in an error, against
//    /bin/true;
//  - whole items rendered, in bytes of output per second, against the same
//    items read with one system call per byte or word;
//  - the peak memory of the batch.
// The book is written into the build directory when it is missing.
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/large_book.h"
#include "bench/measured_run.h"
#include "platform/codeconv.h"

namespace {

using yomido::bench::BookWord;

const std::string BENCH_DIR = YOMIDO_BENCH_DIR;
const std::string BOOK_DIR = BENCH_DIR + "/large-book";
const std::string WORK_DIR = BENCH_DIR + "/work";
const std::string READER = YOMIDO_BENCH_READER;
const std::string ONE_CALL_READER = YOMIDO_BENCH_ONE_CALL_READER;
const std::string MEASURE = YOMIDO_BENCH_MEASURE;
// The least work of the same searches (floor.c of the shared benchmarks),
// empty when it was not there to build.
const std::string FLOOR = YOMIDO_BENCH_FLOOR;
// The FreePWING EDICT book and its words (words.txt), empty when Debian's
// edict was not there to make it from.
const std::string EDICT_DIR = YOMIDO_BENCH_EDICT_DIR;

constexpr size_t SEARCHES = 10000;
constexpr size_t ITEMS = 20000;

using Run = yomido::bench::MeasuredRun;
using yomido::bench::median;

// Runs a program with the book's environment, standard input and output
// from and to the files given, through the measuring helper: its wall time,
// peak memory and exit status.
// The console code is Shift-JIS (nothing converted) unless told otherwise.
// `maps`: the run looks at the program's maps as well (its times are not
// its own then).
Run run(const std::string& program, const std::vector<std::string>& args, const std::string& in,
        const std::string& out, const std::string& err = "/dev/null", const std::string& code = "SJIS",
        const std::string& drive = BOOK_DIR, bool maps = false) {
  yomido::bench::Program p{program, args, {"CDDRIVE=" + drive + "/", "CDCODE=" + code, "PATH=/usr/bin:/bin"}};
  return yomido::bench::measured_run(MEASURE, WORK_DIR + "/report", p, in, out, err, maps);
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

size_t cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  return static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN));
}

struct Random {
  uint64_t state;
  uint64_t below(uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  }
};

// A word of the book at random, not the last of an index.
const BookWord& random_word(const std::vector<BookWord>& words, Random& rng) {
  const BookWord* w;
  do w = &words[rng.below(words.size())];
  while (w->last_in_an_index);
  return *w;
}

// Half the batch searches forwards, then -R turns it to the suffix indexes;
// each search is a headword or a reading, at random.
std::string search_batch(const std::vector<BookWord>& words, Random& rng) {
  std::string batch;
  for (size_t i = 0; i < SEARCHES; ++i) {
    if (i == SEARCHES / 2) batch += "-R\n";
    const BookWord& w = random_word(words, rng);
    batch += (rng.below(2) ? w.kanji : w.kana) + "\n";
  }
  return batch;
}

// The batch the floor is measured on: headwords only, forwards. The floor
// walks the kanji prefix index alone, so a reading or a backward search
// finds nothing there and costs it almost nothing, while the reader finds
// and shows its entry; on the mixed batch above it finds 4,885 of 10,000.
std::string floor_batch(const std::vector<BookWord>& words, Random& rng) {
  std::string batch;
  for (size_t i = 0; i < SEARCHES; ++i) batch += random_word(words, rng).kanji + "\n";
  return batch;
}

// Item positions typed as commands: each shows that whole item.
std::string item_batch(const std::vector<BookWord>& words, Random& rng) {
  std::string batch;
  for (size_t i = 0; i < ITEMS; ++i) batch += std::to_string(words[rng.below(words.size())].text) + "\n";
  return batch;
}

struct Row {
  std::string what, result, baseline, ratio, target;
};

void print_table(const std::vector<Row>& rows) {
  const char* heads[] = {"measure", "result", "baseline", "ratio", "target"};
  size_t width[5] = {};
  auto cells = [](const Row& r) { return std::vector<std::string>{r.what, r.result, r.baseline, r.ratio, r.target}; };
  for (int i = 0; i < 5; ++i) width[i] = std::strlen(heads[i]);
  for (const Row& r : rows) {
    auto c = cells(r);
    for (int i = 0; i < 5; ++i) width[i] = std::max(width[i], c[i].size());
  }
  auto line = [&](const std::vector<std::string>& c) {
    std::string text = "|";
    for (int i = 0; i < 5; ++i) text += " " + c[i] + std::string(width[i] - c[i].size(), ' ') + " |";
    std::printf("%s\n", text.c_str());
  };
  line({heads[0], heads[1], heads[2], heads[3], heads[4]});
  std::string rule = "|";
  for (int i = 0; i < 5; ++i) rule += std::string(width[i] + 2, '-') + "|";
  std::printf("%s\n", rule.c_str());
  for (const Row& r : rows) line(cells(r));
}

std::string fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

void check(const Run& r, const char* what) {
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) {
    std::fprintf(stderr, "bench_search: %s did not end normally (status %d)\n", what, r.status);
    std::exit(1);
  }
}

}  // namespace

std::string megabytes(long kb) { return fixed(static_cast<double>(kb) / 1024, 1) + " MB"; }

// The memory rows of a batch on a book, from one run of the reader and one
// of the floor that look at their maps: the reader's own memory (its peak
// less the book's pages it maps, which are the page cache's), and its peak
// beyond the floor's.
void memory_rows(std::vector<Row>& rows, const std::string& drive, const std::string& honmon,
                 const std::string& searches) {
  Run r = run(READER, {"--"}, searches, "/dev/null", "/dev/null", "SJIS", drive, true);
  check(r, "the search batch");
  rows.push_back({"  own memory (peak less the book's pages)", megabytes(r.own_kb()),
                  megabytes(r.max_rss_kb) + " peak", "", "<= 16 MB"});
  if (FLOOR.empty()) return;
  Run f = run(FLOOR, {honmon}, searches, "/dev/null", "/dev/null", "SJIS", drive, true);
  check(f, "the floor");
  rows.push_back({"  peak beyond the floor's", megabytes(r.max_rss_kb - f.max_rss_kb),
                  megabytes(f.max_rss_kb) + ", floor.c", "", "<= 16 MB"});
}

// The batch of the EDICT book's words through "--" in turn with the floor
// on the same words: rows for the table. A FreePWING book marks where an
// entry begins only by 1F41, so the batch runs twice: as it is, where each
// text runs on into the entries after it, and with 1F41 as the item break
// (the user switch 0x20), which shows each entry alone, as the floor copies it.
void edict_rows(std::vector<Row>& rows, int runs) {
  const std::string words = EDICT_DIR + "/words.txt", honmon = EDICT_DIR + "/edict/data/honmon";
  std::vector<double> times, broken_times, floors;
  for (int i = 0; i < runs; ++i) {
    Run r = run(READER, {"--"}, words, WORK_DIR + "/edict.out", "/dev/null", "SJIS", EDICT_DIR);
    check(r, "the EDICT batch");
    times.push_back(r.seconds);
    Run b = run(READER, {"-S0x20", "--"}, words, WORK_DIR + "/edict-1f41.out", "/dev/null", "SJIS", EDICT_DIR);
    check(b, "the EDICT batch with 1F41 as the item break");
    broken_times.push_back(b.seconds);
    if (FLOOR.empty()) continue;
    Run f = run(FLOOR, {honmon}, words, "/dev/null", "/dev/null", "SJIS", EDICT_DIR);
    check(f, "the floor on EDICT");
    floors.push_back(f.seconds);
  }
  double batch = median(times), broken = median(broken_times);
  auto written = [](const std::string& file) {
    return fixed(static_cast<double>(std::filesystem::file_size(WORK_DIR + file)) / 1e6, 1) + " MB written";
  };
  rows.push_back({"EDICT: batch of 10000 searches", fixed(batch, 3) + " s", written("/edict.out"), "", ""});
  rows.push_back({"  with 1F41 as the item break (-S0x20)", fixed(broken, 3) + " s", written("/edict-1f41.out"), "",
                  ""});
  if (!floors.empty()) {
    double least = median(floors);
    rows.push_back({"  the batch against the floor", fixed(batch, 3) + " s", fixed(least, 3) + " s, floor.c",
                    fixed(batch / least, 2) + "x", ""});
    rows.push_back({"  with 1F41 as the item break, against the floor", fixed(broken, 3) + " s",
                    fixed(least, 3) + " s, floor.c", fixed(broken / least, 2) + "x", "<= 1.5x"});
  }
  memory_rows(rows, EDICT_DIR, honmon, words);
}

int main() {
  std::filesystem::create_directories(WORK_DIR);
  if (!yomido::bench::large_book_is_current(BOOK_DIR)) {
    std::printf("writing the large book into %s ...\n", BOOK_DIR.c_str());
    std::fflush(stdout);
    auto begin = std::chrono::steady_clock::now();
    size_t bytes = yomido::bench::write_large_book(BOOK_DIR);
    std::printf("  %.1f MB in %.1f s\n", static_cast<double>(bytes) / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  std::vector<BookWord> words = yomido::bench::read_book_words(BOOK_DIR);
  double book_mb = static_cast<double>(std::filesystem::file_size(BOOK_DIR + "/bench/data/honmon")) / 1e6;

  Random rng{11};
  const std::string searches = WORK_DIR + "/searches.txt";
  const std::string items = WORK_DIR + "/items.txt";
  const std::string headwords = WORK_DIR + "/floor-searches.txt";
  write_file(searches, search_batch(words, rng));
  write_file(items, item_batch(words, rng));
  write_file(headwords, floor_batch(words, rng));
  const std::string empty = "/dev/null";

  const int batch_runs = yomido::bench::run_count("YOMIDO_BENCH_RUNS", 11);
  const int process_runs = yomido::bench::run_count("YOMIDO_BENCH_PROCESS_RUNS", 200);

  std::printf("\nthe whole program on the large book (%zu entries, %.1f MB; %zu cores)\n", words.size(), book_mb,
              cores());
  std::fflush(stdout);

  // The search batch, in turn with the floor on the same words; then the
  // headword batch, in turn with the floor on its words.
  const std::string honmon = BOOK_DIR + "/bench/data/honmon";
  std::vector<double> batch_times, batch_cpu, floor_times, headword_times, headword_floor_times;
  long batch_rss = 0;
  for (int i = 0; i < batch_runs; ++i) {
    Run r = run(READER, {"--"}, searches, WORK_DIR + "/searches.out", WORK_DIR + "/searches.err");
    check(r, "the search batch");
    batch_times.push_back(r.seconds);
    batch_cpu.push_back(r.cpu);
    batch_rss = std::max(batch_rss, r.max_rss_kb);
    if (!FLOOR.empty()) {
      Run f = run(FLOOR, {honmon}, searches, WORK_DIR + "/floor.out");
      check(f, "the floor");
      floor_times.push_back(f.seconds);
    }
  }
  for (int i = 0; FLOOR.size() && i < batch_runs; ++i) {
    Run r = run(READER, {"--"}, headwords, "/dev/null");
    check(r, "the headword batch");
    headword_times.push_back(r.seconds);
    Run f = run(FLOOR, {honmon}, headwords, "/dev/null");
    check(f, "the floor on the headwords");
    headword_floor_times.push_back(f.seconds);
  }
  Run slow = run(ONE_CALL_READER, {"--"}, searches, WORK_DIR + "/searches-one-call.out",
                 WORK_DIR + "/searches-one-call.err");
  check(slow, "the search batch with one call per read");
  bool same_searches = contents(WORK_DIR + "/searches.out") == contents(WORK_DIR + "/searches-one-call.out") &&
                       contents(WORK_DIR + "/searches.err") == contents(WORK_DIR + "/searches-one-call.err");
  double batch = median(batch_times);

  // The same batch typed and shown in UTF-8: the console code converts the
  // keywords and every byte of output.
  const std::string searches_utf8 = WORK_DIR + "/searches-utf8.txt";
  write_file(searches_utf8, yomido::sjis_to_utf8(contents(searches)));
  std::vector<double> utf8_times;
  for (int i = 0; i < batch_runs; ++i) {
    Run r = run(READER, {"--"}, searches_utf8, WORK_DIR + "/searches-utf8.out", WORK_DIR + "/searches-utf8.err",
                "UTF-8");
    check(r, "the search batch in UTF-8");
    utf8_times.push_back(r.seconds);
  }
  double batch_utf8 = median(utf8_times);
  bool same_utf8 = contents(WORK_DIR + "/searches-utf8.out") == yomido::sjis_to_utf8(contents(WORK_DIR + "/searches.out"));

  // Whole items.
  std::vector<double> item_times;
  for (int i = 0; i < batch_runs; ++i) {
    Run r = run(READER, {"--"}, items, WORK_DIR + "/items.out");
    check(r, "the item batch");
    item_times.push_back(r.seconds);
  }
  Run slow_items = run(ONE_CALL_READER, {"--"}, items, WORK_DIR + "/items-one-call.out");
  check(slow_items, "the item batch with one call per read");
  double item_bytes = static_cast<double>(std::filesystem::file_size(WORK_DIR + "/items.out"));
  bool same_items = contents(WORK_DIR + "/items.out") == contents(WORK_DIR + "/items-one-call.out");
  double rate = item_bytes / median(item_times);
  double slow_rate = item_bytes / slow_items.seconds;

  // One search as a whole process, taken in turn with /bin/true.
  const BookWord& word = words[words.size() / 3];
  const std::string word_utf8 = yomido::sjis_to_utf8(word.kanji);
  // An error ends the command by an exception: the first one thrown in a
  // process finds the unwinder's tables (a position past the book: error 9).
  const std::string past_the_book = std::to_string(0x7FFFFFFF);
  std::vector<double> one, one_utf8, one_error, truth, one_cpu, truth_cpu;
  long true_rss = 0;
  for (int i = 0; i < process_runs; ++i) {
    Run t = run("/bin/true", {}, empty, empty);
    Run s = run(READER, {word.kanji}, empty, empty);
    Run u = run(READER, {word_utf8}, empty, empty, empty, "UTF-8");
    Run e = run(READER, {past_the_book}, empty, empty);
    check(s, "one search");
    check(u, "one search in UTF-8");
    if (!WIFEXITED(e.status) || WEXITSTATUS(e.status) != 1) {
      std::fprintf(stderr, "bench_search: the error did not end with status 1 (status %d)\n", e.status);
      return 1;
    }
    one_error.push_back(e.seconds);
    truth.push_back(t.seconds);
    one.push_back(s.seconds);
    truth_cpu.push_back(t.cpu);
    one_cpu.push_back(s.cpu);
    one_utf8.push_back(u.seconds);
    true_rss = std::max(true_rss, t.max_rss_kb);
  }
  double one_search = median(one), one_search_utf8 = median(one_utf8), start_true = median(truth);

  std::vector<Row> rows;
  rows.push_back({"batch of " + std::to_string(SEARCHES) + " searches (\"--\")", fixed(batch, 3) + " s",
                  fixed(slow.seconds, 2) + " s, one call per read", fixed(slow.seconds / batch, 1) + "x faster",
                  ">= 20x"});
  rows.push_back({"  processor time", fixed(median(batch_cpu), 3) + " s", fixed(slow.cpu, 2) + " s",
                  fixed(slow.cpu / median(batch_cpu), 1) + "x less", ""});
  rows.push_back({"  per search", fixed(batch / SEARCHES * 1e6, 1) + " us", "", "", "< 20 us"});
  if (!floor_times.empty()) {
    double least = median(floor_times);
    rows.push_back({"  against the floor (which finds half: below)", fixed(batch, 3) + " s",
                    fixed(least, 3) + " s, floor.c", fixed(batch / least, 2) + "x", ""});
  }
  rows.push_back({"  the batch in UTF-8 (CDCODE)", fixed(batch_utf8, 3) + " s", fixed(batch, 3) + " s, Shift-JIS",
                  fixed(batch_utf8 / batch, 2) + "x", ""});
  if (!headword_times.empty()) {
    double headword_batch = median(headword_times), headword_floor = median(headword_floor_times);
    rows.push_back({"batch of " + std::to_string(SEARCHES) + " headwords (\"--\")", fixed(headword_batch, 3) + " s",
                    fixed(headword_floor, 3) + " s, floor.c", fixed(headword_batch / headword_floor, 2) + "x",
                    "<= 1.5x"});
  }
  memory_rows(rows, BOOK_DIR, honmon, FLOOR.empty() ? searches : headwords);
  rows.push_back({"one search, whole process", fixed(one_search * 1e3, 3) + " ms",
                  fixed(start_true * 1e3, 3) + " ms, /bin/true", fixed(one_search / start_true, 2) + "x",
                  "<= 1.2x"});
  rows.push_back({"  processor time", fixed(median(one_cpu) * 1e3, 3) + " ms",
                  fixed(median(truth_cpu) * 1e3, 3) + " ms, /bin/true",
                  fixed(median(one_cpu) / median(truth_cpu), 2) + "x", ""});
  rows.push_back({"  the same in UTF-8 (CDCODE)", fixed(one_search_utf8 * 1e3, 3) + " ms",
                  fixed(start_true * 1e3, 3) + " ms, /bin/true", fixed(one_search_utf8 / start_true, 2) + "x", "< 3x"});
  rows.push_back({"  an error (error 9)", fixed(median(one_error) * 1e3, 3) + " ms",
                  fixed(start_true * 1e3, 3) + " ms, /bin/true", fixed(median(one_error) / start_true, 2) + "x", ""});
  rows.push_back({"rendering whole items (" + std::to_string(ITEMS) + ")", fixed(rate / 1e6, 1) + " MB/s",
                  fixed(slow_rate / 1e6, 1) + " MB/s, one call per read", fixed(rate / slow_rate, 1) + "x faster",
                  ""});
  rows.push_back({"peak memory of the batch", fixed(static_cast<double>(batch_rss) / 1024, 1) + " MB",
                  fixed(static_cast<double>(true_rss) / 1024, 1) + " MB, /bin/true",
                  fixed(static_cast<double>(batch_rss) / static_cast<double>(true_rss), 1) + "x", ""});
  if (!EDICT_DIR.empty()) edict_rows(rows, batch_runs);
  std::printf("\n");
  print_table(rows);
  std::printf("\nmedians of %d batch runs and %d process runs; output of %.1f MB for the items\n", batch_runs,
              process_runs, item_bytes / 1e6);
  if (EDICT_DIR.empty()) std::printf("no EDICT rows: /usr/share/edict/edict or fpwmake was not there\n");
  if (FLOOR.empty())
    std::printf("no floor: ../shared/bench/floor.c was not found beside the sources, or no C compiler\n");
  std::printf("the same bytes with one call per read: searches %s, items %s; the UTF-8 batch as its conversion: %s\n",
              same_searches ? "yes" : "NO", same_items ? "yes" : "NO", same_utf8 ? "yes" : "NO");
  return same_searches && same_items ? 0 : 1;
}
