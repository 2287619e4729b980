// Book files inside image files: the lookup that goes from the file system
// into an image, and reading a file as a window on the image.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/files.h"
#include "tests/support/iso_writer.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

std::string pattern(size_t n) {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// honmon spans three blocks of the reader's buffer and begins mid-block.
const std::string HONMON = pattern(2 * ReadFile::BLOCK + 1234);

std::string disc_image() {
  IsoImage image;
  image.put(30, 0, "catalogs");
  image.put(31, 0, HONMON);
  image.directory(22, 21, {iso_file("HONMON.;1", 31, static_cast<uint32_t>(HONMON.size()))});
  image.directory(21, 20, {iso_dir("DATA", 22)});
  uint32_t root = image.directory(
      20, 20, {iso_file("CATALOGS.;1", 30, 8), iso_file("EMPTY.;1", 0, 0), iso_dir("KOKUGO", 21)});
  image.volume(20, 20, root);
  // Bytes after the last file, which no read of a file may show.
  image.put(31 + static_cast<uint32_t>(HONMON.size() / 2048) + 1, 0, std::string(4096, 'X'));
  return image.bytes();
}

std::string read_all(ReadFile& f) {
  std::string got;
  unsigned char piece[1000];
  while (size_t n = f.read(piece, sizeof piece)) got.append(reinterpret_cast<char*>(piece), n);
  return got;
}

TEST(ImageFiles, PathsGoIntoImagesOnTheWay) {
  TempDir d;
  std::string image = disc_image();
  d.write("Discs/Kojien.ISO", image);
  d.write("Discs/notes.txt", std::string(40000, 'n'));
  struct Case {
    std::string path;
    std::string found;  // empty: nothing (ENOENT)
  } cases[] = {
      {"discs/kojien.iso/catalogs", "catalogs"},
      {"discs/kojien.iso/kokugo/data/honmon", HONMON},
      {"DISCS/KOJIEN.ISO/KOKUGO/DATA/HONMON.", HONMON},
      {"discs/kojien.iso/kokugo/data/honmon.;1", HONMON},
      {"discs//kojien.iso//kokugo/./data/honmon", HONMON},
      // The image itself, named last, is a file like any other.
      {"discs/kojien.iso", image},
      {"discs/kojien.iso/missing", ""},
      {"discs/kojien.iso/kokugo", ""},
      {"discs/notes.txt/catalogs", ""},
      {"discs/other.iso/catalogs", ""},
  };
  for (const Case& c : cases) {
    errno = 0;
    std::unique_ptr<ReadFile> f = open_dos_file(d.path() + "/" + c.path);
    if (c.found.empty()) {
      EXPECT_EQ(f, nullptr) << c.path;
      EXPECT_NE(errno, 0) << c.path;
      continue;
    }
    ASSERT_NE(f, nullptr) << c.path;
    EXPECT_EQ(read_all(*f), c.found) << c.path;
  }
  // An empty file (at sector 0, as image tools place them) is a file.
  std::unique_ptr<ReadFile> empty = open_dos_file(d.path() + "/discs/kojien.iso/empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(read_all(*empty), "");
  EXPECT_EQ(empty->seek(0, 2), 0);
  errno = 0;
  EXPECT_EQ(open_dos_file(d.path() + "/discs/kojien.iso/kokugo/data"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  errno = 0;
  EXPECT_EQ(open_dos_file(d.path() + "/discs/kojien.iso/kokugo/data/missing"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // A name on the file system never goes into an image.
  EXPECT_FALSE(resolve_dos_path(d.path() + "/discs/kojien.iso/catalogs"));
  EXPECT_EQ(open_exact_fd(d.path() + "/Discs/Kojien.ISO/catalogs"), -1);
}

// Both reading modes on a window: positions from its first byte, its end
// the file's end, nothing outside it read.
class WindowModes : public testing::TestWithParam<bool> {};

TEST_P(WindowModes, PositionsAndEndAreTheWindows) {
  TempDir d;
  std::string bytes = pattern(5 * ReadFile::BLOCK);
  std::string path = d.write("image", bytes);
  const int64_t offset = 3000, length = 2 * ReadFile::BLOCK + 10;
  ReadFile f(open_exact_fd(path), FileWindow{offset, length}, GetParam());
  auto at = [&](int64_t p) { return static_cast<unsigned char>(bytes[static_cast<size_t>(offset + p)]); };
  unsigned char two[2];
  ASSERT_EQ(f.read(two, 2), 2u);
  EXPECT_EQ(two[0], at(0));
  EXPECT_EQ(two[1], at(1));
  EXPECT_EQ(f.tell(), 2);
  // Across a block of the buffer, counted from the window's start.
  ASSERT_EQ(f.seek(ReadFile::BLOCK - 1, 0), static_cast<int64_t>(ReadFile::BLOCK - 1));
  ASSERT_EQ(f.read(two, 2), 2u);
  EXPECT_EQ(two[0], at(ReadFile::BLOCK - 1));
  EXPECT_EQ(two[1], at(ReadFile::BLOCK));
  EXPECT_EQ(f.seek(-3, 1), static_cast<int64_t>(ReadFile::BLOCK - 2));
  // The end is the window's.
  EXPECT_EQ(f.size(), length);
  EXPECT_EQ(f.seek(0, 2), length);
  EXPECT_EQ(f.read(two, 1), 0u);
  EXPECT_EQ(f.seek(-1, 2), length - 1);
  EXPECT_EQ(f.read(two, 2), 1u);
  EXPECT_EQ(two[0], at(length - 1));
  EXPECT_EQ(f.tell(), length);
  // Past the end is a position, with nothing to read there.
  EXPECT_EQ(f.seek(length + 5000, 0), length + 5000);
  EXPECT_EQ(f.read(two, 2), 0u);
  EXPECT_EQ(f.seek(0, 0), 0);
  std::string all;
  unsigned char piece[3001];
  while (size_t n = f.read(piece, sizeof piece)) all.append(reinterpret_cast<char*>(piece), n);
  EXPECT_EQ(all, bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

INSTANTIATE_TEST_SUITE_P(BufferedAndOneCallPerRead, WindowModes, testing::Values(false, true));

}  // namespace
}  // namespace yomido::test
