// The progress bar on standard error: entries done out of the total, the
// rate and the time left, redrawn at most a few times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace yomido::exporter {

// One line of the bar, without its leading carriage return.
std::string progress_line(size_t done, size_t total, double seconds);

class Progress {
 public:
  // Draws on `stream` only when it is a terminal.
  explicit Progress(FILE* stream, size_t total);
  // A bar left unfinished (the export failed) is cleared.
  ~Progress() { interrupt(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void advance();
  // Ends the bar's line, so that messages after it start on a fresh line.
  void finish();
  // Clears the bar before a message is written, to be drawn again later.
  void interrupt();

 private:
  void draw();
  FILE* stream_;
  bool shown_;
  size_t total_;
  size_t done_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace yomido::exporter
