#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace yomido {
namespace {

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "NAME." names NAME on DOS; "." and ".." are not such names.
std::string without_trailing_dots(const std::string& name) {
  size_t end = name.find_last_not_of('.');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entries of dir that the DOS lookup takes for name, best first.
std::vector<std::string> candidates(const std::string& dir, const std::string& name) {
  std::vector<std::string> same, stripped;
  std::string stem = name.back() == '.' ? without_trailing_dots(name) : std::string();
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  while (dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (same_ignoring_case(entry, name)) same.push_back(entry);
    else if (!stem.empty() && same_ignoring_case(entry, stem)) stripped.push_back(entry);
  }
  ::closedir(d);
  std::sort(same.begin(), same.end());
  std::sort(stripped.begin(), stripped.end());
  same.insert(same.end(), stripped.begin(), stripped.end());
  return same;
}

int refuse_directory(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<std::string> resolve_dos_path(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  if (exists(path)) return path;
  std::string done = path[0] == '/' ? "/" : "";
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string name = path.substr(at, slash - at);
    bool last = path.find_first_not_of('/', slash) == std::string::npos;
    at = slash + 1;
    if (name.empty()) continue;
    if (name == "." || name == "..") {
      done = join(done, name);
      continue;
    }
    std::string exact = join(done, name);
    if (last ? exists(exact) : is_directory(exact)) {
      done = exact;
      continue;
    }
    bool found = false;
    for (const std::string& entry : candidates(done, name)) {
      std::string next = join(done, entry);
      if (last || is_directory(next)) {
        done = next;
        found = true;
        break;
      }
    }
    if (!found) {
      errno = ENOENT;
      return std::nullopt;
    }
  }
  // A path that ends in "/" names a directory.
  if (path.back() == '/' && done.back() != '/') done += '/';
  return done;
}

int open_exact_fd(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  return refuse_directory(fd);
}

int open_dos_fd(const std::string& path) {
  std::optional<std::string> found = resolve_dos_path(path);
  if (!found) return -1;
  return open_exact_fd(*found);
}

ReadFile::ReadFile(int fd, bool one_call_per_read) : fd_(fd), one_call_(one_call_per_read) {}

ReadFile::~ReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReadFile::fill(int64_t at) {
  int64_t start = at - at % static_cast<int64_t>(BLOCK);
  ssize_t got;
  do {
    got = ::pread(fd_, block_, BLOCK, static_cast<off_t>(start));
  } while (got < 0 && errno == EINTR);
  block_start_ = start;
  block_len_ = got > 0 ? static_cast<size_t>(got) : 0;
  return at < block_start_ + static_cast<int64_t>(block_len_);
}

size_t ReadFile::read(unsigned char* dst, size_t n) {
  if (one_call_) {
    ssize_t got;
    do {
      got = ::read(fd_, dst, n);
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
  size_t done = 0;
  while (done < n) {
    int64_t end = block_start_ + static_cast<int64_t>(block_len_);
    if (pos_ < block_start_ || pos_ >= end) {
      if (!fill(pos_)) break;
      end = block_start_ + static_cast<int64_t>(block_len_);
    }
    size_t take = std::min(n - done, static_cast<size_t>(end - pos_));
    std::memcpy(dst + done, block_ + (pos_ - block_start_), take);
    done += take;
    pos_ += static_cast<int64_t>(take);
  }
  return done;
}

int64_t ReadFile::seek(int64_t offset, int origin) {
  int64_t base;
  if (origin == 0) {
    base = 0;
  } else if (origin == 1) {
    base = tell();
  } else if (origin == 2) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    base = st.st_size;
  } else {
    errno = EINVAL;
    return -1;
  }
  if (base < 0) return -1;
  int64_t target = base + offset;
  if (target < 0 || target > INT32_MAX) {
    errno = EINVAL;
    return -1;
  }
  if (one_call_) {
    off_t got = ::lseek(fd_, static_cast<off_t>(target), SEEK_SET);
    return got < 0 ? -1 : static_cast<int64_t>(got);
  }
  pos_ = target;
  return pos_;
}

int64_t ReadFile::tell() const {
  if (one_call_) return static_cast<int64_t>(::lseek(fd_, 0, SEEK_CUR));
  return pos_;
}

}  // namespace yomido
