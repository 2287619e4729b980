#include "platform/files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/iso_image.h"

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

int open_read_only(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A regular file holding an ISO 9660 image, which a path may go into as
// into a directory.
bool is_image(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int fd = open_read_only(path);
  if (fd < 0) return false;
  bool image = holds_iso_image(fd);
  ::close(fd);
  return image;
}

// "KANA.IDX;1" without its ";1": the name as a disc mounted without
// versions shows it. Empty when the name has no such suffix.
std::string without_version(const std::string& name) {
  size_t semicolon = name.rfind(';');
  if (semicolon == std::string::npos || semicolon == 0 || semicolon + 1 == name.size() ||
      name.find_first_not_of("0123456789", semicolon + 1) != std::string::npos)
    return {};
  return name.substr(0, semicolon);
}

struct Step {
  std::string path;
  bool image = false;
};

// The entry of directory `done` that a component names: for the last
// component anything, otherwise a directory or a disc image.
std::optional<Step> find_component(const std::string& done, const std::string& name, bool last) {
  std::string exact = join(done, name);
  if (last ? exists(exact) : is_directory(exact)) return Step{exact, false};
  if (!last && is_image(exact)) return Step{exact, true};
  for (const std::string& entry : candidates(done, name)) {
    std::string next = join(done, entry);
    if (last || is_directory(next)) return Step{next, false};
    if (is_image(next)) return Step{next, true};
  }
  return std::nullopt;
}

// The lookup: the name on disk, and, when the path goes into a disc image,
// the rest of the path inside it.
struct Resolved {
  std::string path;
  std::optional<std::string> inside;
};

std::optional<Resolved> resolve(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  if (exists(path)) return Resolved{path, std::nullopt};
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
    std::optional<Step> step = find_component(done, name, last);
    if (!step) {
      std::string plain = without_version(name);
      if (!plain.empty()) step = find_component(done, plain, last);
    }
    if (!step) {
      errno = ENOENT;
      return std::nullopt;
    }
    if (step->image) return Resolved{step->path, path.substr(std::min(at, path.size()))};
    done = step->path;
  }
  // A path that ends in "/" names a directory.
  if (path.back() == '/' && done.back() != '/') done += '/';
  return Resolved{done, std::nullopt};
}

}  // namespace

std::optional<std::string> resolve_dos_path(const std::string& path) {
  std::optional<Resolved> found = resolve(path);
  if (!found) return std::nullopt;
  if (found->inside) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  return found->path;
}

