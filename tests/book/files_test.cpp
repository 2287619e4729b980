// The platform's file services: the DOS-style name lookup and the reading
// of a file through its buffer.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "platform/files.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

TEST(ResolveDosPath, FindsNamesWhateverTheirCase) {
  TempDir d;
  d.write("KOKUGO/DATA/HONMON", "h");
  d.write("Catalogs", "c");
  d.write("CATALOG", "eb");
  d.write("both/Start", "upper");
  d.write("both/start", "lower");
  d.write("both/START", "all");
  d.write("file", "f");
  d.write("Mixed.Dir/x", "x");
  d.write("INDEX/KANA.IDX", "k");
  d.write("v/NAME;1", "with version");
  d.write("v/name", "without");
  struct Case {
    std::string asked;
    std::string found;  // empty: nothing found
  } cases[] = {
      {"kokugo/data/honmon", "KOKUGO/DATA/HONMON"},
      {"KoKuGo/dAtA/HoNmOn", "KOKUGO/DATA/HONMON"},
      {"catalogs", "Catalogs"},
      // The "." that DF_ADD_DOT appends names the file without it.
      {"catalog.", "CATALOG"},
      {"kokugo/data/honmon.", "KOKUGO/DATA/HONMON"},
      {"mixed.dir/x", "Mixed.Dir/x"},
      {"kokugo//data/./honmon", "KOKUGO/DATA/./HONMON"},
      {"kokugo/data/../data/honmon", "KOKUGO/DATA/../DATA/HONMON"},
      // An exact match wins; otherwise the lowest name in byte order.
      {"both/start", "both/start"},
      {"both/START", "both/START"},
      {"both/sTART", "both/START"},
      {"missing", ""},
      {"kokugo/missing/honmon", ""},
      // A file is no directory, whatever its name.
      {"file/x", ""},
      {"catalogs.x", ""},
      // Names as discs store them and tblmake writes them: a version suffix
      // that finds nothing is dropped, then the trailing "." too.
      {"index/kana.idx;1", "INDEX/KANA.IDX"},
      {"catalogs.;1", "Catalogs"},
      {"kokugo/data/honmon.;1", "KOKUGO/DATA/HONMON"},
      {"v/name;1", "v/NAME;1"},
      {"v/name;2", "v/name"},
      {"index/kana.idx;x", ""},
      {"index/kana.idx;", ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = resolve_dos_path(d.path() + "/" + c.asked);
    if (c.found.empty()) {
      EXPECT_FALSE(got) << c.asked << " found " << got.value_or("");
    } else {
      ASSERT_TRUE(got) << c.asked;
      EXPECT_EQ(*got, d.path() + "/" + c.found) << c.asked;
    }
  }
}

TEST(ResolveDosPath, DirectoriesOfTheDrivePathToo) {
  TempDir d;
  d.write("home/Ann/Books/catalogs", "c");
  // The drive path arrives lower-cased, as cdopen builds it.
  std::string lowered = d.path() + "/home/ann/books/catalogs";
  ASSERT_TRUE(resolve_dos_path(lowered));
  EXPECT_EQ(*resolve_dos_path(lowered), d.path() + "/home/Ann/Books/catalogs");
}

TEST(ResolveDosPath, RelativePathsFromTheWorkingDirectory) {
  TempDir d;
  d.write("Books/CATALOGS", "c");
  std::string here = std::filesystem::current_path();
  std::filesystem::current_path(d.path());
  std::optional<std::string> got = resolve_dos_path("books/catalogs");
  std::filesystem::current_path(here);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "Books/CATALOGS");
}

TEST(OpenFiles, DirectoriesAreRefusedAsDosRefusedThem) {
  TempDir d;
  d.write("catalog/catalog1", "t");
  errno = 0;
  EXPECT_EQ(open_exact_fd(d.path() + "/catalog"), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(open_dos_file(d.path() + "/CATALOG"), nullptr);
  EXPECT_EQ(open_exact_fd(d.path() + "/nothing"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_NE(open_dos_file(d.path() + "/CATALOG/CATALOG1"), nullptr);
}

TEST(OpenFiles, ExactNamesAreNotLookedUp) {
  TempDir d;
  d.write("Book.Dat", "b");
  EXPECT_EQ(open_exact_fd(d.path() + "/book.dat"), -1);
  int fd = open_exact_fd(d.path() + "/Book.Dat");
  ASSERT_GE(fd, 0);
  ReadFile f(fd);
}

// Both reading modes, against the bytes of the file.
class ReadFileModes : public testing::TestWithParam<bool> {};

TEST_P(ReadFileModes, ReadsSeeksAndTellsAsTheFileHoldsThem) {
  TempDir d;
  std::string bytes;
  for (size_t i = 0; i < 3 * ReadFile::BLOCK + 5; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  std::string path = d.write("f", bytes);
  ReadFile f(open_exact_fd(path), GetParam());
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };

  unsigned char two[2];
  // Across a block boundary.
  ASSERT_EQ(f.seek(ReadFile::BLOCK - 1, 0), static_cast<int64_t>(ReadFile::BLOCK - 1));
  ASSERT_EQ(f.read(two, 2), 2u);
  EXPECT_EQ(two[0], at(ReadFile::BLOCK - 1));
  EXPECT_EQ(two[1], at(ReadFile::BLOCK));
  EXPECT_EQ(f.tell(), static_cast<int64_t>(ReadFile::BLOCK + 1));
  // Backwards, relative.
  EXPECT_EQ(f.seek(-3, 1), static_cast<int64_t>(ReadFile::BLOCK - 2));
  ASSERT_EQ(f.read(two, 1), 1u);
  EXPECT_EQ(two[0], at(ReadFile::BLOCK - 2));
  // A long read spanning blocks.
  std::string all(bytes.size(), '\0');
  f.seek(0, 0);
  EXPECT_EQ(f.read(reinterpret_cast<unsigned char*>(all.data()), all.size()), bytes.size());
  EXPECT_EQ(all, bytes);
  // The end: one byte left gives one; past the end gives none.
  EXPECT_EQ(f.size(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(f.seek(-1, 2), static_cast<int64_t>(bytes.size() - 1));
  EXPECT_EQ(f.read(two, 2), 1u);
  EXPECT_EQ(two[0], at(bytes.size() - 1));
  EXPECT_EQ(f.read(two, 1), 0u);
  EXPECT_EQ(f.tell(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(f.seek(100000, 0), 100000);
  EXPECT_EQ(f.read(two, 1), 0u);
  // Refused moves leave the position alone.
  EXPECT_EQ(f.seek(-1, 0), -1);
  EXPECT_EQ(f.seek(-100001, 1), -1);
  EXPECT_EQ(f.seek(int64_t{1} << 31, 0), -1);
  EXPECT_EQ(f.seek(0, 3), -1);
  EXPECT_EQ(f.tell(), 100000);
}

INSTANTIATE_TEST_SUITE_P(BufferedAndOneCallPerRead, ReadFileModes, testing::Values(false, true));

}  // namespace
}  // namespace yomido::test
