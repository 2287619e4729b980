// The text index on the large book and, when Debian's edict is installed,
// on the FreePWING EDICT book (bench/edict/make-edict-book), in one run:
//
// - build: yomido-index against yomido-export to JSON Lines of the same
//   book, as whole processes in turn, with their peak memory;
// - size: the index file against the folded text it holds;
// - queries: Japanese terms of one to four characters taken from the
//   headings and English words taken from the texts, each searched in the
//   library (the exact total and a page of 20 hits with their snippets)
//   against a scan of the same folded texts held in memory, and through
//   yomido-web (GET /api/search?mode=text, one connection kept open).
//
// Every total of the index is checked against the scan's. Runs of the
// build: YOMIDO_BENCH_RUNS (default 3).
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/large_book.h"
#include "bench/measured_run.h"
#include "bench/web_server.h"
#include "yomido/text_index.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string BENCH_DIR = YOMIDO_BENCH_DIR;
const std::string WORK_DIR = BENCH_DIR + "/work";
const std::string INDEX_DIR = BENCH_DIR + "/text-index";
const std::string INDEXER = YOMIDO_BENCH_INDEXER;
const std::string EXPORTER = YOMIDO_BENCH_EXPORTER;
const std::string SERVER = YOMIDO_BENCH_WEB;
const std::string MEASURE = YOMIDO_BENCH_MEASURE;
const std::string EDICT_DIR = YOMIDO_BENCH_EDICT_DIR;  // "" without Debian's edict and freepwing
constexpr size_t TERMS_PER_KIND = 100;
constexpr size_t PAGE = 20;

using yomido::bench::MeasuredRun;
using yomido::bench::median;

double seconds_since(Clock::time_point begin) { return std::chrono::duration<double>(Clock::now() - begin).count(); }

// Standard output to a file of the work folder.
MeasuredRun run(const std::vector<std::string>& command) {
  yomido::bench::Program program{command[0], {command.begin() + 1, command.end()}, {"PATH=/usr/bin:/bin"}};
  MeasuredRun r = yomido::bench::measured_run(MEASURE, WORK_DIR + "/text-index-report", program, "/dev/null",
                                              WORK_DIR + "/text-index.out", "/dev/null");
  if (r.status != 0) {
    std::fprintf(stderr, "bench_text_index: %s failed\n", command[0].c_str());
    std::exit(1);
  }
  return r;
}

struct Build {
  double index_seconds = 0, export_seconds = 0;
  long index_peak_kb = 0, export_peak_kb = 0;
};

// yomido-index (from no index) and yomido-export in turn.
Build measure_build(const std::string& drive, int runs) {
  std::vector<double> index, exported;
  Build b;
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(INDEX_DIR + "-build");
    MeasuredRun r = run({INDEXER, "--index-dir", INDEX_DIR + "-build", drive});
    index.push_back(r.seconds);
    b.index_peak_kb = std::max(b.index_peak_kb, r.max_rss_kb);
    r = run({EXPORTER, "--format", "jsonl", drive});
    exported.push_back(r.seconds);
    b.export_peak_kb = std::max(b.export_peak_kb, r.max_rss_kb);
  }
  fs::remove_all(INDEX_DIR + "-build");
  b.index_seconds = median(index);
  b.export_seconds = median(exported);
  return b;
}

struct Term {
  std::string kind;
  std::string text;
};

// Terms drawn from the folded texts: n characters of a heading, none of
// them ASCII or punctuation of one byte, and English words of the texts.
std::vector<Term> draw_terms(const std::vector<std::string>& texts, const std::vector<std::string>& headings) {
  std::mt19937 random(31);
  std::vector<Term> terms;
  for (size_t n = 1; n <= 4; ++n) {
    for (size_t tries = 0, found = 0; found < TERMS_PER_KIND && tries < 100000; ++tries) {
      const std::string& h = headings[random() % headings.size()];
      std::vector<size_t> starts;
      for (size_t i = 0; i < h.size(); ++i) {
        if ((h[i] & 0xC0) != 0x80) starts.push_back(i);
      }
      if (starts.size() < n) continue;
      size_t first = random() % (starts.size() - n + 1);
      size_t end = first + n < starts.size() ? starts[first + n] : h.size();
      std::string term = h.substr(starts[first], end - starts[first]);
      // Japanese characters only: three bytes each, no bracket of the heading.
      if (term.size() != 3 * n || term.find("【") != std::string::npos || term.find("】") != std::string::npos) continue;
      terms.push_back({std::to_string(n) + " character" + (n > 1 ? "s" : ""), term});
      ++found;
    }
  }
  for (size_t tries = 0, found = 0; found < TERMS_PER_KIND && tries < 100000; ++tries) {
    const std::string& t = texts[random() % texts.size()];
    size_t at = random() % std::max<size_t>(1, t.size());
    while (at > 0 && std::isalpha(static_cast<unsigned char>(t[at - 1]))) --at;
    size_t end = at;
    while (end < t.size() && std::islower(static_cast<unsigned char>(t[end]))) ++end;
    if (end - at < 3 || (end < t.size() && std::isalpha(static_cast<unsigned char>(t[end])))) continue;
    terms.push_back({"English word", t.substr(at, end - at)});
    ++found;
  }
  return terms;
}

