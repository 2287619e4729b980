// The README's examples, run as written: each "$ " line of an indented
// block that reads the sample book or the test books goes through a shell,
// as a user pastes it, and what it writes must be the lines that follow it
// in the README (a line "..." stands for any lines).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

namespace fs = std::filesystem;

std::string source_dir() { return fs::path(YOMIDO_TEST_DATA).parent_path().parent_path().string(); }
std::string build_dir() { return fs::path(YOMIDO_BIN_DIR).parent_path().string(); }

struct Example {
  std::vector<std::string> exports;  // "$ export ..." lines before it in its block
  std::string command;
  std::vector<std::string> expected;
  int line = 0;  // of the README
};

// The examples of the indented blocks, in order.
std::vector<Example> examples(const std::string& readme) {
  std::vector<Example> found;
  std::vector<std::string> exports;
  Example* open = nullptr;
  std::istringstream in(readme);
  int number = 0;
  std::vector<std::string> blank_run;  // empty lines that may still be inside the block
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty()) {
      if (open) blank_run.push_back("");
      continue;
    }
    if (line.rfind("    ", 0) != 0) {
      open = nullptr;
      exports.clear();
      blank_run.clear();
      continue;
    }
    std::string text = line.substr(4);
    if (text.rfind("$ ", 0) == 0) {
      blank_run.clear();
      std::string command = text.substr(2);
      if (command.rfind("export ", 0) == 0) {
        exports.push_back(command);
        open = nullptr;
        continue;
      }
      found.push_back({exports, command, {}, number});
      open = &found.back();
      continue;
    }
    if (open) {
      open->expected.insert(open->expected.end(), blank_run.begin(), blank_run.end());
      blank_run.clear();
      open->expected.push_back(text);
    }
  }
  return found;
}

// The examples that this checkout can run: those that read the sample book
// or the test books, or show a failure; not the sessions typed at the prompt.
bool runnable(const Example& e) {
  bool reads_here = e.command.find("build/sample") != std::string::npos ||
                    e.command.find("tests/data/") != std::string::npos ||
                    e.command.find("-Dnowhere") != std::string::npos;
  bool typed = e.command.ends_with(" --");
  return reads_here && !typed;
}

bool is_elision(const std::string& line) {
  size_t text = line.find_first_not_of(" \t");
  return text != std::string::npos && line.substr(text) == "...";
}

// Whether the output lines match the expected ones, "..." matching any run.
bool matches(const std::vector<std::string>& out, size_t o, const std::vector<std::string>& want, size_t w) {
  if (w == want.size()) return o == out.size();
  if (is_elision(want[w])) {
    for (size_t skip = o; skip <= out.size(); ++skip)
      if (matches(out, skip, want, w + 1)) return true;
    return false;
  }
  return o < out.size() && out[o] == want[w] && matches(out, o + 1, want, w + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The README shows no trailing empty lines of an output.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TEST(Readme, ExamplesGiveTheOutputShown) {
  std::vector<Example> all = examples(read_file(source_dir() + "/README.md"));
  // Where the README's paths hold: build/ is the build, tests/ and samples/
  // the sources'.
  TempDir place;
  fs::create_directory_symlink(build_dir(), place.file("build"));
  fs::create_directory_symlink(source_dir() + "/tests", place.file("tests"));
  fs::create_directory_symlink(source_dir() + "/samples", place.file("samples"));
  std::map<std::string, std::string> env = {{"PATH", build_dir() + "/bin:/usr/bin:/bin"},
                                            {"LC_ALL", "C.UTF-8"},
                                            {"HOME", place.path()}};
  int ran = 0;
  for (const Example& e : all) {
    if (!runnable(e)) continue;
    std::string script;
    for (const std::string& line : e.exports) script += line + "\n";
    script += e.command + "\n";
    RunResult r = run({.program = "/bin/bash", .args = {"-c", script}, .env = env, .cwd = place.path()});
    std::vector<std::string> out = lines_of(r.out);
    std::vector<std::string> want = e.expected;
    while (!want.empty() && want.back().empty()) want.pop_back();
    EXPECT_TRUE(matches(out, 0, want, 0)) << "README line " << e.line << ": " << e.command << "\n" << r.out;
    ++ran;
  }
  // The sample book's examples, the test books' and the failure.
  EXPECT_GE(ran, 10);
}

}  // namespace
}  // namespace yomido::test
