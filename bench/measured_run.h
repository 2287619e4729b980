// Runs a program through bench_measure (measure.cpp) with the environment
// and standard streams given: its wall time, peak memory, exit status,
// processor time and the resident pages of its read-only maps of files.
#pragma once

#include <string>
#include <vector>

namespace yomido::bench {

struct MeasuredRun {
  double seconds = 0;  // wall time
  long max_rss_kb = 0;
  int status = -1;
  double cpu = 0;  // user and system time
  // Resident KB of the read-only maps of files (a book's) at exit.
  long mapped_kb = 0;
  // The peak beyond those pages: the program's own memory at most.
  long own_kb() const { return max_rss_kb - mapped_kb; }
};

struct Program {
  std::string path;
  std::vector<std::string> args;
  std::vector<std::string> environment;  // NAME=value, all the program sees
};

// Standard input from `in`, output and errors to the files `out` and
// `err`; `report` is the helper's scratch file. Exits the benchmark when
// the run cannot be measured. With `maps` the helper looks at the
// program's maps as it runs (mapped_kb); the run is traced and its times
// are not the program's own.
MeasuredRun measured_run(const std::string& helper, const std::string& report, const Program& program,
                         const std::string& in, const std::string& out, const std::string& err, bool maps = false);

// The median of some measurements (not empty).
double median(std::vector<double> v);

// How many times a measurement runs (its median counts): the environment
// variable's count when it is one, else `fallback`.
int run_count(const char* variable, int fallback);

}  // namespace yomido::bench