size_t scan(const std::vector<std::string>& texts, const std::string& term) {
  size_t total = 0;
  for (const std::string& t : texts) total += t.find(term) != std::string::npos;
  return total;
}

struct Kind {
  std::vector<double> index, scan, web;
};

void measure_book(const std::string& name, const std::string& drive, int runs) {
  std::printf("\n## %s (%s)\n\n", name.c_str(), drive.c_str());
  std::fflush(stdout);
  Build build = measure_build(drive, runs);
  run({INDEXER, "--index-dir", INDEX_DIR, drive});

  yomido::Disc disc = yomido::Disc::open(drive);
  yomido::Book book = disc.book(0);
  std::string identity = yomido::book_identity(disc, 0, book.find_gaiji_map());
  std::optional<yomido::TextIndex> index = yomido::TextIndex::open(yomido::index_file_path(INDEX_DIR, disc, 0), identity);
  if (!index) {
    std::fprintf(stderr, "bench_text_index: the index of %s cannot be opened\n", drive.c_str());
    std::exit(1);
  }
  // The texts the scan looks through: every entry's folded text.
  std::set<int32_t> positions;
  book.for_each_index_entry([&](const yomido::IndexEntry& e) { positions.insert(e.position); });
  std::vector<std::string> texts, headings;
  for (int32_t position : positions) {
    std::string plain = yomido::plain_text(book.entry(position).nodes);
    texts.push_back(yomido::fold_text(plain));
    headings.push_back(yomido::fold_text(plain.substr(0, plain.find('\n'))));
  }
  std::vector<Term> terms = draw_terms(texts, headings);

  yomido::bench::WebServer server = yomido::bench::start_web_server(SERVER, {"--index-dir", INDEX_DIR, drive});
  httplib::Client client("127.0.0.1", server.port);
  client.set_keep_alive(true);
  std::string ready;
  for (int i = 0; i < 600 && ready.find("\"ready\"") == std::string::npos; ++i) {
    if (auto r = client.Get("/api/books")) ready = r->body;
    if (ready.find("\"ready\"") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  std::vector<std::string> kinds;
  std::map<std::string, Kind> by_kind;
  size_t mismatches = 0, web_errors = 0;
  for (const Term& term : terms) {
    if (!by_kind.count(term.kind)) kinds.push_back(term.kind);
    Kind& k = by_kind[term.kind];
    index->search(book, term.text, {.limit = PAGE});  // the pages of its hits into the system's cache
    auto begin = Clock::now();
    yomido::TextSearchResult found = index->search(book, term.text, {.limit = PAGE});
    k.index.push_back(seconds_since(begin));
    begin = Clock::now();
    size_t scanned = scan(texts, term.text);
    k.scan.push_back(seconds_since(begin));
    if (scanned != found.total) ++mismatches;
    begin = Clock::now();
    httplib::Params params = {{"mode", "text"}, {"q", term.text}, {"limit", std::to_string(PAGE)}};
    auto answer = client.Get("/api/search", params, httplib::Headers{});
    k.web.push_back(seconds_since(begin));
    if (!answer || answer->status != 200) ++web_errors;
  }
  int status = yomido::bench::stop_web_server(server);

  double text_mb = static_cast<double>(index->folded_text_bytes()) / 1e6;
  std::printf("%zu entries; folded text %.1f MB, index %.1f MB: %.2fx the text\n\n", index->entries(), text_mb,
              static_cast<double>(index->file_bytes()) / 1e6, static_cast<double>(index->file_bytes()) / 1e6 / text_mb);
  std::printf("| build | wall (median of %d) | peak memory |\n|---|---|---|\n", runs);
  std::printf("| yomido-index | %.2f s | %.1f MB |\n", build.index_seconds, build.index_peak_kb / 1024.0);
  std::printf("| yomido-export --format jsonl | %.2f s | %.1f MB |\n", build.export_seconds, build.export_peak_kb / 1024.0);
  std::printf("| index / export | %.2fx | |\n\n", build.index_seconds / build.export_seconds);
  std::printf("| terms | count | library median | scan median | scan / library | yomido-web median |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const std::string& kind : kinds) {
    const Kind& k = by_kind[kind];
    double library = median(k.index), scanned = median(k.scan), web = median(k.web);
    std::printf("| %s | %zu | %.3f ms | %.1f ms | %.0fx | %.3f ms |\n", kind.c_str(), k.index.size(), library * 1e3,
                scanned * 1e3, scanned / library, web * 1e3);
  }
  std::printf("\ntotals that differ from the scan's: %zu; web errors: %zu; server exit status %d\n", mismatches,
              web_errors, status);
  if (mismatches || web_errors || status != 0) std::exit(1);
}

}  // namespace

int main() {
  fs::create_directories(WORK_DIR);
  int runs = yomido::bench::run_count("YOMIDO_BENCH_RUNS", 3);
  const std::string large = BENCH_DIR + "/large-book";
  if (!yomido::bench::large_book_is_current(large)) {
    std::printf("writing the large book into %s ...\n", large.c_str());
    yomido::bench::write_large_book(large);
  }
  std::printf("# The text index\n");
  measure_book("the large book", large + "/", runs);
  if (!EDICT_DIR.empty()) {
    measure_book("the FreePWING EDICT book", EDICT_DIR, runs);
  } else {
    std::printf("\nno EDICT book (apt-get install edict freepwing, then configure again): it is left out\n");
  }
  return 0;
}
