// The walk of built images through the sector cache: the table's lines, the
// sort, the root's extent, and damaged directories.
#include <gtest/gtest.h>

#include "tests/support/iso_writer.h"
#include "tools/tblmake/directory_walk.h"

namespace yomido::test {
namespace {

using tblmake::SectorCache;

// What one run of the lister left behind. err joins the cache's messages and the walk's in the
// order they came; waits holds the pauses the cache asked for, which are recorded and not waited
// out.
struct Listing {
  std::string out, err;
  int status = -1;
  std::vector<int32_t> attempts;
  std::vector<unsigned> waits;
};

// Lists an image through a fresh cache, so no sector carries over from one call to the next. With
// no fail function, each attempt goes straight to the image. The image may be a temporary, since
// it is used only until the call returns.
Listing list(const IsoImage& image, std::function<bool(int32_t, int)> fail = {}) {
  MemorySource source(image);
  source.fail = std::move(fail);
  Listing l;
  SectorCache cache([&](std::string_view t) { l.err += t; }, [&](unsigned s) { l.waits.push_back(s); });
  cache.init_sector_cache();
  // The 0 is the SCSI ID that read_errors expects in the messages.
  cache.set_drive(&source, 0);
  l.status = tblmake::list_disc(cache, [&](std::string_view t) { l.out += t; }, [&](std::string_view t) { l.err += t; });
  l.attempts = source.attempts;
  return l;
}

// An image whose root directory at sector 20 holds `root`.
IsoImage image_with_root(const std::vector<IsoRecord>& root) {
  IsoImage image;
  // The directory comes first because the volume's root record needs its length.
  uint32_t length = image.directory(20, 20, root);
  image.volume(20, 20, length);
  return image;
}

// The expected table line: the start right-aligned in six columns, a comma, a tab and the path. A
// longer number widens the column and is not cut.
std::string line(long start, const std::string& path) {
  char number[32];
  std::snprintf(number, sizeof number, "%6ld,\t", start);
  return number + path + "\n";
}

// The messages expected for a sector that keeps failing: one line, with its bell character, for
// each of five attempts.
std::string read_errors(int32_t sector, int times = 5) {
  std::string one = "\aRead error: SCSI-ID=0, sector=" + std::to_string(sector) + "\n", all;
  for (int i = 0; i < times; ++i) all += one;
  return all;
}

// A record of exactly `length` bytes, padded with system-use bytes.
IsoRecord sized(std::string name, uint32_t extent, size_t length) {
  // The size before the system-use bytes, computed as the image writer does. The wanted length
  // must not be smaller, or the subtraction below wraps round.
  size_t base = 33 + name.size() + ((33 + name.size()) % 2);
  return {std::move(name), extent, 1, 0, std::string(length - base, 'u'), -1};
}

// The directory's own record and its parent's are always there, and must not be listed or walked.
TEST(Walk, RootWithOnlySelfAndParentPrintsNothing) {
  Listing l = list(image_with_root({}));
  EXPECT_EQ(l.out, "");
  EXPECT_EQ(l.err, "");
  EXPECT_EQ(l.status, 0);
}

// Extents are taken as signed 32-bit numbers and the subtraction wraps. 0xFFFFFFFF is -1 and gives
// -1428; 0x80000592 is 1426 above the lowest number, so taking away 1427 wraps round to
// 2147483647.
TEST(Walk, StartIsTheExtentLess1427InSixColumns) {
  struct Case {
    uint32_t extent;
    std::string line;
  } cases[] = {
      {1428, "     1,\tA;1\n"},
      {0, " -1427,\tA;1\n"},
      {1427, "     0,\tA;1\n"},
      {1427 + 999999, "999999,\tA;1\n"},
      {1427 + 1000000, "1000000,\tA;1\n"},
      {0xFFFFFFFFu, " -1428,\tA;1\n"},
      {0x80000592u, "2147483647,\tA;1\n"},
      {0x80000593u, "-2147483648,\tA;1\n"},
  };
  for (const auto& c : cases) {
    Listing l = list(image_with_root({iso_file("A;1", c.extent)}));
    EXPECT_EQ(l.out, c.line) << c.extent;
    EXPECT_EQ(l.err, "") << c.extent;
  }
}

// Covers how flags and names show up in the paths. The hidden bit (0x01) makes no difference, to a
// file or to a directory. A name ends at its first NUL, so the file at 1503 prints as AB.
// Lower-casing touches the letters A to Z of directory names and leaves a byte such as 0xC4 alone.
TEST(Walk, DirectoriesAreLowerCasedAndNamesKeptAsStored) {
  IsoImage image;
  uint32_t root = image.directory(20, 20,
                                  {
                                      iso_dir("SEKAI", 21),
                                      iso_dir("AbC", 22),
                                      iso_dir("\xC4X", 24),
                                      iso_file(std::string("AB\0CD;1", 7), 1503),
                                      {"HIDDEN;1", 1504, 1, 0x01, "", -1},
                                      {"DIRH", 25, 2048, 0x03, "", -1},
                                      iso_file("START.;1", 1506),
                                  });
  image.directory(21, 20, {iso_file("HONMON.DAT;1", 1500)});
  image.directory(22, 20, {iso_dir("Sub", 23)});
  image.directory(23, 22, {iso_file("File.Txt;1", 1501)});
  image.directory(24, 20, {iso_file("Z;1", 1502)});
  image.directory(25, 20, {iso_file("IN;1", 1505)});
  image.volume(20, 20, root);
  Listing l = list(image);
  EXPECT_EQ(l.out, line(73, "sekai/HONMON.DAT;1") + line(74, "abc/sub/File.Txt;1") + line(75, "\xC4x/Z;1") +
                       line(76, "AB") + line(77, "HIDDEN;1") + line(78, "dirh/IN;1") + line(79, "START.;1"));
  EXPECT_EQ(l.err, "");
}

TEST(Walk, EqualStartsKeepTheExchangeSortsOrder) {
  // Met in the order W (5), X (3), Y (5), Z (3): printed X, Z, Y, W.
  Listing l = list(image_with_root({iso_file("W", 1432), iso_file("X", 1430), iso_file("Y", 1432),
                                    iso_file("Z", 1430)}));
  // Compare each place with every later one and swap when strictly greater: W and X swap, then W
  // in second place swaps with Z, which leaves X, Z, Y, W. A stable sort would print W before Y.
  EXPECT_EQ(l.out, line(3, "X") + line(3, "Z") + line(5, "Y") + line(5, "W"));
}

TEST(Walk, SubdirectoryFilesJoinWhereItsRecordStands) {
  // Met depth first as W, X, Y; the sort then yields Y, X, W (a walk that
  // took W and Y before X would give Y, W, X).
  IsoImage image;
  uint32_t root = image.directory(20, 20, {iso_file("W", 1432), iso_dir("D", 21), iso_file("Y", 1430)});
  image.directory(21, 20, {iso_file("X", 1432)});
  image.volume(20, 20, root);
  // W and X both start at 5 and do not swap; W then swaps with Y, which starts at 3, and gives Y,
  // X, W.
  EXPECT_EQ(list(image).out, line(3, "Y") + line(5, "d/X") + line(5, "W"));
}

// MIN comes first although its bits, read as unsigned, would make it the largest. The starts cover
// both ends of the signed range, where a comparison by subtraction would overflow.
TEST(Walk, SortComparesSignedStarts) {
  Listing l = list(image_with_root({iso_file("BIG", 0x80000592u), iso_file("ZERO", 0), iso_file("ONE", 1428),
                                    iso_file("MIN", 0x80000593u), iso_file("TEN", 1437)}));
  EXPECT_EQ(l.out, line(INT32_MIN, "MIN") + line(-1427, "ZERO") + line(1, "ONE") + line(10, "TEN") +
                       line(INT32_MAX, "BIG"));
}

// The little-endian copy is used when it is not 0, then the low three bytes of the big-endian one,
// then sector 20 with a message. 0x8090 has two bytes above 0x7F, so reading them as signed chars
// would miss sector 32912.
TEST(Walk, RootExtentFromEitherCopyOrAssumed) {
  struct Case {
    const char* what;
    uint32_t le, be;   // the copies as written (be: bytes 162-165)
    uint32_t at;       // where the root directory stands
    std::string err;
  } cases[] = {
      {"little-endian copy", 25, 0, 25, ""},
      {"big-endian low bytes", 0, 0x00000123, 291, ""},
      {"each byte unsigned", 0, 0x00008090, 32912, ""},
      {"byte 162 is not used", 0, 0x7F000000, 20, "ROOT assume to 20\n"},
      {"both copies 0", 0, 0, 20, "ROOT assume to 20\n"},
  };
  for (const auto& c : cases) {
    IsoImage image;
    uint32_t length = image.directory(c.at, c.at, {iso_file("ROOT.DAT;1", 1500)});
    image.volume(c.le, c.be, length);
    Listing l = list(image);
    EXPECT_EQ(l.out, line(73, "ROOT.DAT;1")) << c.what;
    EXPECT_EQ(l.err, c.err) << c.what;
    // One read of the descriptor and one of the root: no other sector is tried while looking for
    // it.
    EXPECT_EQ(l.attempts, (std::vector<int32_t>{16, static_cast<int32_t>(c.at)})) << c.what;
  }
}

// The little-endian copy is not 0, so there is no fall back to sector 20 and no message. The
// extent is negative as a signed number, and nothing after the descriptor is read.
TEST(Walk, NegativeRootExtentReadsNothing) {
  IsoImage image;
  image.volume(0x80000000u, 0, 2048);
  Listing l = list(image);
  EXPECT_EQ(l.out, "");
  EXPECT_EQ(l.err, "");
  EXPECT_EQ(l.attempts, std::vector<int32_t>{16});
}

// Files with consecutive extents. The default pattern gives 14-byte names and so 48-byte records,
// on which the sector counts in the tests below depend. The pattern must take exactly one int.
std::vector<IsoRecord> numbered_files(int count, uint32_t first_extent, const char* pattern = "FILE%04d.DAT;1") {
  std::vector<IsoRecord> files;
  for (int i = 0; i < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, pattern, i);
    files.push_back(iso_file(name, first_extent + static_cast<uint32_t>(i)));
  }
  return files;
}

// The lines expected for numbered_files: first_start is its first extent less 1427, so 2000 there
// goes with 573 here.
std::string numbered_lines(int count, long first_start, const std::string& prefix = "",
                           const char* pattern = "FILE%04d.DAT;1") {
  std::string out;
  for (int i = 0; i < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, pattern, i);
    out += line(first_start + i, prefix + name);
  }
  return out;
}

