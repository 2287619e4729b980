// Files read through a map: the bytes are the file's, also in a window that
// starts off a page boundary; a file cut below its map (before a read, or
// while another thread reads) gives short reads as the file now is, never a
// bus error, and bytes taken straight from the map are the file's or, in
// the page in use when it was cut, zeros; a bus error outside the maps
// still ends the program; the file is mapped whole however large, also when
// read front to back; the maps of a budget with a limit stay within it,
// small files are not mapped, nor a file whose map cannot be watched.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

std::string pattern(size_t n) {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += static_cast<char>((i * 131 + i / 4093) & 0xFF);
  return bytes;
}

// The byte at `at`, or -1 when the file gives none there.
int byte_at(ReadFile& f, size_t at) {
  unsigned char c;
  if (f.seek(static_cast<int64_t>(at), 0) < 0 || f.read(&c, 1) != 1) return -1;
  return c;
}

TEST(MappedFiles, AWindowOffAPageBoundaryGivesItsBytesAndNoMore) {
  TempDir d;
  std::string bytes = pattern(200000);
  BlockBudget budget;
  struct Case {
    int64_t offset, length, readable;
  } cases[] = {
      {5001, 100000, 100000},   // inside the file
      {12345, 300000, 187655},  // running past the file's end: the file's part
      {0, -1, 200000},          // the whole file
  };
  for (const Case& c : cases) {
    ReadFile f(open_exact_fd(d.write("f", bytes)), FileWindow{c.offset, c.length}, false, &budget);
    EXPECT_GT(budget.mapped(), 0u) << c.offset;
    for (int64_t at : {int64_t{0}, int64_t{1}, c.readable / 2, c.readable - 1})
      EXPECT_EQ(byte_at(f, static_cast<size_t>(at)), static_cast<unsigned char>(bytes[c.offset + at])) << c.offset;
    EXPECT_EQ(byte_at(f, static_cast<size_t>(c.readable)), -1) << c.offset;
  }
  EXPECT_EQ(budget.mapped(), 0u);
}

TEST(MappedFiles, AFileCutBelowItsMapGivesWhatItNowHolds) {
  TempDir d;
  constexpr size_t blocks = 64;
  std::string bytes = pattern(blocks * ReadFile::BLOCK);
  std::string path = d.write("f", bytes);
  BlockBudget budget;
  ReadFile f(open_exact_fd(path), false, &budget);
  ASSERT_GT(budget.mapped(), 0u);
  ASSERT_EQ(byte_at(f, 10), static_cast<unsigned char>(bytes[10]));
  const size_t kept = 3 * ReadFile::BLOCK + 100;
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kept)), 0);
  // Past the cut: nothing, as a read there gives; the map is let go.
  EXPECT_EQ(byte_at(f, 10 * ReadFile::BLOCK + 7), -1);
  EXPECT_EQ(budget.mapped(), 0u);
  // Below it, the bytes that are left, also of a block not held before.
  EXPECT_EQ(byte_at(f, 3 * ReadFile::BLOCK + 50), static_cast<unsigned char>(bytes[3 * ReadFile::BLOCK + 50]));
  EXPECT_EQ(byte_at(f, kept), -1);
  EXPECT_EQ(byte_at(f, 10), static_cast<unsigned char>(bytes[10]));
}

