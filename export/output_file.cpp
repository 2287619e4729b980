/*
 * Writes to a hidden temporary file made by mkstemp and, on commit(), renames it to the wanted
 * path or copies its bytes there. A caller writes through stream() and then calls commit();
 * without a commit that succeeds, the destructor deletes the temporary file.
 */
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

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  size_t slash = path_.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  // For "out/a.zip" this is "out/.a.zip.partial-XXXXXX": the same folder, since rename() cannot
  // cross file systems.
  std::string pattern = folder + "." + name + ".partial-XXXXXX";
  // Fills in the six X's in place, so `pattern` holds the real name afterwards.
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw system_error(path_);
  temporary_ = pattern;
  stream_ = fdopen(fd, "wb");
  // The destructor does not run when a constructor throws, so the file is removed here.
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
  // Read before fclose, which ends the stream and may itself be the first to report a failed
  // write. stream_ is cleared before the throw so that the destructor does not close it again.
  bool failed = std::ferror(stream_) != 0;
  failed |= std::fclose(stream_) != 0;
  stream_ = nullptr;
  if (failed) throw system_error(path_);
}

void OutputFile::commit() {
  close_stream();
  struct stat target;
  if (stat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    // A device or a pipe (/dev/null, /dev/stdout) is written to, never
    // replaced by the finished file.
    copy_to_path();
    unlink(temporary_.c_str());
    committed_ = true;
    return;
  }
  // mkstemp gives the owner alone access; the export is an ordinary file.
  mode_t mask = umask(0);
  // The mask can be read only by setting it, so the old one goes straight back. With 022 the mode
  // becomes 0644.
  umask(mask);
  chmod(temporary_.c_str(), 0666 & ~mask);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw system_error(path_);
  committed_ = true;
}

void OutputFile::copy_to_path() const {
  FILE* from = std::fopen(temporary_.c_str(), "rb");
  if (!from) throw system_error(temporary_);
  FILE* to = std::fopen(path_.c_str(), "wb");
  if (!to) {
    std::fclose(from);
    throw system_error(path_);
  }
  char buffer[1 << 16];
  bool ok = true;
  for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;) ok = std::fwrite(buffer, 1, n, to) == n;
  // fread returns 0 at the end and on an error alike; this tells them apart.
  ok &= !std::ferror(from);
  std::fclose(from);
  ok &= std::fclose(to) == 0;
  if (!ok) throw system_error(path_);
}

}  // namespace yomido::exporter
