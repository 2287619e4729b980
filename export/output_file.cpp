#include "export/output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace yomido::exporter {
namespace {

std::runtime_error system_error(const std::string& path) {
  return std::runtime_error(path + ": " + std::strerror(errno));
}

// Copies the file at `from` into `to`, which is opened as it is.
void copy_into(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) throw system_error(from);
  FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    throw system_error(to);
  }
  char buffer[1 << 16];
  bool failed = false;
  for (size_t n; !failed && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) failed = std::fwrite(buffer, 1, n, out) != n;
  failed |= std::ferror(in) != 0;
  std::fclose(in);
  failed |= std::fclose(out) != 0;
  if (failed) throw system_error(to);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  size_t slash = path_.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string pattern = folder + "." + name + ".partial-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw system_error(path_);
  temporary_ = pattern;
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    ::close(fd);
    unlink(temporary_.c_str());
    throw system_error(path_);
  }
}

OutputFile::~OutputFile() {
  if (stream_) std::fclose(stream_);
  if (!committed_) unlink(temporary_.c_str());
}

void OutputFile::close_stream() {
  if (!stream_) return;
  bool failed = std::ferror(stream_) != 0;
  failed |= std::fclose(stream_) != 0;
  stream_ = nullptr;
  if (failed) throw system_error(path_);
}

void OutputFile::commit() {
  close_stream();
  // A device or a pipe (/dev/null, /dev/stdout) is written to, never
  // replaced by a file.
  struct stat target;
  if (stat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    copy_into(temporary_, path_);
    committed_ = true;
    unlink(temporary_.c_str());
    return;
  }
  // mkstemp gives the owner alone access; the export is an ordinary file.
  mode_t mask = umask(0);
  umask(mask);
  chmod(temporary_.c_str(), 0666 & ~mask);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw system_error(path_);
  committed_ = true;
}

}  // namespace yomido::exporter
