// The sector cache's most-recently-used order, the retries of a failing
// read, and the choice of the drive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>

#include "tests/support/run.h"
#include "tools/tblmake/sector_reader.h"

namespace yomido::tblmake {
namespace {

// A drive whose sector n holds the byte n & 0xFF throughout, failing the
// first `failures[n]` attempts at sector n.
struct FakeDrive : SectorSource {
  std::vector<int32_t> attempts;
  std::map<int32_t, int> failures;
  bool read(int32_t sector, uint8_t* buffer) override {
    attempts.push_back(sector);
    // A sector that was given no failures is entered here with 0 and is read at the first attempt.
    if (failures[sector] > 0) {
      --failures[sector];
      std::fill(buffer, buffer + 100, uint8_t{0xEE});  // a failed read may leave part of a block
      return false;
    }
    std::fill(buffer, buffer + sector_bytes, static_cast<uint8_t>(sector & 0xFF));
    return true;
  }
};

// The cache is given its message output and its wait as functions; here they only collect, so the
// retry tests take no time. The cache is declared last because its functions use the members above
// it.
struct CacheFixture : ::testing::Test {
  FakeDrive drive;
  std::string errors;
  std::vector<unsigned> waits;
  SectorCache cache{[this](std::string_view t) { errors += t; }, [this](unsigned s) { waits.push_back(s); }};

