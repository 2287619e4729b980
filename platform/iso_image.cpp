#include "platform/iso_image.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/iso9660.h"

namespace yomido {
namespace {

namespace iso = iso9660;

constexpr uint8_t FLAG_ASSOCIATED = 0x04;

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view without_trailing_dots(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

// The stored identifier without its version: everything before the ";".
std::string_view stored_stem(std::string_view stored) {
  size_t semicolon = stored.find(';');
  if (semicolon != std::string_view::npos) stored = stored.substr(0, semicolon);
  return without_trailing_dots(stored);
}

// The asked name without a ";<digits>" suffix and trailing dots.
std::string_view asked_stem(std::string_view asked) {
  size_t semicolon = asked.rfind(';');
  if (semicolon != std::string_view::npos && semicolon + 1 < asked.size() &&
      asked.find_first_not_of("0123456789", semicolon + 1) == std::string_view::npos)
    asked = asked.substr(0, semicolon);
  return without_trailing_dots(asked);
}

// A directory of the image: its sectors.
struct Directory {
  uint64_t first = 0;
  uint64_t count = 0;  // at least 1
  bool overlaps(const Directory& other) const {
    return first < other.first + other.count && other.first < first + count;
  }
};

class Lookup {
 public:
  Lookup(const ReadSector& read, uint64_t image_size)
      : read_(read), image_size_(image_size), budget_(image_size / iso::sector_size) {}

  std::optional<ImageFile> find(std::string_view path) {
    if (!read_sector(iso::volume_descriptor_sector) || !is_primary_volume_descriptor(sector_.data()))
      return not_found();
    iso::Sector pvd(sector_.data(), iso::sector_size);
    uint32_t root = iso::root_extent(pvd);
    if (root == 0) return not_found();
    std::vector<Directory> chain;
    std::optional<Directory> dir = directory(root, iso::root_data_length(pvd), chain);
    if (!dir) return not_found();
    chain.push_back(*dir);

    // The components, with the last one that is not empty or "." marked.
    std::vector<std::string_view> names;
    for (size_t at = 0; at <= path.size();) {
      size_t slash = path.find('/', at);
      if (slash == std::string_view::npos) slash = path.size();
      std::string_view name = path.substr(at, slash - at);
      at = slash + 1;
      if (name.empty() || name == ".") continue;
      names.push_back(name);
    }
    // A path that ends in "/" (or names the root) names a directory.
    bool ends_in_directory = names.empty() || path.back() == '/' || names.back() == "..";
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == "..") {
        if (chain.size() > 1) chain.pop_back();
        continue;
      }
      bool last = i + 1 == names.size() && !ends_in_directory;
      std::optional<iso::DirectoryRecord> record = search(chain.back(), names[i], !last);
      if (!record) return std::nullopt;
      if (last) {
        uint64_t start = uint64_t{record->extent} * iso::sector_size;
        if (start > image_size_ || record->data_length > image_size_ - start) return not_found();
        return ImageFile{static_cast<int64_t>(start), static_cast<int64_t>(record->data_length)};
      }
      std::optional<Directory> next = directory(record->extent, record->data_length, chain);
      if (!next) return not_found();
      chain.push_back(*next);
    }
    errno = EISDIR;
    return std::nullopt;
  }

 private:
  std::optional<ImageFile> not_found() {
    errno = ENOENT;
    return std::nullopt;
  }

  // A directory's sectors, when they all lie inside the image and inside
  // none of the directories on the way to it (which would be a loop).
  std::optional<Directory> directory(uint32_t extent, uint32_t data_length, const std::vector<Directory>& chain) {
    Directory d{extent, iso::directory_sectors(data_length)};
    if (d.first + d.count > image_size_ / iso::sector_size) return std::nullopt;
    for (const Directory& above : chain)
      if (d.overlaps(above)) return std::nullopt;
    return d;
  }

  bool read_sector(uint64_t n) {
    if ((n + 1) * iso::sector_size > image_size_) return false;
    // Every lookup reads at most as many sectors as the image has, however
    // its path goes up and down.
    if (budget_ == 0) return false;
    --budget_;
    return read_(static_cast<uint32_t>(n), sector_.data());
  }

  // The record of `dir` that the name asks for: a directory when
  // `want_directory`, otherwise a file (a directory of that name then gives
  // EISDIR). An exact match (case aside) wins over one that differs in its
  // version or trailing dot; otherwise the first in the directory's order.
  std::optional<iso::DirectoryRecord> search(const Directory& dir, std::string_view name, bool want_directory) {
    std::optional<iso::DirectoryRecord> found;
    bool found_directory = false;
    for (uint64_t i = 0; i < dir.count; ++i) {
      if (!read_sector(dir.first + i)) {
        errno = ENOENT;
        return std::nullopt;
      }
      iso::Sector sector(sector_.data(), iso::sector_size);
      size_t offset = i == 0 ? iso::after_self_and_parent(sector) : 0;
      while (std::optional<iso::DirectoryRecord> record = iso::record_at(sector, offset)) {
        offset += record->length;
        // The records of the directory itself and of its parent, and the
        // associated files that precede the files they belong to.
        if (record->name.size() == 1 && (record->name[0] == '\0' || record->name[0] == '\1')) continue;
        if (record->flags & FLAG_ASSOCIATED) continue;
        bool exact = same_ignoring_case(name, record->name);
        if (!exact && (found || !image_name_matches(name, record->name))) continue;
        if (record->is_directory() != want_directory) {
          found_directory = found_directory || record->is_directory();
          continue;
        }
        if (exact) return record;
        found = record;  // the name views sector_, which later reads replace
        found->name = {};
      }
    }
    if (!found) errno = found_directory ? EISDIR : ENOENT;
    return found;
  }

  const ReadSector& read_;
  uint64_t image_size_;
  uint64_t budget_;
  std::array<uint8_t, iso::sector_size> sector_{};
};

}  // namespace

bool is_primary_volume_descriptor(const uint8_t* sector) {
  return sector[0] == 1 && std::memcmp(sector + 1, "CD001", 5) == 0;
}

bool holds_iso_image(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  uint8_t head[6];
  ssize_t got;
  do {
    got = ::pread(fd, head, sizeof head, iso::volume_descriptor_sector * static_cast<off_t>(iso::sector_size));
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof head) && head[0] == 1 && std::memcmp(head + 1, "CD001", 5) == 0;
}

bool image_name_matches(std::string_view asked, std::string_view stored) {
  std::string_view a = asked_stem(asked);
  std::string_view s = stored_stem(stored);
  return !a.empty() && same_ignoring_case(a, s);
}

std::optional<ImageFile> find_in_image(const ReadSector& read, uint64_t image_size, std::string_view path) {
  return Lookup(read, image_size).find(path);
}

std::optional<ImageFile> find_in_image(int fd, std::string_view path) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = ENOENT;
    return std::nullopt;
  }
  ReadSector read = [fd](uint32_t sector, uint8_t* out) {
    size_t done = 0;
    off_t at = static_cast<off_t>(sector) * static_cast<off_t>(iso9660::sector_size);
    while (done < iso9660::sector_size) {
      ssize_t got = ::pread(fd, out + done, iso9660::sector_size - done, at + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  };
  return find_in_image(read, static_cast<uint64_t>(st.st_size), path);
}

}  // namespace yomido
