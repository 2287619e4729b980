// The command line of yomido-export.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace yomido::exporter {

enum class Format { jsonl, yomitan, text, stardict };

struct Options {
  Format format = Format::jsonl;
  int book = 0;
  bool book_given = false;  // stardict writes every book without it
  std::string gaiji_map;  // empty: none
  std::string output;     // empty: standard output, or <DIRECTORY>.zip for yomitan; the folder for stardict
  std::string drive;
  bool help = false;
  bool version = false;
};

// A command line that cannot be used; the message says why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The words after the program name. --help and --version end the parse.
Options parse_options(const std::vector<std::string>& words);

std::string usage_text();

}  // namespace yomido::exporter
