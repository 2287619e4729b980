// The folder where a fuzz target writes the files of each input. Every
// input rewrites them: in memory (/dev/shm) where the system has it, as a
// disc's file system writes back each file cut and written again; else
// under /tmp.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace yomido::fuzz {

// A new folder "yomido-fuzz-NAME-XXXXXX", its path with a "/" at the end;
// the program ends when none can be made.
inline std::string scratch_folder(const std::string& name) {
  for (const char* base : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(base) + "/yomido-fuzz-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data())) return pattern + "/";
  }
  std::abort();
}

}  // namespace yomido::fuzz