TEST(Walk, DirectoryIsReadOverItsWholeLength) {
  // 48-byte records: 41 in the first sector (after the directory's own two),
  // 42 in the others; 130 files fill four sectors.
  IsoImage image;
  uint32_t root = image.directory(20, 20, numbered_files(130, 2000));
  // The two opening records take 68 bytes and 41 files 1968, which makes 2036, so no further file
  // fits. 41 + 42 + 42 leaves 5 files for the fourth sector.
  ASSERT_EQ(root, 4u * 2048);
  image.volume(20, 20, root);
  Listing l = list(image);
  EXPECT_EQ(l.out, numbered_lines(130, 573));
  EXPECT_EQ(l.attempts, (std::vector<int32_t>{16, 20, 21, 22, 23}));

  // A subdirectory of several sectors, with a subdirectory in its second.
  IsoImage nested;
  auto records = numbered_files(50, 2000);
  records.push_back(iso_dir("DEEP", 40));
  records.push_back(iso_file("LAST;1", 3000));
  uint32_t sub = nested.directory(30, 20, records);
  nested.directory(40, 30, {iso_file("IN;1", 2500)});
  // SUB's record carries the length returned above; with the default of one sector the walk would
  // not be told of the second one, where DEEP and LAST stand.
  nested.directory(20, 20, {iso_dir("SUB", 30, sub), iso_file("AFTER;1", 3001)});
  nested.volume(20, 20, 2048);
  // LAST and AFTER show that the walk returns to the right place in the parent, both inside a
  // later sector and in the root.
  EXPECT_EQ(list(nested).out, numbered_lines(50, 573, "sub/") + line(1073, "sub/deep/IN;1") +
                                  line(1573, "sub/LAST;1") + line(1574, "AFTER;1"));
}

