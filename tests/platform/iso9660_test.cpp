// Directory records and the root directory as read from raw sectors.
#include <gtest/gtest.h>

#include <array>

#include "tests/support/iso_writer.h"
#include "platform/iso9660.h"

namespace yomido::iso9660 {
namespace {

using test::IsoRecord;

// Builds a sector in memory, lays a record or bare field bytes in it, and checks what the parser
// makes of them. test::iso_record turns an IsoRecord into bytes, sector_with sets these into a
// zeroed sector, and record_at or after_self_and_parent reads them back; the root directory test
// writes its two fields straight into the sector. The last field of IsoRecord forces the length
// byte, and -1 has it worked out, so a record can claim a length that its bytes do not bear out.
std::array<uint8_t, sector_size> sector_with(size_t offset, const std::string& bytes) {
  std::array<uint8_t, sector_size> s{};
  // Nothing checks the room here: offset plus the size of bytes must not pass sector_size.
  std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<long>(offset));
  return s;
}

TEST(DirectoryRecord, ReadsTheFieldsOfAWellFormedRecord) {
  IsoRecord r{"HONMON.DAT;1", 0x01020304, 0x0A0B0C0D, 0x03, "", -1};
  auto s = sector_with(100, test::iso_record(r));
  auto rec = record_at(s, 100);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->length, 46u);  // 33 + 12, made even
  EXPECT_EQ(rec->extent, 0x01020304u);
  EXPECT_EQ(rec->data_length, 0x0A0B0C0Du);
  EXPECT_EQ(rec->flags, 0x03);
  EXPECT_TRUE(rec->is_directory());
  EXPECT_EQ(rec->name, "HONMON.DAT;1");
}

TEST(DirectoryRecord, SystemUseDataIsSteppedOverByTheLengthByte) {
  IsoRecord r{"A", 30, 1, 0, std::string("PX\x24\x01", 4) + std::string(32, 'x'), -1};
  auto s = sector_with(0, test::iso_record(r));
  auto rec = record_at(s, 0);
  ASSERT_TRUE(rec);
  // 33 fixed bytes and a one-byte name make 34; the system use data adds 4 + 32 = 36.
  EXPECT_EQ(rec->length, 34u + 36u);
  EXPECT_EQ(rec->name, "A");
}

TEST(DirectoryRecord, TheSectorsRecordsEndAtABadOrMissingRecord) {
  struct Case {
    const char* what;
    size_t offset;
    IsoRecord record;
    bool read;
  } cases[] = {
      {"zero length byte", 0, {"A", 1, 1, 0, "", 0}, false},
      {"length below the smallest record", 0, {"A", 1, 1, 0, "", 33}, false},
      {"length shorter than the name", 0, {"ABCDEFGH", 1, 1, 0, "", 34}, false},
      {"length exactly the name", 0, {"ABCDEFGH", 1, 1, 0, "", 41}, true},
      {"record at offset 2014 ends at the sector's end", 2014, {"A", 1, 1, 0, "", -1}, true},
      {"record at 2014 that would run past the end", 2014, {"AB", 1, 1, 0, "", -1}, false},
      {"offset 2015 leaves no room", 2015, {"A", 1, 1, 0, "", 33}, false},
      {"length running past the sector", 1900, {"A", 1, 1, 0, "", 200}, false},
      {"name length 255 within a 255-byte record", 1000, {std::string(222, 'N'), 1, 1, 0, "", 255}, true},
  };
  // The limits in numbers: 2014 + 34 is 2048 and just fits, "AB" needs 36 bytes and would end at
  // 2050, and a name of 8 needs at least 33 + 8 = 41.
  for (const auto& c : cases) {
    std::string bytes = test::iso_record(c.record);
    // Cut to the room left, since sector_with would otherwise write past the array.
    auto s = sector_with(c.offset, bytes.substr(0, sector_size - c.offset));
    EXPECT_EQ(record_at(s, c.offset).has_value(), c.read) << c.what;
  }
  std::array<uint8_t, sector_size> s{};
  // 2040 leaves 8 bytes, 2048 is the sector's end and 5000 lies beyond it: an offset without room
  // gives no record.
  for (size_t offset : {2040ul, 2048ul, 5000ul}) EXPECT_FALSE(record_at(s, offset)) << offset;
}

