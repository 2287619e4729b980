// The blocks a file keeps: reading around among more blocks than are held
// gives the file's bytes wherever the reading goes, and a block that the
// file gave short is asked for again, so that bytes that came later (a read
// that failed once, then worked) are seen.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

TEST(HeldBlocks, ReadingAroundManyBlocksGivesTheFilesBytes) {
  TempDir d;
  constexpr size_t blocks = 3 * ReadFile::HELD_BLOCKS;
  std::string bytes;
  for (size_t i = 0; i < blocks * ReadFile::BLOCK; ++i) bytes += static_cast<char>((i * 131 + i / 8191) & 0xFF);
  ReadFile f(open_exact_fd(d.write("f", bytes)));
  // A few blocks again and again among ever new ones, the way a search
  // comes back to the same index pages while its other pages change.
  unsigned char two[2];
  for (size_t round = 0; round < 4; ++round) {
    for (size_t b = 0; b < blocks; ++b) {
      for (size_t block : {size_t{0}, size_t{5}, b, (b * 7) % blocks}) {
        size_t at = block * ReadFile::BLOCK + (round * 977 + b * 13) % (ReadFile::BLOCK - 1);
        ASSERT_EQ(f.seek(static_cast<int64_t>(at), 0), static_cast<int64_t>(at));
        ASSERT_EQ(f.read(two, 2), 2u);
        ASSERT_EQ(two[0], static_cast<unsigned char>(bytes[at])) << at;
        ASSERT_EQ(two[1], static_cast<unsigned char>(bytes[at + 1])) << at;
      }
    }
  }
}

TEST(HeldBlocks, AShortBlockIsAskedForAgain) {
  TempDir d;
  std::string path = d.write("f", std::string(100, 'a'));
  ReadFile f(open_exact_fd(path));
  unsigned char c;
  ASSERT_EQ(f.seek(50, 0), 50);
  ASSERT_EQ(f.read(&c, 1), 1u);
  EXPECT_EQ(c, 'a');
  ASSERT_EQ(f.seek(150, 0), 150);
  EXPECT_EQ(f.read(&c, 1), 0u);
  std::ofstream(path, std::ios::app | std::ios::binary) << std::string(100, 'b');
  ASSERT_EQ(f.seek(150, 0), 150);
  ASSERT_EQ(f.read(&c, 1), 1u);
  EXPECT_EQ(c, 'b');
}

}  // namespace
}  // namespace yomido::test
