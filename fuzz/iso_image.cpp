// Disc images from the fuzzer: the input is a path (up to the first line
// feed) and the image from sector 16 on (the sixteen sectors before it are
// zeros, and sector 16 always begins as a primary volume descriptor). The
// path is looked up in the image in memory and through the file services on
// a file that holds the image; both must agree, a file found must lie inside
// the image, and reading it through the reader's buffer, in both modes, must
// give exactly the image's bytes of that window.
//
// Seeds come from real images: the path, a line feed, then the image less
// its first 32768 bytes, for example
//   { echo kokugo/data/honmon; genisoimage -quiet tests/data/freepwing/disc |
//     tail -c +32769 | head -c 120000; } > seeds/fp
// and run with -max_len=131072.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/iso_image.h"

namespace {

constexpr size_t SECTOR = 2048;
constexpr size_t LEAD = 16 * SECTOR;

int image_fd = -1;

void check(bool ok) {
  if (!ok) std::abort();
}

void write_image(const std::vector<uint8_t>& image) {
  check(::ftruncate(image_fd, 0) == 0);
  size_t done = 0;
  while (done < image.size()) {
    ssize_t got = ::pwrite(image_fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
    check(got > 0);
    done += static_cast<size_t>(got);
  }
}

void read_window(const std::string& path, const std::vector<uint8_t>& image, const yomido::ImageFile& file,
                 bool one_call) {
  std::unique_ptr<yomido::ReadFile> f = yomido::open_dos_file(path, one_call);
  check(f != nullptr);
  // Whole, in odd pieces, then past the end and from the end.
  std::vector<unsigned char> got;
  unsigned char piece[777];
  while (size_t n = f->read(piece, sizeof piece)) got.insert(got.end(), piece, piece + n);
  check(got.size() == static_cast<size_t>(file.length));
  check(got.empty() || std::memcmp(got.data(), image.data() + file.offset, got.size()) == 0);
  check(f->seek(0, 2) == file.length);
  check(f->read(piece, 1) == 0);
  if (file.length > 0) {
    check(f->seek(-1, 2) == file.length - 1);
    check(f->read(piece, 2) == 1 && piece[0] == image[static_cast<size_t>(file.offset + file.length - 1)]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  image_fd = ::memfd_create("yomido-fuzz-image", MFD_CLOEXEC);
  check(image_fd >= 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* line_end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  if (!line_end) return 0;
  std::string path(reinterpret_cast<const char*>(data), static_cast<size_t>(line_end - data));
  if (path.size() > 200) return 0;
  std::vector<uint8_t> image(LEAD, 0);
  image.insert(image.end(), line_end + 1, data + size);
  image.resize(std::max(image.size(), LEAD + 6), 0);
  std::memcpy(image.data() + LEAD, "\x01" "CD001", 6);

  // In memory: the reader gets a sector only when it lies wholly inside.
  yomido::ReadSector read = [&image](uint32_t sector, uint8_t* out) {
    uint64_t at = uint64_t{sector} * SECTOR;
    check(at + SECTOR <= image.size());
    std::memcpy(out, image.data() + at, SECTOR);
    return true;
  };
  std::optional<yomido::ImageFile> found = yomido::find_in_image(read, image.size(), path);
  if (found) {
    check(found->offset >= 0 && found->length >= 0);
    check(static_cast<uint64_t>(found->offset) + static_cast<uint64_t>(found->length) <= image.size());
  }

  // Through the file services, on a file that holds the image.
  write_image(image);
  std::string through = "/proc/self/fd/" + std::to_string(image_fd) + "/" + path;
  if (path.find('\0') != std::string::npos) return 0;  // not a name the system can take
  std::optional<yomido::ImageFile> again = yomido::find_in_image(image_fd, path);
  check(again.has_value() == found.has_value());
  if (found) {
    check(again->offset == found->offset && again->length == found->length);
    read_window(through, image, *found, false);
    read_window(through, image, *found, true);
  } else {
    check(yomido::open_dos_file(through) == nullptr);
  }
  return 0;
}
