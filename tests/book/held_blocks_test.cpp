// The blocks a file keeps: reading around among more blocks than are held
// gives the file's bytes wherever the reading goes (mapped or read), and a
// block that the file gave short is asked for again, so that bytes that
// came later (a read that failed once, then worked) are seen. The files of
// one budget share its limit; a mapped file holds no blocks for its map.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <unistd.h>

#include "platform/files.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

// A budget with no room for maps: its files are read block by block.
constexpr size_t NO_MAPS = 0;

TEST(HeldBlocks, ReadingAroundManyBlocksGivesTheFilesBytes) {
  TempDir d;
  constexpr size_t blocks = 3 * ReadFile::HELD_BLOCKS;
  std::string bytes;
  for (size_t i = 0; i < blocks * ReadFile::BLOCK; ++i) bytes += static_cast<char>((i * 131 + i / 8191) & 0xFF);
  std::string path = d.write("f", bytes);
  for (size_t map_limit : {BlockBudget::MAP_WHOLE, NO_MAPS}) {
    BlockBudget budget(map_limit);
    ReadFile f(open_exact_fd(path), false, &budget);
    EXPECT_EQ(budget.mapped() > 0, map_limit != NO_MAPS);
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
    EXPECT_EQ(budget.held(), map_limit == NO_MAPS ? BlockBudget::LIMIT : 0u);
  }
}

// Blocks in steady use are still found among the held ones after many
// others have come and gone: once the file is emptied, they alone still
// give their bytes.
TEST(HeldBlocks, BlocksInSteadyUseStayHeld) {
  TempDir d;
  constexpr size_t blocks = 5 * ReadFile::HELD_BLOCKS;
  std::string bytes;
  for (size_t i = 0; i < blocks * ReadFile::BLOCK; ++i) bytes += static_cast<char>((i * 7 + i / 2048) & 0xFF);
  std::string path = d.write("f", bytes);
  BlockBudget budget(NO_MAPS);
  ReadFile f(open_exact_fd(path), false, &budget);
  const size_t steady[] = {0, 1, 2, 77, 300};
  unsigned char c;
  auto read_at = [&](size_t at) {
    f.seek(static_cast<int64_t>(at), 0);
    return f.read(&c, 1) == 1;
  };
  for (size_t b = 0; b < blocks; ++b) {
    for (size_t block : steady) ASSERT_TRUE(read_at(block * ReadFile::BLOCK + 3));
    ASSERT_TRUE(read_at(((b * 37) % blocks) * ReadFile::BLOCK));
  }
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  for (size_t block : steady) {
    size_t at = block * ReadFile::BLOCK + 100;
    ASSERT_TRUE(read_at(at)) << block;
    EXPECT_EQ(c, static_cast<unsigned char>(bytes[at])) << block;
  }
  // One that came once, early on, has gone.
  EXPECT_FALSE(read_at(37 * ReadFile::BLOCK + 1));
}

// Reads a byte of each of the first `blocks` blocks.
void touch_blocks(ReadFile& f, size_t blocks) {
  unsigned char c;
  for (size_t b = 0; b < blocks; ++b) {
    f.seek(static_cast<int64_t>(b * ReadFile::BLOCK), 0);
    ASSERT_EQ(f.read(&c, 1), 1u) << b;
  }
}

// The files of one budget hold at most its limit together, each a few more
// whatever the others hold, and give their blocks back when closed; the
// files of another budget (another reader's) are not held back by it.
TEST(HeldBlocks, FilesOfOneBudgetShareItsLimit) {
  TempDir d;
  constexpr size_t blocks = BlockBudget::LIMIT + 100;
  std::string path = d.write("f", std::string(blocks * ReadFile::BLOCK, 'x'));
  BlockBudget shared(NO_MAPS), other(NO_MAPS);
  auto first = std::make_unique<ReadFile>(open_exact_fd(path), false, &shared);
  touch_blocks(*first, blocks);
  EXPECT_EQ(shared.held(), BlockBudget::LIMIT);
  ReadFile second(open_exact_fd(path), false, &shared);
  touch_blocks(second, blocks);
  EXPECT_EQ(shared.held(), BlockBudget::LIMIT + ReadFile::OWN_BLOCKS);
  ReadFile elsewhere(open_exact_fd(path), false, &other);
  touch_blocks(elsewhere, blocks);
  EXPECT_EQ(other.held(), BlockBudget::LIMIT);
  first.reset();
  EXPECT_EQ(shared.held(), ReadFile::OWN_BLOCKS);
  // A file without a budget of the reader's has one of its own.
  ReadFile alone(open_exact_fd(path));
  touch_blocks(alone, blocks);
  EXPECT_EQ(shared.held(), ReadFile::OWN_BLOCKS);
  EXPECT_EQ(other.held(), BlockBudget::LIMIT);
  // A mapped file holds none for the bytes of its map.
  BlockBudget mapping;
  ReadFile mapped(open_exact_fd(path), false, &mapping);
  touch_blocks(mapped, blocks);
  EXPECT_GT(mapping.mapped(), 0u);
  EXPECT_EQ(mapping.held(), 0u);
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
