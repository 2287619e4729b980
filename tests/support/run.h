// Running a built program for an end-to-end test.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace yomido::test {

struct RunResult {
  std::string out;  // standard output, bytes
  std::string err;  // standard error, bytes
  int status = -1;  // exit status; 128 + n when killed by signal n
};

struct Run {
  std::string program;                      // path of the program
  std::vector<std::string> args;            // after the program name
  std::map<std::string, std::string> env;   // the whole environment
  std::string input;                        // standard input
  std::string argv0;                        // program name shown; default: program
  std::string cwd;                          // working directory; default: unchanged
};

RunResult run(const Run& request);

// Paths of the built programs.
std::string program_path(const std::string& name);
inline std::string yomido_path() { return program_path("yomido"); }
inline std::string lite_path() { return program_path("yomido-lite"); }

// A UTF-8 text as the Shift-JIS (CP932) bytes the programs write.
std::string sj(const std::string& utf8);

// A fresh empty directory, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }
  // Writes a file (creating its directories) and returns its path.
  std::string write(const std::string& relative, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);

}  // namespace yomido::test