// Another thread that cuts a file and writes its bytes back again and
// again, until it goes.
class Cutter {
 public:
  Cutter(const std::string& path, const std::string& bytes)
      : thread_([this, path, &bytes] {
          int fd = ::open(path.c_str(), O_WRONLY);
          while (!done_) {
            ASSERT_EQ(::ftruncate(fd, 0), 0);
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
          }
          ::close(fd);
        }) {}
  ~Cutter() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// Another thread cuts the file and writes it back again and again while
// this one reads all over it: every read gives the file's byte or nothing.
TEST(MappedFiles, CutsWhileReadingGiveTheFilesBytesOrNothing) {
  TempDir d;
  constexpr size_t blocks = 2048;
  std::string bytes = pattern(blocks * ReadFile::BLOCK);
  std::string path = d.write("f", bytes);
  ReadFile f(open_exact_fd(path));
  Cutter cutter(path, bytes);
  size_t given = 0;
  for (size_t i = 0; i < 20000; ++i) {
    size_t at = (i * 7919 * ReadFile::BLOCK + i * 31) % bytes.size();
    int c = byte_at(f, at);
    if (c >= 0) {
      ++given;
      ASSERT_EQ(c, static_cast<unsigned char>(bytes[at])) << at;
    }
  }
  EXPECT_GT(given, 0u);
}

// The page in use when the file is cut gives zeros to what takes its bytes
// straight from the map; the next page taken into use sees the cut, and
// the file is read from then on.
TEST(MappedFiles, TakenBytesOfThePageInUseAtACutAreZeros) {
  TempDir d;
  std::string bytes = pattern(64 * ReadFile::BLOCK);
  std::string path = d.write("f", bytes);
  BlockBudget budget;
  ReadFile f(open_exact_fd(path), false, &budget);
  const size_t at = 20 * ReadFile::BLOCK + 5;
  ASSERT_EQ(byte_at(f, at), static_cast<unsigned char>(bytes[at]));
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  ASSERT_EQ(f.seek(at + 1, 0), static_cast<int64_t>(at + 1));
  const unsigned char* taken = f.take(1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 0);
  EXPECT_GT(budget.mapped(), 0u);
  EXPECT_EQ(byte_at(f, 5), -1);
  EXPECT_EQ(budget.mapped(), 0u);
  EXPECT_EQ(byte_at(f, at), -1);
}

// Another thread cuts the file and writes it back again and again while
// this one opens it and takes bytes straight from it, over and over: every
// byte taken is the file's or zero, and every byte read the file's or
// nothing.
TEST(MappedFiles, CutsWhileTakingGiveTheFilesBytesOrZeros) {
  TempDir d;
  constexpr size_t blocks = 256;
  std::string bytes = pattern(blocks * ReadFile::BLOCK);
  std::string path = d.write("f", bytes);
  Cutter cutter(path, bytes);
  size_t taken = 0;
  for (size_t round = 0; round < 200; ++round) {
    ReadFile f(open_exact_fd(path));
    for (size_t i = 0; i < 100; ++i) {
      size_t at = ((round * 100 + i) * 7919 * ReadFile::BLOCK + i * 31) % bytes.size();
      int c = byte_at(f, at);
      if (c >= 0) {
        ASSERT_EQ(c, static_cast<unsigned char>(bytes[at])) << at;
      }
      // The bytes after it, as a decoder takes them.
      int64_t position;
      const unsigned char* p;
      for (int k = 0; k < 64 && (p = f.take(1, &position)); ++k, ++taken)
        ASSERT_TRUE(*p == 0 || *p == static_cast<unsigned char>(bytes[static_cast<size_t>(position)])) << position;
    }
  }
  EXPECT_GT(taken, 0u);
}

// With every watch of the process taken, a file is read, not mapped.
TEST(MappedFiles, AFileWhoseMapCannotBeWatchedIsRead) {
  TempDir d;
  std::string bytes = pattern(64 * ReadFile::BLOCK);
  std::string path = d.write("f", bytes);
  size_t length = MapGuard::MAPS * page_size();
  void* reserved = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  auto guards = std::make_unique<MapGuard[]>(MapGuard::MAPS);
  size_t taken = 0;
  while (taken < MapGuard::MAPS && guards[taken].watch(static_cast<unsigned char*>(reserved) + taken * page_size(), 1))
    ++taken;
  BlockBudget budget;
  {
    ReadFile f(open_exact_fd(path), false, &budget);
    EXPECT_EQ(budget.mapped(), 0u);
    EXPECT_EQ(byte_at(f, 40 * ReadFile::BLOCK + 3), static_cast<unsigned char>(bytes[40 * ReadFile::BLOCK + 3]));
  }
  guards[0].stop();
  ReadFile f(open_exact_fd(path), false, &budget);
  EXPECT_GT(budget.mapped(), 0u);
  guards.reset();
  ::munmap(reserved, length);
}

// Reads a mapped file (which installs the handler), then touches a page of
// another map of it, not watched, that the file no longer holds; returns
// only if the fault was swallowed.
void touch_a_cut_page(const TempDir& d) {
  std::string path = d.write("f", pattern(64 * ReadFile::BLOCK));
  ReadFile f(open_exact_fd(path));
  byte_at(f, 0);
  int fd = ::open(path.c_str(), O_RDONLY);
  auto* page = static_cast<volatile unsigned char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
  ::truncate(path.c_str(), 0);
  (void)page[4096];
}

// The handler passes on a bus error outside the watched maps: the program
// still ends by it, or through the handler that was there before (a
// sanitizer's).
TEST(MappedFilesDeathTest, ABusErrorOutsideTheWatchedMapsStillEndsTheProgram) {
  TempDir d;
#if defined(__SANITIZE_ADDRESS__)
  auto ended = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
#else
  auto ended = testing::KilledBySignal(SIGBUS);
#endif
  EXPECT_EXIT(
      {
        touch_a_cut_page(d);
        std::_Exit(0);
      },
      ended, "");
}

// A book's file is mapped whole, however large; read front to back (which
// lets the pages behind go) and then all over, it gives its bytes, and cut
// while mapped, what it now holds.
TEST(MappedFiles, ALargeFileIsMappedWholeAndReadFrontToBackAndCut) {
  TempDir d;
  std::string bytes = pattern(size_t{12} << 20);
  std::string path = d.write("f", bytes);
  BlockBudget budget;
  ReadFile f(open_exact_fd(path), false, &budget);
  EXPECT_GE(budget.mapped(), bytes.size());
  std::string read(bytes.size(), '\0');
  ASSERT_EQ(f.read(reinterpret_cast<unsigned char*>(read.data()), read.size()), bytes.size());
  EXPECT_TRUE(read == bytes);
  for (size_t at = 7; at < bytes.size(); at += 1234567)
    EXPECT_EQ(byte_at(f, at), static_cast<unsigned char>(bytes[at])) << at;
  const size_t kept = (size_t{9} << 20) + 5;
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kept)), 0);
  EXPECT_EQ(byte_at(f, kept + 3 * ReadFile::BLOCK), -1);
  EXPECT_EQ(budget.mapped(), 0u);
  EXPECT_EQ(byte_at(f, kept - 1), static_cast<unsigned char>(bytes[kept - 1]));
}

TEST(MappedFiles, TheMapsOfOneBudgetStayWithinItsLimit) {
  TempDir d;
  constexpr size_t limit = size_t{1} << 20;
  std::string half = std::string(limit / 2 + 1, 'x');
  BlockBudget budget(limit);
  ReadFile first(open_exact_fd(d.write("a", half)), false, &budget);
  size_t one = budget.mapped();
  EXPECT_GE(one, half.size());
  ReadFile second(open_exact_fd(d.write("b", half)), false, &budget);
  EXPECT_EQ(budget.mapped(), one);  // no room: read block by block
  EXPECT_EQ(byte_at(second, half.size() - 1), 'x');
  BlockBudget other(limit);
  ReadFile large(open_exact_fd(d.write("c", std::string(limit + 1, 'y'))), false, &other);
  EXPECT_EQ(other.mapped(), 0u);
  EXPECT_EQ(byte_at(large, limit), 'y');
  ReadFile small(open_exact_fd(d.write("d", std::string(BlockBudget::MAP_LEAST - 1, 'z'))), false, &other);
  EXPECT_EQ(other.mapped(), 0u);
  EXPECT_EQ(byte_at(small, 0), 'z');
}

}  // namespace
}  // namespace yomido::test