TEST(Walk, MissingDirectoryLengthReadsTheFirstSector) {
  IsoImage image;
  image.directory(20, 20, numbered_files(50, 2000));
  // The length is 0 in the volume's root record only; the directory's own record still says two
  // sectors. The 41 files expected are those of the first sector, so the length in the own record
  // is not used instead.
  image.volume(20, 20, 0);
  EXPECT_EQ(list(image).out, numbered_lines(41, 573));
}

// The image is put together by hand because directory() writes the first two records without
// system-use bytes. Here they take 41 and 79 bytes, so a walk that skipped a fixed 68 bytes would
// miss the first file.
TEST(Walk, RecordsWithSystemUseDataAreSteppedByTheirLength) {
  // Rock Ridge style: every record, the directory's own included, carries
  // system-use bytes after its name.
  IsoImage image;
  // The explicit lengths keep the NUL bytes, at which a plain literal would end. The third byte of
  // each entry is its own length: 9 for NM with "long", 36 for PX with its 32 zeros.
  std::string su = std::string("NM\x09\x01\x00", 5) + "long" + std::string("PX\x24\x01", 4) + std::string(32, '\0');
  image.put(20, 0, iso_record({std::string(1, '\0'), 20, 2048, 2, "SP\x07\x01\xBE\xEF" + std::string(1, '\0'), -1}) +
                       iso_record({std::string(1, '\1'), 20, 2048, 2, su, -1}) +
                       iso_record({"A.TXT;1", 1500, 1, 0, su, -1}) + iso_record({"SUB", 21, 2048, 2, su, -1}) +
                       iso_record({"B.TXT;1", 1501, 1, 0, su, -1}));
  image.put(21, 0, iso_record({std::string(1, '\0'), 21, 2048, 2, su, -1}) +
                       iso_record({std::string(1, '\1'), 20, 2048, 2, su, -1}) +
                       iso_record({"C.TXT;1", 1502, 1, 0, su, -1}));
  image.volume(20, 20, 2048);
  Listing l = list(image);
  EXPECT_EQ(l.out, line(73, "A.TXT;1") + line(74, "B.TXT;1") + line(75, "sub/C.TXT;1"));
  EXPECT_EQ(l.err, "");
}