int drive_path_error(const std::string& path) {
  std::optional<Resolved> found = resolve(path);
  if (!found) return errno;
  if (found->inside) return 0;
  std::string place = found->path;
  while (place.size() > 1 && place.back() == '/') place.pop_back();
  struct stat st;
  if (::stat(place.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return ::access(place.c_str(), R_OK | X_OK) == 0 ? 0 : errno;
  return S_ISREG(st.st_mode) && is_image(place) ? 0 : ENOTDIR;
}

int open_exact_fd(const std::string& name) {
  int fd = open_read_only(name);
  if (fd < 0) return -1;
  return refuse_directory(fd);
}

std::unique_ptr<ReadFile> open_dos_file(const std::string& path, bool one_call_per_read, BlockBudget* budget) {
  std::optional<Resolved> found = resolve(path);
  if (!found) return nullptr;
  int fd = open_exact_fd(found->path);
  if (fd < 0) return nullptr;
  if (!found->inside) return std::make_unique<ReadFile>(fd, one_call_per_read, budget);
  std::optional<ImageFile> file = find_in_image(fd, *found->inside);
  if (!file) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return nullptr;
  }
  return std::make_unique<ReadFile>(fd, FileWindow{file->offset, file->length}, one_call_per_read, budget);
}

ReadFile::ReadFile(int fd, bool one_call_per_read, BlockBudget* budget)
    : ReadFile(fd, FileWindow{}, one_call_per_read, budget) {}

ReadFile::ReadFile(int fd, FileWindow window, bool one_call_per_read, BlockBudget* budget)
    : fd_(fd), one_call_(one_call_per_read), window_(window), budget_(budget ? budget : &own_budget_) {
  if (window_.offset < 0) window_.offset = 0;
  if (one_call_ && window_.offset != 0) ::lseek(fd_, static_cast<off_t>(window_.offset), SEEK_SET);
  if (!one_call_) map_file();
}

ReadFile::~ReadFile() {
  budget_->give_back(held_.size());
  unmap();
  if (fd_ >= 0) ::close(fd_);
}

size_t ReadFile::home_of(int64_t start) {
  // Fibonacci hashing of the block number: neighbouring blocks spread.
  auto number = static_cast<uint64_t>(start / static_cast<int64_t>(BLOCK));
  return static_cast<size_t>((number * 0x9E3779B97F4A7C15ull) >> (64 - PLACE_BITS));
}

size_t ReadFile::find_place(int64_t start) const {
  for (size_t i = home_of(start);; i = (i + 1) & (PLACES - 1)) {
    if (places_[i].start == start) return i;
    if (places_[i].start < 0) return PLACES;
  }
}

void ReadFile::place(int64_t start, uint16_t slot) {
  size_t i = home_of(start);
  while (places_[i].start >= 0) i = (i + 1) & (PLACES - 1);
  places_[i] = {start, slot};
}

// Removes a block's place, moving back the places after it that would no
// longer be found past the gap (deletion without markers).
void ReadFile::unplace(int64_t start) {
  size_t gap = find_place(start);
  if (gap == PLACES) return;
  places_[gap].start = -1;
  for (size_t i = (gap + 1) & (PLACES - 1); places_[i].start >= 0; i = (i + 1) & (PLACES - 1)) {
    size_t home = home_of(places_[i].start);
    // The entry stays when its home lies cyclically in (gap, i].
    bool stays = gap < i ? (gap < home && home <= i) : (gap < home || home <= i);
    if (stays) continue;
    places_[gap] = places_[i];
    places_[i].start = -1;
    gap = i;
  }
}

ReadFile::Block& ReadFile::slot_for(int64_t start) {
  size_t found = find_place(start);
  if (found != PLACES) return *held_[places_[found].slot];
  size_t slot;
  bool grow = held_.size() < OWN_BLOCKS || (held_.size() < HELD_BLOCKS && budget_->has_room());
  if (grow) {
    slot = held_.size();
    held_.emplace_back(std::make_unique_for_overwrite<Block>());
    budget_->take();
  } else {
    for (;;) {
      slot = hand_;
      hand_ = (hand_ + 1) % held_.size();
      if (!held_[slot]->used) break;
      held_[slot]->used = false;
    }
    unplace(held_[slot]->start);
  }
  // The caller fills the slot with the block that starts there.
  held_[slot]->start = start;
  held_[slot]->len = 0;
  place(start, static_cast<uint16_t>(slot));
  return *held_[slot];
}

void ReadFile::map_file() {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
  int64_t length = static_cast<int64_t>(st.st_size) - window_.offset;
  if (window_.length >= 0) length = std::min(length, window_.length);
  if (length <= 0) return;
  auto page = static_cast<int64_t>(page_);
  int64_t from = window_.offset - window_.offset % page;
  size_t bytes = static_cast<size_t>(window_.offset - from + length);
  if (!budget_->may_map(bytes)) return;
  void* base = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(from));
  if (base == MAP_FAILED) return;
  // A map that cannot be watched is not used: a cut would end the program.
  if (!guard_.watch(base, bytes)) {
    ::munmap(base, bytes);
    return;
  }
  budget_->map(bytes);
  map_base_ = base;
  map_length_ = bytes;
  map_ = static_cast<const unsigned char*>(base) + (window_.offset - from);
  mapped_ = length;
}

void ReadFile::unmap() {
  if (block_in_map_) {
    block_ = nullptr;
    block_len_ = 0;
    block_in_map_ = false;
  }
  if (map_base_) {
    guard_.stop();
    ::munmap(map_base_, map_length_);
    budget_->unmap(map_length_);
  }
  map_base_ = nullptr;
  map_ = nullptr;
  mapped_ = 0;
}

// Searches take pages from all over the book, and their pages stay mapped
// (the page cache holds them either way, as after a read). Runs of pages
// front to back would keep every page of the book they passed: their pages
// are let go (they stay in the page cache) each time a run has gone on for
// DROP_AFTER bytes.
void ReadFile::drop_behind(uint64_t start) {
  Run& run = run_for(start);
  auto bit = static_cast<uint16_t>(1u << (&run - runs_));
  if (run.last != NONE) runs_in_[run.last / RUN_GAP % STRETCHES] &= static_cast<uint16_t>(~bit);
  runs_in_[start / RUN_GAP % STRETCHES] |= bit;
  bool goes_on = start - run.last <= RUN_GAP;
  if (!goes_on) run.from = start;
  run.used = goes_on;
  run.last = start;
  if (start - run.from < DROP_AFTER) return;
  let_go(static_cast<int64_t>(run.from), static_cast<int64_t>(start));
  run.from = start;
}