  // The tests that loop over cases call this again to empty the slots. It leaves attempts,
  // failures, errors and waits as they are, so those tests reset what they compare.
  void SetUp() override {
    cache.init_sector_cache();
    cache.set_drive(&drive, 3);
  }
  // Sectors from slot 0, the most recently used, to the last slot; -1 marks an empty one.
  std::vector<int32_t> order() const {
    std::vector<int32_t> sectors;
    for (int k = 0; k < cache_slots; ++k) sectors.push_back(cache.slot_sector(k));
    return sectors;
  }
  // Addresses, not contents: they show whether a block moved with its slot or was copied.
  std::vector<const uint8_t*> buffers() const {
    std::vector<const uint8_t*> b;
    for (int k = 0; k < cache_slots; ++k) b.push_back(cache.slot_buffer(k));
    return b;
  }
};

TEST_F(CacheFixture, StartsEmptyWithZeroBlocks) {
  EXPECT_EQ(order(), std::vector<int32_t>(8, -1));
  std::set<const uint8_t*> distinct;
  for (const uint8_t* b : buffers()) {
    distinct.insert(b);
    EXPECT_TRUE(std::all_of(b, b + sector_bytes, [](uint8_t c) { return c == 0; }));
  }
  EXPECT_EQ(distinct.size(), 8u);
}

TEST_F(CacheFixture, KeepsMostRecentlyUsedOrder) {
  // The third case step by step: three misses leave 3, 2, 1 in the slots; the request for 1 is a
  // hit in slot 2, which moves to the front while 3 and 2 go back by one, giving 1, 3, 2 and no
  // fourth read.
  struct Case {
    const char* what;
    std::vector<int32_t> requests;
    std::vector<int32_t> order;  // slots 0..7 afterwards
    std::vector<int32_t> reads;  // sectors read from the drive
  } cases[] = {
      {"first request fills slot 0", {5}, {5, -1, -1, -1, -1, -1, -1, -1}, {5}},
      {"a second sector goes in front", {5, 9}, {9, 5, -1, -1, -1, -1, -1, -1}, {5, 9}},
      {"a hit moves its slot to the front", {1, 2, 3, 1}, {1, 3, 2, -1, -1, -1, -1, -1}, {1, 2, 3}},
      {"a hit on slot 0 changes nothing", {1, 2, 2}, {2, 1, -1, -1, -1, -1, -1, -1}, {1, 2}},
      {"a ninth sector replaces the least recently used",
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       {9, 8, 7, 6, 5, 4, 3, 2},
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a hit on slot 7 when full", {1, 2, 3, 4, 5, 6, 7, 8, 1}, {1, 8, 7, 6, 5, 4, 3, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"the evicted sector is read again",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 1},
       {1, 9, 8, 7, 6, 5, 4, 3},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 1}},
      {"sector 0 is a sector", {0, 7, 0}, {0, 7, -1, -1, -1, -1, -1, -1}, {0, 7}},
  };
  for (const auto& c : cases) {
    SetUp();
    drive.attempts.clear();
    for (int32_t s : c.requests) {
      const uint8_t* block = cache.get_sector(s);
      ASSERT_NE(block, nullptr) << c.what;
      EXPECT_EQ(block[0], s & 0xFF) << c.what;
      EXPECT_EQ(block[sector_bytes - 1], s & 0xFF) << c.what;
    }
    EXPECT_EQ(order(), c.order) << c.what;
    EXPECT_EQ(drive.attempts, c.reads) << c.what;
  }
}

TEST_F(CacheFixture, BlocksMoveWithTheirSlots) {
  // Leaves sectors 8 down to 1 in slots 0 to 7, so sector 5 lies in slot 3.
  for (int32_t s = 1; s <= 8; ++s) cache.get_sector(s);
  auto before = buffers();
  // A hit hands back the block the sector was read into, without copying.
  EXPECT_EQ(cache.get_sector(5), before[3]);
  // Slot 3 came to the front and slots 0 to 2 went back by one; slot 4 and those behind it stay.
  EXPECT_EQ(buffers()[0], before[3]);
  EXPECT_EQ(buffers()[1], before[0]);
  EXPECT_EQ(buffers()[4], before[4]);
  // A ninth sector is read into the block of the least recently used slot.
  auto lru = buffers()[7];
  EXPECT_EQ(cache.slot_sector(7), 1);
  EXPECT_EQ(cache.get_sector(42), lru);
  EXPECT_EQ(buffers()[0], lru);
  auto now = buffers();
  // Still the same eight blocks: they change places among the slots, and none is lost or replaced.
  EXPECT_EQ(std::set<const uint8_t*>(now.begin(), now.end()), std::set<const uint8_t*>(before.begin(), before.end()));
}

TEST_F(CacheFixture, RetriesAFailingReadFiveTimes) {
  // Five attempts in all: with 4 failures the fifth attempt succeeds, with 5 none is left, and 9
  // shows that no sixth is made.
  struct Case {
    int failures;
    bool read;
  } cases[] = {{0, true}, {1, true}, {4, true}, {5, false}, {9, false}};
  for (const auto& c : cases) {
    SetUp();
    drive.attempts.clear();
    errors.clear();
    waits.clear();
    drive.failures = {{77, c.failures}};
    const uint8_t* block = cache.get_sector(77);
    int failed = std::min(c.failures, 5);
    EXPECT_EQ(block != nullptr, c.read) << c.failures;
    EXPECT_EQ(drive.attempts, std::vector<int32_t>(static_cast<size_t>(std::min(c.failures + 1, 5)), 77));
    std::string message = "\aRead error: SCSI-ID=3, sector=77\n";
    std::string expected;
    for (int i = 0; i < failed; ++i) expected += message;
    EXPECT_EQ(errors, expected) << c.failures;
    // The wait of 3 follows the fifth failure too, although no attempt comes after it.
    EXPECT_EQ(waits, std::vector<unsigned>(static_cast<size_t>(failed), 3u)) << c.failures;
    EXPECT_EQ(cache.slot_sector(0), c.read ? 77 : -1);
  }
}

TEST_F(CacheFixture, FailedReadLeavesTheSlotsAsTheyWere) {
  for (int32_t s : {1, 2, 3}) cache.get_sector(s);
  auto sectors = order();
  auto blocks = buffers();
  drive.failures = {{50, 5}};
  EXPECT_EQ(cache.get_sector(50), nullptr);
  EXPECT_EQ(order(), sectors);
  EXPECT_EQ(buffers(), blocks);
  // The same with a full cache, where the read went into slot 7's block.
  for (int32_t s : {4, 5, 6, 7, 8}) cache.get_sector(s);
  sectors = order();
  blocks = buffers();
  drive.failures = {{60, 5}};
  EXPECT_EQ(cache.get_sector(60), nullptr);
  EXPECT_EQ(order(), sectors);
  EXPECT_EQ(buffers(), blocks);
  // Slot 7 still holds its own sector, untouched by the failed read.
  drive.attempts.clear();
  const uint8_t* block = cache.get_sector(sectors[7]);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(drive.attempts.empty());
  // Slot 7 holds sector 1, so each byte must be 1; had a failed attempt left its bytes in this
  // block, the first 100 would be 0xEE.
  EXPECT_TRUE(std::all_of(block, block + sector_bytes, [&](uint8_t c) { return c == sectors[7]; }));
}

TEST_F(CacheFixture, MessageShowsDriveNumberAndSignedSector) {
  cache.set_drive(&drive, 0);
  drive.failures = {{2147483647, 5}};
  EXPECT_EQ(cache.get_sector(2147483647), nullptr);
  EXPECT_EQ(errors.substr(0, errors.find('\n') + 1), "\aRead error: SCSI-ID=0, sector=2147483647\n");
}

TEST_F(CacheFixture, NegativeSectorOrNoDriveReadsNothing) {
  // An empty slot's -1 is not a hit for sector -1.
  for (int32_t s : {-1, -2, INT32_MIN}) {
    EXPECT_EQ(cache.get_sector(s), nullptr) << s;
    EXPECT_EQ(cache.read_sector(s, const_cast<uint8_t*>(cache.slot_buffer(0))), nullptr) << s;
  }
  cache.get_sector(4);
  EXPECT_EQ(cache.get_sector(-1), nullptr);
  // Slots 1 to 7 are empty and hold -1 as their sector; taking that for a hit would have moved one
  // of them in front of sector 4.
  EXPECT_EQ(order(), (std::vector<int32_t>{4, -1, -1, -1, -1, -1, -1, -1}));
  cache.set_drive(nullptr, 0);
  EXPECT_EQ(cache.get_sector(9), nullptr);
  // The one attempt is the read of sector 4: neither the negative sectors nor the missing drive
  // reached the source or caused a message or a wait.
  EXPECT_EQ(drive.attempts, std::vector<int32_t>{4});
  EXPECT_EQ(errors, "");
  EXPECT_TRUE(waits.empty());
}

// The drive found, and what it reads.
struct DriveFixture : ::testing::Test {
  test::TempDir dir;
  std::string path(const std::string& name) { return dir.file(name); }
};

TEST_F(DriveFixture, LowestNumberedDriveThatOpensIsUsed) {
  dir.write("sr2", std::string(4096, 'b'));
  dir.write("sr5", std::string(4096, 'e'));
  std::filesystem::create_directory(path("sr1"));  // a directory is no drive
  std::vector<std::string> names;
  // Of these names sr0 does not exist and sr1 is a directory, so sr2 is the first that opens; the
  // id is its place in the list, not a count of the drives that opened.
  for (int i = 0; i < 8; ++i) names.push_back(path("sr" + std::to_string(i)));
  auto drive = find_cdrom_drive(nullptr, names);
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->id, 2);
  EXPECT_EQ(drive->name, path("sr2"));
  uint8_t block[sector_bytes];
  ASSERT_TRUE(drive->source->read(1, block));
  EXPECT_EQ(block[0], 'b');
}