TEST(Walk, BadRecordLengthEndsTheSectorsRecords) {
  struct Case {
    const char* what;
    int length_byte;  // of the second file's record
    std::string name;
  } cases[] = {
      {"zero", 0, "BAD;1"},
      {"below the smallest record", 20, "BAD;1"},
      {"shorter than its name", 40, "MUCHLONGERNAME.DAT;1"},
      {"past the sector's end", 254, "BAD;1"},
  };
  for (const auto& c : cases) {
    // The root's first sector: A, the bad record near the end, then padding;
    // its second sector: B.
    IsoImage image;
    IsoRecord bad{c.name, 1600, 1, 0, "", c.length_byte};
    image.put(20, 0, iso_record({std::string(1, '\0'), 20, 4096, 2, "", -1}) +
                         iso_record({std::string(1, '\1'), 20, 4096, 2, "", -1}) + iso_record(sized("A;1", 1500, 1900)));
    image.put(20, 68 + 1900, iso_record(bad));
    // B is the first record of its sector, with no own or parent record before it. It is expected
    // in each case, so whatever ends the records of one sector must not end the directory.
    image.put(21, 0, iso_record(iso_file("B;1", 1501)));
    image.volume(20, 20, 4096);
    Listing l = list(image);
    EXPECT_EQ(l.out, line(73, "A;1") + line(74, "B;1")) << c.what;
    EXPECT_EQ(l.err, "") << c.what;
  }
}

// A one-letter name makes the smallest record, 34 bytes, and 2014 + 34 is exactly 2048. A bounds
// check that is off by one would lose Z.
TEST(Walk, RecordAtOffset2014IsRead) {
  std::vector<IsoRecord> records;
  for (int i = 0; i < 7; ++i) records.push_back(sized("F" + std::to_string(i), 1500 + static_cast<uint32_t>(i), 250));
  records.push_back(sized("G", 1507, 196));
  records.push_back(iso_file("Z", 1508));  // 68 + 7 × 250 + 196 = 2014
  IsoImage image = image_with_root(records);
  Listing l = list(image);
  // This proves the layout: had Z moved to a second sector, there would be a read of sector 21 and
  // the test would not reach the case it is meant for.
  ASSERT_EQ(l.attempts, (std::vector<int32_t>{16, 20}));
  EXPECT_NE(l.out.find(line(81, "Z")), std::string::npos) << l.out;
}

