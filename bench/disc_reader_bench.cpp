// The disc reader reads through a buffer of its own; the reader it stands
// in for made one system call per byte or word. This compares the two on
// the same book, in one run, and prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"

namespace {

using yomido::ConsoleReader;
using yomido::Reader;

constexpr size_t BOOK_SIZE = 256 * 1024;

// A book on disk, removed at the end of the run.
struct BookFiles {
  BookFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "yomido-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    std::string bytes(BOOK_SIZE, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(dir + "/book", std::ios::binary) << bytes;
    // The same bytes over two files of a table: the first file holds the
    // first 64 pages.
    std::ofstream(dir + "/first", std::ios::binary) << bytes.substr(0, 64 * 2048);
    std::ofstream(dir + "/second", std::ios::binary) << bytes.substr(64 * 2048);
    std::ofstream(dir + "/book.tbl") << "0,first\n64,second\n";
  }
  ~BookFiles() { std::filesystem::remove_all(dir); }
  std::string dir;
};

BookFiles& files() {
  static BookFiles f;
  return f;
}

// A reader with the book open, in the reading mode given.
void open_book_file(Reader& r, bool one_call_per_read, bool table) {
  r.settings.drive_path = files().dir + "/";
  r.book.one_call_per_read = one_call_per_read;
  if (table) {
    yomido::load_file_table(r, (files().dir + "/book.tbl").c_str());
    yomido::cdseek(r, 0, 0);
  } else {
    r.book.current_handle = yomido::cdopen(r, "book");
  }
}

void read_bytes(benchmark::State& state, bool one_call, bool table) {
  ConsoleReader r;
  open_book_file(r, one_call, table);
  for (auto _ : state) {
    yomido::cdseek(r, 0, 0);
    unsigned sum = 0;
    for (size_t i = 0; i < BOOK_SIZE; ++i) sum += static_cast<unsigned>(yomido::cdbyte(r));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * BOOK_SIZE));
}

void read_words(benchmark::State& state, bool one_call, bool table) {
  ConsoleReader r;
  open_book_file(r, one_call, table);
  for (auto _ : state) {
    yomido::cdseek(r, 0, 0);
    unsigned sum = 0;
    for (size_t i = 0; i < BOOK_SIZE / 2; ++i) sum += yomido::cdword(r);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * BOOK_SIZE / 2));
}

// Keeps each run's items per second, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rate[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rate;
};

}  // namespace

int main(int argc, char** argv) {
  struct Case {
    const char* name;
    void (*fn)(benchmark::State&, bool, bool);
    bool table;
  } cases[] = {
      {"cdbyte", read_bytes, false},
      {"cdword", read_words, false},
      {"cdbyte_table", read_bytes, true},
      {"cdword_table", read_words, true},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((std::string(c.name) + "/buffered").c_str(), c.fn, false, c.table)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(c.name) + "/one_call_per_read").c_str(), c.fn, true, c.table)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nbuffered reader against one system call per read (same run):\n");
  for (const Case& c : cases) {
    double buffered = reporter.rate[std::string(c.name) + "/buffered"];
    double one_call = reporter.rate[std::string(c.name) + "/one_call_per_read"];
    if (buffered > 0 && one_call > 0)
      std::printf("  %-14s %6.1f times as fast (%.0f against %.0f reads per second)\n", c.name, buffered / one_call,
                  buffered, one_call);
  }
  benchmark::Shutdown();
  return 0;
}