TEST(DirectoryRecord, NameLengthPastTheSectorIsNotRead) {
  // A name length byte of 255 in a record of length 34 at offset 2014.
  std::string bytes = test::iso_record({"A", 1, 1, 0, "", -1});
  // Byte 32 counts the name, which starts at 2014 + 33 = 2047, so 255 bytes would run far past the
  // sector.
  bytes[32] = static_cast<char>(255);
  auto s = sector_with(2014, bytes);
  EXPECT_FALSE(record_at(s, 2014));
}

TEST(DirectoryRecord, DataLengthFallsBackToTheBigEndianCopy) {
  std::string bytes = test::iso_record({"A", 1, 0, 0, "", -1});
  // Bytes 10-13 hold the little-endian length, left at 0 here; bytes 14-17 now hold 0x1000, which
  // is 4096.
  bytes.replace(14, 4, std::string("\x00\x00\x10\x00", 4));
  auto s = sector_with(0, bytes);
  EXPECT_EQ(record_at(s, 0)->data_length, 4096u);
  EXPECT_EQ(directory_sectors(0), 1u);
  EXPECT_EQ(directory_sectors(1), 1u);
  EXPECT_EQ(directory_sectors(2048), 1u);
  EXPECT_EQ(directory_sectors(2049), 2u);
  // Rounded up, 2^32 - 1 bytes take 2^32 / 2048 sectors; adding 2047 in 32 bits would wrap to a
  // tiny count.
  EXPECT_EQ(directory_sectors(0xFFFFFFFF), 2097152u);
}

TEST(DirectoryRecord, SelfAndParentAreSteppedOverByTheirLengths) {
  std::string self = test::iso_record({std::string(1, '\0'), 20, 2048, 2, std::string(40, 's'), -1});
  std::string parent = test::iso_record({std::string(1, '\1'), 20, 2048, 2, std::string(20, 'p'), -1});
  auto s = sector_with(0, self + parent);
  EXPECT_EQ(after_self_and_parent(s), self.size() + parent.size());
  auto plain = sector_with(0, std::string(2, '\0'));
  // With no readable first record the answer is the sector's end, where record_at finds nothing.
  EXPECT_EQ(after_self_and_parent(plain), sector_size);
}

TEST(RootDirectory, ExtentFromEitherCopy) {
  struct Case {
    std::string le, be;  // bytes 158-161 and 162-165
    uint32_t extent;
  } cases[] = {
      {std::string("\x14\x00\x00\x00", 4), std::string("\x00\x00\x00\x99", 4), 20},
      {std::string("\x00\x00\x00\x00", 4), std::string("\x00\x00\x01\x23", 4), 291},
      {std::string("\x00\x00\x00\x00", 4), std::string("\x00\x00\x80\x90", 4), 32912},
      {std::string("\x00\x00\x00\x00", 4), std::string("\x7F\x00\x00\x00", 4), 0},  // byte 162 unused
      {std::string("\x00\x00\x00\x00", 4), std::string("\x00\xFF\xFF\xFF", 4), 0xFFFFFF},
      {std::string("\x00\x00\x00\x80", 4), std::string(4, '\0'), 0x80000000u},
  };
  // A little-endian value other than 0 wins, as 20 does over 0x99. At 0, bytes 163-165 are read as
  // a big-endian number: 00 01 23 gives 291.
  for (const auto& c : cases) {
    std::array<uint8_t, sector_size> s{};
    std::copy(c.le.begin(), c.le.end(), s.begin() + 158);
    std::copy(c.be.begin(), c.be.end(), s.begin() + 162);
    EXPECT_EQ(root_extent(s), c.extent);
  }
}

}  // namespace
}  // namespace yomido::iso9660
