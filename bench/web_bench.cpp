// yomido-web under load, with wrk: /api/search on the large book (random
// headwords and readings, prefix searches) against a small static file of
// the same server (/page.css), 16 connections for 10 s each, in one run.
// Passes when the search's median latency is within twice the file's and
// no answer was an error. The book is written when it is missing.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bench/large_book.h"
#include "bench/web_server.h"
#include "platform/codeconv.h"

namespace {

const std::string BENCH_DIR = YOMIDO_BENCH_DIR;
const std::string BOOK_DIR = BENCH_DIR + "/large-book";
const std::string WORK_DIR = BENCH_DIR + "/work";
const std::string SERVER = YOMIDO_BENCH_WEB;

constexpr int CONNECTIONS = 16;
constexpr int SECONDS = 10;
constexpr size_t WORDS = 2000;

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

Load run_wrk(int port, const std::string& script) {
  std::string command = "wrk --latency -t4 -c" + std::to_string(CONNECTIONS) + " -d" + std::to_string(SECONDS) +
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
    Load file = run_wrk(server.port, file_script);
    Load search = run_wrk(server.port, search_script);
    int status = yomido::bench::stop_web_server(server);

    double ratio = file.median_ms > 0 ? search.median_ms / file.median_ms : 0;
    std::printf("yomido-web, %d connections for %d s each (wrk -t4):\n\n", CONNECTIONS, SECONDS);
    std::printf("| request | median latency | requests/s | errors |\n|---|---|---|---|\n");
    std::printf("| static file /page.css | %.3f ms | %.0f | %ld |\n", file.median_ms, file.requests_per_second,
                file.errors);
    std::printf("| /api/search, %zu random words | %.3f ms | %.0f | %ld |\n", searches.size(), search.median_ms,
                search.requests_per_second, search.errors);
    std::printf("\nsearch median / file median: %.2f (at most 2)\n", ratio);
    bool passed = ratio > 0 && ratio <= 2.0 && file.errors == 0 && search.errors == 0 && status == 0;
    if (!passed) std::printf("FAILED\n%s\n%s\n", file.report.c_str(), search.report.c_str());
    return passed ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_web: %s\n", e.what());
    return 1;
  }
}
