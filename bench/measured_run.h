// Runs a program through bench_measure (measure.cpp) with the environment
// and standard streams given: its wall time, peak memory, exit status and
// processor time.
#pragma once

#include <string>
#include <vector>

namespace yomido::bench {

struct MeasuredRun {
  double seconds = 0;  // wall time
  long max_rss_kb = 0;
  int status = -1;
  double cpu = 0;  // user and system time
};

struct Program {
  std::string path;
  std::vector<std::string> args;
  std::vector<std::string> environment;  // NAME=value, all the program sees
};

// Standard input from `in`, output and errors to the files `out` and
// `err`; `report` is the helper's scratch file. Exits the benchmark when
// the run cannot be measured.
MeasuredRun measured_run(const std::string& helper, const std::string& report, const Program& program,
                         const std::string& in, const std::string& out, const std::string& err);

// The median of some measurements (not empty).
double median(std::vector<double> v);

}  // namespace yomido::bench