TEST_F(DriveFixture, CddeviceAloneIsTried) {
  std::string image = dir.write("disc.iso", std::string(4096, 'i'));
  // This file would open, so the refusals below show that the list is not tried once CDDEVICE is
  // given.
  std::vector<std::string> names{dir.write("sr0", "x")};
  auto drive = find_cdrom_drive(image.c_str(), names);
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->id, 0);
  EXPECT_EQ(drive->name, image);
  for (std::string missing : {path("missing.iso"), dir.path(), std::string()})
    EXPECT_FALSE(find_cdrom_drive(missing.c_str(), names)) << missing;
  EXPECT_FALSE(find_cdrom_drive(nullptr, {path("none0"), path("none1")}));
  EXPECT_FALSE(find_cdrom_drive(nullptr, {}));
}

TEST_F(DriveFixture, ReadsWholeSectorsByOffset) {
  std::string bytes;
  for (int s = 0; s < 3; ++s) bytes += std::string(sector_bytes, static_cast<char>('a' + s));
  // The file is 3 * 2048 + 100 = 6244 bytes long; sector 3 would need 8192.
  bytes += std::string(100, 'z');  // a short last sector
  std::string image = dir.write("disc.iso", bytes);
  auto drive = find_cdrom_drive(image.c_str(), {});
  ASSERT_TRUE(drive);
  uint8_t block[sector_bytes];
  for (int s = 0; s < 3; ++s) {
    ASSERT_TRUE(drive->source->read(s, block)) << s;
    EXPECT_EQ(block[0], 'a' + s);
    EXPECT_EQ(block[sector_bytes - 1], 'a' + s);
  }
  EXPECT_FALSE(drive->source->read(3, block));  // short
  EXPECT_FALSE(drive->source->read(4, block));  // past the end
  // The offset 2147483647 * 2048 is about 4.4 * 10^12 and does not fit in 32 bits.
  EXPECT_FALSE(drive->source->read(INT32_MAX, block));
}

}  // namespace
}  // namespace yomido::tblmake