// A run that a page goes on has its last page at most RUN_GAP before: in
// the page's stretch or the one before it.
ReadFile::Run& ReadFile::run_for(uint64_t start) {
  uint64_t stretch = start / RUN_GAP;
  unsigned near = runs_in_[stretch % STRETCHES] | runs_in_[(stretch - 1) % STRETCHES];
  for (; near; near &= near - 1) {
    Run& r = runs_[std::countr_zero(near)];
    if (start - r.last <= RUN_GAP) return r;
  }
  for (;;) {
    Run& r = runs_[run_hand_];
    run_hand_ = (run_hand_ + 1) % RUNS;
    if (!r.used) return r;
    r.used = false;
  }
}

void ReadFile::let_go(int64_t from, int64_t to) {
  auto* base = static_cast<const unsigned char*>(map_base_);
  auto page = static_cast<int64_t>(page_);
  from += map_ - base;
  to += map_ - base;
  from += (page - from % page) % page;
  to -= to % page;
  if (to > from) ::madvise(const_cast<unsigned char*>(base) + from, static_cast<size_t>(to - from), MADV_DONTNEED);
}

ssize_t ReadFile::read_at(unsigned char* dst, int64_t start, size_t want) {
  ssize_t got;
  do {
    got = ::pread(fd_, dst, want, static_cast<off_t>(window_.offset + start));
  } while (got < 0 && errno == EINTR);
  return got;
}

size_t ReadFile::readable(int64_t at, size_t n) const {
  if (window_.length < 0) return n;
  if (at >= window_.length) return 0;
  return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), window_.length - at));
}

bool ReadFile::fill(int64_t at) {
  if (map_ && at < mapped_ && use_map(at)) return true;
  return use_held(at);
}

bool ReadFile::use_map(int64_t at) {
  if (guard_.touch_cut(map_ + at)) {
    // The file was cut below its map: from now on it is read as it is.
    unmap();
    return false;
  }
  auto in_page = static_cast<int64_t>(reinterpret_cast<uintptr_t>(map_ + at) & (page_ - 1));
  int64_t from = std::max<int64_t>(0, at - in_page);
  int64_t to = std::min<int64_t>(mapped_, at - in_page + static_cast<int64_t>(page_));
  block_ = map_ + from;
  block_start_ = from;
  block_len_ = static_cast<size_t>(to - from);
  block_in_map_ = true;
  drop_behind(static_cast<uint64_t>(from));
  return true;
}

bool ReadFile::use_held(int64_t at) {
  int64_t start = at - at % static_cast<int64_t>(BLOCK);
  Block& b = slot_for(start);
  b.used = true;
  block_ = b.bytes;
  block_start_ = start;
  block_in_map_ = false;
  // A block held whole, or far enough, is used as it is; one that the file
  // gave short is asked for again, as a read there would have been.
  if (b.start == start && at < start + static_cast<int64_t>(b.len)) {
    block_len_ = b.len;
    return true;
  }
  size_t want = readable(start, BLOCK);
  ssize_t got = 0;
  if (want > 0) got = read_at(b.bytes, start, want);
  b.start = start;
  b.len = got > 0 ? static_cast<size_t>(got) : 0;
  block_len_ = b.len;
  return at < block_start_ + static_cast<int64_t>(block_len_);
}

size_t ReadFile::read(unsigned char* dst, size_t n) {
  if (one_call_) {
    n = readable(pos_, n);
    if (n == 0) return 0;
    ssize_t got;
    do {
      got = ::read(fd_, dst, n);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return 0;
    pos_ += got;
    return static_cast<size_t>(got);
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
    if (block_in_map_ && guard_.cut()) {
      // Cut while copied: the copy may hold zeros, and is made again from
      // what the file now holds.
      unmap();
      continue;
    }
    done += take;
    pos_ += static_cast<int64_t>(take);
  }
  return done;
}

size_t ReadFile::read_once(unsigned char* dst, size_t n) {
  if (one_call_) return read(dst, n);
  size_t done = 0;
  while (done < n) {
    size_t want = readable(pos_, n - done);
    if (want == 0) break;
    // Read, not copied from the map: the pages of a map that a copy
    // touched would stay among the process's resident pages, and a
    // download of a long sound touches many.
    ssize_t got = read_at(dst + done, pos_, want);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
    pos_ += got;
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
    base = size();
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
    off_t got = ::lseek(fd_, static_cast<off_t>(window_.offset + target), SEEK_SET);
    if (got < 0) return -1;
    pos_ = static_cast<int64_t>(got) - window_.offset;
    return pos_;
  }
  pos_ = target;
  return pos_;
}

int64_t ReadFile::size() const {
  if (window_.length >= 0) return window_.length;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t ReadFile::tell() const {
  if (one_call_) {
    off_t got = ::lseek(fd_, 0, SEEK_CUR);
    return got < 0 ? -1 : static_cast<int64_t>(got) - window_.offset;
  }
  return pos_;
}

}  // namespace yomido
