// yomido-export on the large book as a whole process: the book exported to
// JSON Lines against the same entries rendered once through the reader
// ("--" with every entry's position, in UTF-8 as the export writes), at
// half and at full size and at full size on two processors, with the peak
// memory of each and the targets (at most 2x, 32 MB); and the FreePWING
// EDICT book (bench/edict): exported to StarDict against JSON Lines, and
// its JSON Lines export against its entries read once through the
// library, also on two processors. The two of each pair run in turn
// YOMIDO_BENCH_RUNS times (default 5) and the medians count.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/large_book.h"
#include "bench/measured_run.h"
#include "yomido/yomido.h"

namespace {

const std::string BENCH_DIR = YOMIDO_BENCH_DIR;
const std::string WORK_DIR = BENCH_DIR + "/work";
const std::string READER = YOMIDO_BENCH_READER;
const std::string EXPORTER = YOMIDO_BENCH_EXPORTER;
const std::string MEASURE = YOMIDO_BENCH_MEASURE;
const std::string EDICT_DIR = YOMIDO_BENCH_EDICT_DIR;

using Run = yomido::bench::MeasuredRun;

// One process through the measuring helper, standard input and output
// from and to the files given; exits the benchmark when it fails.
Run run(const std::vector<std::string>& command, const std::vector<std::string>& env, const std::string& in,
        const std::string& out) {
  std::vector<std::string> environment = env;
  environment.push_back("PATH=/usr/bin:/bin");
  yomido::bench::Program program{command[0], {command.begin() + 1, command.end()}, environment};
  Run r = yomido::bench::measured_run(MEASURE, WORK_DIR + "/export-report", program, in, out, "/dev/null");
  if (r.status != 0) {
    std::fprintf(stderr, "bench_export: %s failed\n", command[0].c_str());
    std::exit(1);
  }
  return r;
}

// The command run on two processors (taskset -c 0,1) when `two`.
std::vector<std::string> pinned(std::vector<std::string> command, bool two) {
  if (two) command.insert(command.begin(), {"/usr/bin/taskset", "-c", "0,1"});
  return command;
}

// The median of the times, and the largest peak.
Run summary(const std::vector<Run>& runs) {
  std::vector<double> times;
  Run worst;
  for (const Run& r : runs) {
    times.push_back(r.seconds);
    worst.max_rss_kb = std::max(worst.max_rss_kb, r.max_rss_kb);
  }
  std::sort(times.begin(), times.end());
  worst.seconds = times[times.size() / 2];
  return worst;
}

size_t lines_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

struct Size {
  size_t entries;
  bool two;  // on two processors
  Run exported;
  Run rendered;
};

Size measure_size(size_t entries, bool two, int runs) {
  std::string book = BENCH_DIR + (entries == yomido::bench::LARGE_BOOK_ENTRIES ? "/large-book" : "/large-book-" + std::to_string(entries));
  if (!yomido::bench::large_book_is_current(book, entries)) {
    std::printf("writing the large book of %zu items into %s ...\n", entries, book.c_str());
    std::fflush(stdout);
    yomido::bench::write_large_book(book, entries);
  }
  std::string items = WORK_DIR + "/export-items-" + std::to_string(entries) + ".txt";
  {
    std::ofstream batch(items, std::ios::binary);
    for (const auto& word : yomido::bench::read_book_words(book)) batch << word.text << "\n";
  }
  std::string jsonl = WORK_DIR + "/export-" + std::to_string(entries) + ".jsonl";
  // The two in turn, so that the machine's load weighs on both alike.
  std::vector<Run> exported, rendered;
  for (int i = 0; i < runs; ++i) {
    exported.push_back(run(pinned({EXPORTER, book + "/"}, two), {}, "/dev/null", jsonl));
    rendered.push_back(run(pinned({READER, "--"}, two), {"CDDRIVE=" + book + "/", "CDCODE=UTF-8"}, items,
                           WORK_DIR + "/export-rendered.out"));
  }
  if (lines_of(jsonl) != entries + 1) {
    std::fprintf(stderr, "bench_export: %s holds %zu lines, not %zu\n", jsonl.c_str(), lines_of(jsonl), entries + 1);
    std::exit(1);
  }
  return {entries, two, summary(exported), summary(rendered)};
}

// Every entry of a book read once through the library (Book::entry on
// each position, one a line in POSITIONS): the EDICT book's baseline, whose
// entries the reader's console would show with the text after each.
int read_entries(const std::string& drive, const std::string& positions) {
  yomido::Book book = yomido::Disc::open(drive + "/").book(0);
  size_t nodes = 0;
  std::ifstream in(positions);
  for (uint64_t p; in >> p;) nodes += book.entry(p).nodes.size();
  std::printf("%zu nodes\n", nodes);
  return 0;
}
// The positions of the entries of a JSON Lines export, one a line.
void write_positions(const std::string& jsonl, const std::string& out) {
  std::ifstream in(jsonl, std::ios::binary);
  std::ofstream positions(out);
  const std::string key = "{\"position\":";
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size(), key) == 0) positions << std::strtoull(line.c_str() + key.size(), nullptr, 10) << "\n";
}