TEST(Walk, DirectoryMetAgainIsNotWalkedAgain) {
  IsoImage image;
  // LOOP leads back to the root itself. Without a check for directories already met, the walk
  // would not end.
  uint32_t root = image.directory(20, 20, {iso_file("A;1", 1500), iso_dir("LOOP", 20), iso_dir("SELF", 21),
                                           iso_dir("TWO", 22, 4096), iso_file("B;1", 1501)});
  image.directory(21, 20, {iso_dir("AGAIN", 21), iso_file("S;1", 1502)});
  // TWO covers sectors 22 and 23; INNER begins inside it.
  image.put(22, 0, iso_record({std::string(1, '\0'), 22, 4096, 2, "", -1}) +
                       iso_record({std::string(1, '\1'), 20, 2048, 2, "", -1}) + iso_record(iso_dir("INNER", 23)));
  // T stands in the sector that INNER claims. It is still listed under two/, since refusing INNER
  // does not cut TWO short.
  image.put(23, 0, iso_record(iso_file("T;1", 1503)));
  image.volume(20, 20, root);
  Listing l = list(image);
  EXPECT_EQ(l.out, line(73, "A;1") + line(74, "B;1") + line(75, "self/S;1") + line(76, "two/T;1"));
  EXPECT_EQ(l.err,
            "tblmake: directory met again, not walked again: loop/\n"
            "tblmake: directory met again, not walked again: self/again/\n"
            "tblmake: directory met again, not walked again: two/inner/\n");

  // A directory whose length runs into one walked before it is read up to it.
  IsoImage overlap;
  // LONG claims sectors 30 to 32, and FIRST, whose record comes before it, has been walked at 31
  // by then.
  uint32_t length = overlap.directory(20, 20, {iso_dir("FIRST", 31), iso_dir("LONG", 30, 3 * 2048)});
  overlap.directory(31, 20, {iso_file("F;1", 1500)});
  overlap.directory(30, 20, {iso_file("L;1", 1501)});
  overlap.put(32, 0, iso_record(iso_file("NOT;1", 1502)));
  overlap.volume(20, 20, length);
  Listing m = list(overlap);
  EXPECT_EQ(m.out, line(73, "first/F;1") + line(74, "long/L;1"));
  EXPECT_EQ(m.err, "tblmake: directory runs into another, read in part: long/\n");
  // Sector 32 is not even asked for: reading LONG stops for good at the sector that belongs to
  // FIRST, and does not step over it.
  EXPECT_EQ(std::count(m.attempts.begin(), m.attempts.end(), 32), 0);
}

// The limit counts files over the whole disc. FILE0512 is the 513th, and MORE shows that the walk
// still enters later directories and reports each file it leaves out.
TEST(Walk, FilesPast512AreReportedAndLeftOut) {
  IsoImage image;
  auto records = numbered_files(513, 2000);
  records.push_back(iso_dir("SUB", 200));
  uint32_t root = image.directory(20, 20, records);
  image.directory(200, 20, {iso_file("MORE;1", 1500)});
  image.volume(20, 20, root);
  Listing l = list(image);
  EXPECT_EQ(l.out, numbered_lines(512, 573));
  EXPECT_EQ(l.err,
            "tblmake: more than 512 files, left out: FILE0512.DAT;1\n"
            "tblmake: more than 512 files, left out: sub/MORE;1\n");
}

// The prefix has 402 characters, so a 109-letter name makes 511 and is kept, while 110 letters
// make 512. A directory's closing slash counts as well: D comes to 402 + 108 + 1 = 511 and passes
// without a message, E to 512 and is refused.
TEST(Walk, PathsOver511CharactersAreReportedAndLeftOut) {
  std::string a(200, 'A'), b(200, 'B');
  std::string prefix = std::string(200, 'a') + "/" + std::string(200, 'b') + "/";  // 402
  IsoImage image;
  image.directory(20, 20, {iso_dir(a, 21), iso_file("R;1", 1500)});
  image.directory(21, 20, {iso_dir(b, 22)});
  image.directory(22, 21,
                  {iso_file(std::string(109, 'F'), 1501), iso_file(std::string(110, 'G'), 1502),
                   iso_dir(std::string(108, 'D'), 23), iso_dir(std::string(109, 'E'), 24), iso_file("S;1", 1503)});
  image.directory(23, 22, {});
  image.directory(24, 22, {iso_file("X", 1504)});
  image.volume(20, 20, 2048);
  Listing l = list(image);
  // Start 75 is missing because it belongs to G. S comes after both refused entries, which shows
  // that the directory is read on; X is not listed, as E was never entered.
  EXPECT_EQ(l.out, line(73, "R;1") + line(74, prefix + std::string(109, 'F')) + line(76, prefix + "S;1"));
  EXPECT_EQ(l.err, "tblmake: path over 511 characters, left out: " + prefix + std::string(110, 'G') +
                       "\n"
                       "tblmake: path over 511 characters, left out: " +
                       prefix + std::string(109, 'e') + "/\n");
}

