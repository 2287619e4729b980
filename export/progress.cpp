/*
 * Counts finished entries and draws the count as a bar on a terminal, overwriting one line.
 * advance() counts even when nothing is shown, and interrupt() and finish() clear or end the line
 * so that other messages can follow.
 */
#include "export/progress.h"

#include <unistd.h>

namespace yomido::exporter {
namespace {

constexpr int BAR_WIDTH = 30;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(200);

std::string clock_text(double seconds) {
  long s = static_cast<long>(seconds + 0.5);
  char out[32];
  // 3725 seconds give "1:02:05", 65 give "1:05".
  if (s >= 3600) std::snprintf(out, sizeof out, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(out, sizeof out, "%ld:%02ld", s / 60, s % 60);
  return out;
}

}  // namespace

std::string progress_line(size_t done, size_t total, double seconds) {
  // An empty total counts as a full bar and avoids the division by zero; 45 of 100 gives 13 marks.
  size_t filled = total == 0 ? BAR_WIDTH : done * BAR_WIDTH / total;
  std::string bar(filled, '#');
  bar.resize(BAR_WIDTH, '.');
  double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string line = "[" + bar + "] " + std::to_string(done) + "/" + std::to_string(total) + " entries";
  // Without a rate there is no time left to tell. 50 of 200 in 10 seconds is 5/s, so 150 / 5 gives
  // "0:30 left".
  if (rate > 0) {
    line += ", " + std::to_string(static_cast<long>(rate + 0.5)) + "/s, " +
            clock_text(static_cast<double>(total - done) / rate) + " left";
  }
  return line;
}

Progress::Progress(FILE* stream, size_t total)
    : stream_(stream), shown_(isatty(fileno(stream)) != 0), total_(total),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::advance() {
  ++done_;
  if (!shown_) return;
  auto now = std::chrono::steady_clock::now();
  // The last entry is drawn whatever the interval, and so is the first after interrupt().
  if (drawn_ && now - last_ < REDRAW_INTERVAL && done_ < total_) return;
  last_ = now;
  draw();
}

void Progress::draw() {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::fprintf(stream_, "\r%s\x1b[K", progress_line(done_, total_, seconds).c_str());
  std::fflush(stream_);
  drawn_ = true;
}

void Progress::interrupt() {
  if (!shown_ || !drawn_) return;
  std::fputs("\r\x1b[K", stream_);
  drawn_ = false;
}

void Progress::finish() {
  if (!shown_) return;
  draw();
  std::fputc('\n', stream_);
  // Keeps the destructor and later calls from drawing again.
  shown_ = false;
}

}  // namespace yomido::exporter