// The EDICT book exported, against its entries read once through the
// library, on all processors and on two (taskset -c 0,1).
void edict_rows(const std::string& self, int runs) {
  std::string jsonl = WORK_DIR + "/export-edict.jsonl", positions = WORK_DIR + "/export-edict-positions.txt";
  run({EXPORTER, EDICT_DIR + "/"}, {}, "/dev/null", jsonl);
  write_positions(jsonl, positions);
  std::printf("\n| EDICT book (%zu entries) | export to JSON Lines | entries read once | ratio | target | export peak | target |\n",
              lines_of(positions));
  std::printf("|---|---:|---:|---:|---|---:|---|\n");
  for (bool two : {false, true}) {
    std::vector<Run> exported, read;
    for (int i = 0; i < runs; ++i) {
      exported.push_back(run(pinned({EXPORTER, EDICT_DIR + "/"}, two), {}, "/dev/null", "/dev/null"));
      read.push_back(run(pinned({self, "--entries", EDICT_DIR, positions}, two), {}, "/dev/null", "/dev/null"));
    }
    Run e = summary(exported), r = summary(read);
    std::printf("| %s | %.2f s | %.2f s | %.2fx | <= 2x | %.1f MB | <= 32 MB |\n", two ? "taskset -c 0,1" : "all processors",
                e.seconds, r.seconds, e.seconds / r.seconds, static_cast<double>(e.max_rss_kb) / 1024);
  }
}

// The EDICT book as StarDict against JSON Lines; a note when Debian's
// edict is missing.
void measure_edict(int runs) {
  if (EDICT_DIR.empty()) {
    std::printf("\nno EDICT book (apt-get install edict freepwing, then configure again): StarDict left out\n");
    return;
  }
  const std::string& book = EDICT_DIR;
  std::string folder = WORK_DIR + "/export-stardict";
  std::vector<Run> jsonl, stardict;
  for (int i = 0; i < runs; ++i) {
    jsonl.push_back(run({EXPORTER, book + "/"}, {}, "/dev/null", WORK_DIR + "/export-edict.jsonl"));
    std::filesystem::remove_all(folder);
    stardict.push_back(run({EXPORTER, "--format", "stardict", "--output", folder, book + "/"}, {}, "/dev/null",
                           "/dev/null"));
  }
  Run j = summary(jsonl), s = summary(stardict);
  std::printf("\n| EDICT (FreePWING) | JSON Lines | StarDict | ratio  | JSON Lines peak | StarDict peak |\n");
  std::printf("|-------------------|------------|----------|--------|-----------------|---------------|\n");
  std::printf("| %7zu lines     | %8.2f s | %6.2f s | %5.2fx | %12.1f MB | %10.1f MB |\n",
              lines_of(WORK_DIR + "/export-edict.jsonl") - 1, j.seconds, s.seconds, s.seconds / j.seconds,
              static_cast<double>(j.max_rss_kb) / 1024, static_cast<double>(s.max_rss_kb) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--entries") return read_entries(argv[2], argv[3]);
  std::filesystem::create_directories(WORK_DIR);
  int runs = yomido::bench::run_count("YOMIDO_BENCH_RUNS", 5);
  Size half = measure_size(yomido::bench::LARGE_BOOK_ENTRIES / 2, false, runs);
  Size full = measure_size(yomido::bench::LARGE_BOOK_ENTRIES, false, runs);
  Size two = measure_size(yomido::bench::LARGE_BOOK_ENTRIES, true, runs);

  std::printf("| book                            | export to JSON Lines | rendered by the reader | ratio  | target | export peak | target   | reader peak |\n");
  std::printf("|---------------------------------|----------------------|------------------------|--------|--------|-------------|----------|-------------|\n");
  for (const Size& s : {half, full, two}) {
    std::printf("| %7zu entries%-16s | %17.2f s  | %19.2f s  | %5.2fx | <= 2x  | %8.1f MB | <= 32 MB | %8.1f MB |\n", s.entries,
                s.two ? ", taskset -c 0,1" : "", s.exported.seconds, s.rendered.seconds,
                s.exported.seconds / s.rendered.seconds, static_cast<double>(s.exported.max_rss_kb) / 1024,
                static_cast<double>(s.rendered.max_rss_kb) / 1024);
  }
  std::printf("\nfull against half size: export %.2fx, reader %.2fx (2.00x is linear); medians of %d runs\n",
              full.exported.seconds / half.exported.seconds, full.rendered.seconds / half.rendered.seconds, runs);
  if (!EDICT_DIR.empty()) edict_rows(std::filesystem::canonical("/proc/self/exe"), runs);
  else std::printf("no EDICT rows: /usr/share/edict/edict or fpwmake was not there\n");
  measure_edict(runs);
  return 0;
}