// Without the descriptor there is no root to walk, so this is the failure that gives status 1. The
// five waits of 3 mean that a pause follows each failed attempt, the last one included.
TEST(Walk, UnreadablePrimaryVolumeDescriptorPrintsNoTable) {
  Listing l = list(image_with_root({iso_file("A;1", 1500)}), [](int32_t s, int) { return s == 16; });
  EXPECT_EQ(l.out, "");
  EXPECT_EQ(l.err, read_errors(16));
  EXPECT_EQ(l.waits, std::vector<unsigned>(5, 3));
  EXPECT_EQ(l.status, 1);
}

TEST(Walk, UnreadableDirectoryIsLeftOutAndTheWalkGoesOn) {
  IsoImage image;
  uint32_t root = image.directory(20, 20, {iso_file("A;1", 1500), iso_dir("BAD", 30), iso_dir("GOOD", 31),
                                           iso_file("B;1", 1501)});
  image.directory(30, 20, {iso_file("LOST;1", 1502)});
  image.directory(31, 20, {iso_file("C;1", 1503)});
  image.volume(20, 20, root);
  Listing l = list(image, [](int32_t s, int) { return s == 30; });
  EXPECT_EQ(l.out, line(73, "A;1") + line(74, "B;1") + line(76, "good/C;1"));
  EXPECT_EQ(l.err, read_errors(30));
  // An unreadable directory is reported on the error output but leaves the status at 0, unlike an
  // unreadable descriptor.
  EXPECT_EQ(l.status, 0);

  // A failing later sector of the root ends the root there.
  IsoImage two;
  uint32_t length = two.directory(20, 20, numbered_files(50, 2000));
  two.volume(20, 20, length);
  // Sector 20 holds the first 41 files, which are kept; the other 9 are in sector 21 and are lost.
  Listing m = list(two, [](int32_t s, int) { return s == 21; });
  EXPECT_EQ(m.out, numbered_lines(41, 573));
  EXPECT_EQ(m.err, read_errors(21));
}

// A chain of eight directories below D, so the root's sector leaves the cache.
IsoImage deep_image() {
  // D is sector 30, and sectors 30 to 37 each hold one directory N in the next sector. The leaf in
  // sector 38 therefore lies under d/ and eight times n/.
  IsoImage image;
  uint32_t root = image.directory(20, 20, {iso_file("A;1", 1500), iso_dir("D", 30), iso_file("B;1", 1501)});
  for (uint32_t s = 30; s < 38; ++s) image.directory(s, s == 30 ? 20 : s - 1, {iso_dir("N", s + 1)});
  image.directory(38, 37, {iso_file("LEAF;1", 1502)});
  image.volume(20, 20, root);
  return image;
}

TEST(Walk, ParentSectorIsFetchedAgainAfterASubdirectory) {
  Listing l = list(deep_image());
  EXPECT_EQ(l.out, line(73, "A;1") + line(74, "B;1") + line(75, "d/n/n/n/n/n/n/n/n/LEAF;1"));
  // Once for A and D, and once more for B after the walk comes back from D. If this count falls to
  // 1, the cache has kept the root's sector and the failure case below no longer tests anything.
  EXPECT_EQ(std::count(l.attempts.begin(), l.attempts.end(), 20), 2);
  // Directories close below their parent come back from the cache.
  EXPECT_EQ(std::count(l.attempts.begin(), l.attempts.end(), 37), 1);

  // When the parent cannot be fetched again, its later records are lost.
  Listing m = list(deep_image(), [](int32_t s, int earlier) { return s == 20 && earlier > 0; });
  // The first read of sector 20 succeeds and the later ones fail, so B is lost. A and the leaf
  // were met before that and are still printed.
  EXPECT_EQ(m.out, line(73, "A;1") + line(75, "d/n/n/n/n/n/n/n/n/LEAF;1"));
  EXPECT_EQ(m.err, read_errors(20));
}

}  // namespace
}  // namespace yomido::test
