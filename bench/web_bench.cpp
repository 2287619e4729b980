// yomido-web under load, with wrk: /api/search on the large book (random
// headwords and readings, prefix searches) against a small static file of
// the same server (/page.css), at 16 and at 64 connections, 5 s each, the
// two in turn three times (medians); then normal requests timed while 256 idle kept connections
// and 256 clients sending their head a byte a second are held. Passes when
// the search's median latency is within 1.5 times the file's at each
// count, no answer was an error, and no normal request took more than
// 50 ms among the slow clients. The book is written when it is missing.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bench/large_book.h"
#include "bench/measured_run.h"
#include "bench/web_server.h"
#include "platform/codeconv.h"
#include "tests/support/loopback.h"

namespace {

const std::string BENCH_DIR = YOMIDO_BENCH_DIR;
const std::string BOOK_DIR = BENCH_DIR + "/large-book";
const std::string WORK_DIR = BENCH_DIR + "/work";
const std::string SERVER = YOMIDO_BENCH_WEB;

constexpr int CONNECTION_COUNTS[] = {16, 64};
constexpr int SECONDS = 5;
// Loads of the file and of the searches taken in turn at each count; the
// medians count (YOMIDO_BENCH_WEB_RUNS changes it).
constexpr int LOAD_RUNS = 3;
constexpr size_t WORDS = 2000;
constexpr double MOST_RATIO = 1.5;
constexpr int SLOW_CLIENTS = 256;  // of each kind
constexpr double MOST_DELAY_MS = 50;

std::string url_encode(const std::string& text) {
  std::string out;
  char code[4];
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

struct Load {
  double median_ms = 0;
  double requests_per_second = 0;
  long errors = 0;  // non-2xx answers and socket errors
  std::string report;
};

// wrk's "50%  1.23ms" as milliseconds.
double wrk_time(const std::string& value, const std::string& unit) {
  double number = std::stod(value);
  if (unit == "us") return number / 1000;
  if (unit == "s") return number * 1000;
  return number;
}

Load run_wrk(int port, const std::string& script, int connections) {
  std::string command = "wrk --latency -t4 -c" + std::to_string(connections) + " -d" + std::to_string(SECONDS) +
                        "s -s '" + script + "' http://127.0.0.1:" + std::to_string(port) + "/ 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("wrk cannot be run (scripts/setup installs it)");
  Load load;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) load.report.append(buffer, n);
  if (pclose(pipe) != 0) throw std::runtime_error("wrk failed:\n" + load.report);
  std::smatch match;
  if (std::regex_search(load.report, match, std::regex("50%\\s+([0-9.]+)(us|ms|s)"))) {
    load.median_ms = wrk_time(match[1], match[2]);
  }
  if (std::regex_search(load.report, match, std::regex("Requests/sec:\\s+([0-9.]+)"))) {
    load.requests_per_second = std::stod(match[1]);
  }
  if (std::regex_search(load.report, match, std::regex("Non-2xx or 3xx responses: ([0-9]+)"))) {
    load.errors += std::stol(match[1]);
  }
  if (std::regex_search(load.report, match,
                        std::regex("Socket errors: connect ([0-9]+), read ([0-9]+), write ([0-9]+), timeout ([0-9]+)"))) {
    for (int i = 1; i <= 4; ++i) load.errors += std::stol(match[i]);
  }
  return load;
}

// The loads of one request at one count: their medians, every error.
struct Loads {
  std::vector<double> medians, rates;
  long errors = 0;
  std::string reports;
  void add(const Load& load) {
    medians.push_back(load.median_ms);
    rates.push_back(load.requests_per_second);
    errors += load.errors;
    reports += load.report;
  }
  double median_ms() const { return yomido::bench::median(medians); }
  double requests_per_second() const { return yomido::bench::median(rates); }
};

// A wrk script that asks for the paths in turn.
std::string write_script(const std::string& name, const std::vector<std::string>& paths) {
  std::string file = WORK_DIR + "/" + name + ".lua";
  std::ofstream out(file);
  out << "local paths = {\n";
  for (const std::string& path : paths) out << "  \"" << path << "\",\n";
  out << "}\nlocal i = math.random(#paths)\n"
         "request = function()\n  i = i % #paths + 1\n  return wrk.format(\"GET\", paths[i])\nend\n";
  return file;
}

int connect_to(int port) {
  int fd = yomido::test::connect_to_loopback(port);
  if (fd < 0) throw std::runtime_error("cannot connect to the server");
  return fd;
}

// A normal request on a connection of its own: the time to its whole
// answer (read until the server closes), in milliseconds.
double timed_request(int port, const std::string& target) {
  auto begin = std::chrono::steady_clock::now();
  int fd = connect_to(port);
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[65536];
  while (recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  close(fd);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

struct Delays {
  double alone_median_ms = 0;
  double held_median_ms = 0;
  double held_slowest_ms = 0;
  size_t requests = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Normal searches timed alone, then while idle and trickling clients are
// held: 256 connections kept open after an answer and 256 that send their
// head a byte a second, for five seconds.
Delays slow_client_delays(int port, const std::vector<std::string>& searches) {
  Delays delays;
  std::vector<double> alone, held;
  for (size_t i = 0; i < 100; ++i) alone.push_back(timed_request(port, searches[i % searches.size()]));
  std::vector<int> idle, trickling;
  const std::string head = "GET /page.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (int i = 0; i < SLOW_CLIENTS; ++i) {
    idle.push_back(connect_to(port));
    send(idle.back(), head.data(), head.size(), MSG_NOSIGNAL);
    trickling.push_back(connect_to(port));
  }
  for (size_t second = 0; second < 5; ++second) {
    for (int fd : trickling) send(fd, &head[second], 1, MSG_NOSIGNAL);
    auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (size_t i = 0; std::chrono::steady_clock::now() < next; ++i) {
      held.push_back(timed_request(port, searches[(second * 7919 + i) % searches.size()]));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  for (int fd : idle) close(fd);
  for (int fd : trickling) close(fd);
  delays.alone_median_ms = median(alone);
  delays.held_median_ms = median(held);
  delays.held_slowest_ms = *std::max_element(held.begin(), held.end());
  delays.requests = held.size();
  return delays;
}

}  // namespace

int main() {
  try {
    std::filesystem::create_directories(WORK_DIR);
    if (!yomido::bench::large_book_is_current(BOOK_DIR)) {
      std::printf("writing the large book into %s ...\n", BOOK_DIR.c_str());
      yomido::bench::write_large_book(BOOK_DIR);
    }
    std::vector<yomido::bench::BookWord> words = yomido::bench::read_book_words(BOOK_DIR);
    std::mt19937 random(20);
    std::shuffle(words.begin(), words.end(), random);
    std::vector<std::string> searches;
    for (size_t i = 0; i < WORDS && i < words.size(); ++i) {
      const std::string& word = i % 2 ? words[i].kana : words[i].kanji;
      searches.push_back("/api/search?q=" + url_encode(yomido::sjis_to_utf8(word)));
    }
    std::string search_script = write_script("search", searches);
    std::string file_script = write_script("file", {"/page.css"});

    // The text indexes that bench_text_index built: none is built while
    // the load runs.
    yomido::bench::WebServer server =
        yomido::bench::start_web_server(SERVER, {"--index-dir", BENCH_DIR + "/text-index", BOOK_DIR});
    const int runs = yomido::bench::run_count("YOMIDO_BENCH_WEB_RUNS", LOAD_RUNS);
    std::printf("yomido-web, wrk -t4 for %d s each, the file and the searches in turn %d times (medians):\n\n",
                SECONDS, runs);
    std::printf("| connections | request | median latency | requests/s | errors |\n|---|---|---|---|---|\n");
    bool passed = true;
    std::string reports;
    std::vector<double> ratios;
    for (int connections : CONNECTION_COUNTS) {
      Loads file, search;
      for (int i = 0; i < runs; ++i) {
        file.add(run_wrk(server.port, file_script, connections));
        search.add(run_wrk(server.port, search_script, connections));
      }
      std::printf("| %d | static file /page.css | %.3f ms | %.0f | %ld |\n", connections, file.median_ms(),
                  file.requests_per_second(), file.errors);
      std::printf("| %d | /api/search, %zu random words | %.3f ms | %.0f | %ld |\n", connections, searches.size(),
                  search.median_ms(), search.requests_per_second(), search.errors);
      double ratio = file.median_ms() > 0 ? search.median_ms() / file.median_ms() : 0;
      ratios.push_back(ratio);
      passed = passed && ratio > 0 && ratio <= MOST_RATIO && file.errors == 0 && search.errors == 0;
      reports += file.reports + search.reports;
    }
    Delays delays = slow_client_delays(server.port, searches);
    int status = yomido::bench::stop_web_server(server);

    std::printf("\nsearch median / file median:");
    for (size_t i = 0; i < ratios.size(); ++i) std::printf(" %.2f at %d;", ratios[i], CONNECTION_COUNTS[i]);
    std::printf(" (at most %.1f)\n", MOST_RATIO);
    std::printf("\na search on a connection of its own: median %.2f ms alone; among %d idle and %d trickling "
                "connections median %.2f ms, slowest %.2f ms of %zu (at most %.0f)\n",
                delays.alone_median_ms, SLOW_CLIENTS, SLOW_CLIENTS, delays.held_median_ms, delays.held_slowest_ms,
                delays.requests, MOST_DELAY_MS);
    passed = passed && delays.held_slowest_ms <= MOST_DELAY_MS && status == 0;
    if (!passed) std::printf("FAILED\n%s\n", reports.c_str());
    return passed ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_web: %s\n", e.what());
    return 1;
  }
}
