// The watch of a map: a page that the file no longer holds reads as zeros
// and marks that map cut, and no other; watches taken and given back by
// many threads at once each see their own cuts; no more maps are watched
// than the table holds, and a slot given back serves again.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/map_guard.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

// A file of `pages` pages, each filled with its number plus one, mapped
// whole and watched.
class WatchedFile {
 public:
  WatchedFile(const std::string& path, size_t pages) : path_(path), pages_(pages) {
    std::string bytes;
    for (size_t p = 0; p < pages; ++p) bytes += std::string(page_size(), static_cast<char>(p + 1));
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    map_ = static_cast<const unsigned char*>(::mmap(nullptr, bytes.size(), PROT_READ, MAP_SHARED, fd_, 0));
    EXPECT_NE(map_, MAP_FAILED);
    EXPECT_TRUE(guard_.watch(map_, bytes.size()));
  }
  ~WatchedFile() {
    guard_.stop();
    ::munmap(const_cast<unsigned char*>(map_), pages_ * page_size());
    ::close(fd_);
  }
  void cut_to(size_t pages) { ASSERT_EQ(::ftruncate(fd_, static_cast<off_t>(pages * page_size())), 0); }
  // The byte in the middle of a page, touched as any read touches it.
  unsigned char byte_of(size_t page) const { return map_[page * page_size() + page_size() / 2]; }
  MapGuard& guard() { return guard_; }

 private:
  std::string path_;
  size_t pages_;
  int fd_ = -1;
  const unsigned char* map_ = nullptr;
  MapGuard guard_;
};

TEST(MapGuard, APageTheFileNoLongerHoldsReadsAsZerosAndMarksItsMapAlone) {
  TempDir d;
  WatchedFile file(d.file("f"), 4), other(d.file("g"), 4);
  EXPECT_EQ(file.byte_of(3), 4);
  EXPECT_FALSE(file.guard().cut());
  file.cut_to(1);
  EXPECT_EQ(file.byte_of(0), 1);
  EXPECT_FALSE(file.guard().cut());
  EXPECT_EQ(file.byte_of(2), 0);
  EXPECT_TRUE(file.guard().cut());
  EXPECT_EQ(file.byte_of(3), 0);
  EXPECT_EQ(file.byte_of(0), 1);
  EXPECT_EQ(other.byte_of(2), 3);
  EXPECT_FALSE(other.guard().cut());
}

// Threads watch maps, cut their files and touch them, and give the watches
// back, over and over, so that slots are taken and given back all the time
// while faults come: each thread sees zeros and its own mark, and a map
// that no one cut is never marked.
TEST(MapGuard, ThreadsWatchingAtOnceSeeTheirOwnCuts) {
  TempDir d;
  constexpr int threads = 6;
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&d, t] {
      WatchedFile whole(d.file("whole" + std::to_string(t)), 2);
      for (int round = 0; round < 200; ++round) {
        WatchedFile file(d.file("f" + std::to_string(t)), 3);
        ASSERT_FALSE(file.guard().cut());
        file.cut_to(round % 3);
        ASSERT_EQ(file.byte_of(2), 0);
        ASSERT_TRUE(file.guard().cut());
        ASSERT_EQ(whole.byte_of(1), 2);
      }
      ASSERT_FALSE(whole.guard().cut());
    });
  }
  for (std::thread& t : running) t.join();
}

TEST(MapGuard, NoMoreMapsAreWatchedThanTheTableHolds) {
  // Ranges of a reservation that nothing touches.
  size_t length = MapGuard::MAPS * page_size();
  void* reserved = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  auto* base = static_cast<unsigned char*>(reserved);
  auto guards = std::make_unique<MapGuard[]>(MapGuard::MAPS + 1);
  for (size_t i = 0; i < MapGuard::MAPS; ++i) ASSERT_TRUE(guards[i].watch(base + i * page_size(), page_size())) << i;
  EXPECT_FALSE(guards[MapGuard::MAPS].watch(base, page_size()));
  guards[17].stop();
  EXPECT_TRUE(guards[MapGuard::MAPS].watch(base + 17 * page_size(), page_size()));
  guards.reset();
  ::munmap(reserved, length);
}

}  // namespace
}  // namespace yomido::test
