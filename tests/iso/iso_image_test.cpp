// The lookup of a path inside an ISO 9660 image: names as DOS found them on
// a disc, directories of several sectors, and damaged images, which find
// nothing and read nothing outside the image.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/iso_image.h"
#include "tests/support/iso_writer.h"

namespace yomido::test {
namespace {

// The image and every sector that a lookup asked for.
struct Looked {
  std::optional<ImageFile> file;
  int error = 0;
  std::vector<uint32_t> asked;
};

Looked look(const IsoImage& image, const std::string& path, uint64_t size = 0) {
  std::string bytes = image.bytes();
  if (size == 0) size = bytes.size();
  Looked l;
  ReadSector read = [&](uint32_t sector, uint8_t* out) {
    l.asked.push_back(sector);
    return image.sector(sector, out);
  };
  errno = 0;
  l.file = find_in_image(read, size, path);
  l.error = errno;
  return l;
}

// The contents of a file found, from the image's bytes.
std::string contents(const IsoImage& image, const Looked& l) {
  if (!l.file) return "";
  return image.bytes().substr(static_cast<size_t>(l.file->offset), static_cast<size_t>(l.file->length));
}

IsoRecord with_flags(IsoRecord r, uint8_t flags) {
  r.flags = flags;
  return r;
}

// A small disc: catalogs and readme in the root, kokugo/data/honmon below,
// and two files whose names differ only in the dot before the version.
IsoImage small_disc() {
  IsoImage image;
  image.put(30, 0, "catalogs data");
  image.put(31, 0, std::string(5000, 'h'));
  image.put(34, 0, "readme");
  image.put(35, 0, "dot");
  image.put(36, 0, "no dot");
  image.put(37, 0, "hidden");
  image.put(38, 0, "associated");
  image.put(39, 0, "main");
  image.directory(22, 21, {iso_file("HONMON.;1", 31, 5000)});
  image.directory(21, 20, {iso_dir("DATA", 22)});
  uint32_t root = image.directory(
      20, 20,
      {iso_file("A.;1", 35, 3), iso_file("A;1", 36, 6), iso_file("CATALOGS.;1", 30, 13), iso_dir("KOKUGO", 21),
       with_flags(iso_file("MARK.;1", 37, 6), 0x01), with_flags(iso_file("PAIR.;1", 38, 10), 0x04),
       iso_file("PAIR.;1", 39, 4), iso_file("README.TXT;1", 34, 6)});
  image.volume(20, 20, root);
  return image;
}

TEST(FindInImage, NamesAsOnADisc) {
  IsoImage image = small_disc();
  struct Case {
    std::string path;
    std::string found;  // the file's contents; empty: nothing found
    int error = 0;
  } cases[] = {
      {"catalogs", "catalogs data"},
      {"CATALOGS", "catalogs data"},
      {"catalogs.", "catalogs data"},     // DF_ADD_DOT
      {"catalogs.;1", "catalogs data"},   // as tblmake writes it
      {"catalogs;1", "catalogs data"},
      {"kokugo/data/honmon", std::string(5000, 'h')},
      {"KoKuGo//data/./honmon.", std::string(5000, 'h')},
      {"kokugo/data/../data/honmon", std::string(5000, 'h')},
      {"../kokugo/../../catalogs", "catalogs data"},  // not above the root
      {"readme.txt", "readme"},
      {"readme.txt;1", "readme"},
      {"readme.txt;2", "readme"},
      // An exact name wins; otherwise the first in the directory.
      {"a;1", "no dot"},
      {"a.;1", "dot"},
      {"a", "dot"},
      {"mark", "hidden"},
      // The associated file that precedes its file is not the file.
      {"pair", "main"},
      {"readme", "", ENOENT},
      {"readme.txt;x", "", ENOENT},
      {"missing", "", ENOENT},
      {"catalogs/x", "", ENOENT},
      {"kokugo/data/honmon/x", "", ENOENT},
      {"data/honmon", "", ENOENT},
      {"kokugo", "", EISDIR},
      {"kokugo/data/", "", EISDIR},
      {"kokugo/..", "", EISDIR},
      {"", "", EISDIR},
  };
  for (const Case& c : cases) {
    Looked l = look(image, c.path);
    EXPECT_EQ(contents(image, l), c.found) << c.path;
    EXPECT_EQ(l.file.has_value(), c.error == 0) << c.path;
    if (c.error != 0) {
      EXPECT_EQ(l.error, c.error) << c.path;
    }
  }
}

TEST(FindInImage, NameMatchingRules) {
  struct Case {
    const char* asked;
    const char* stored;
    bool matches;
  } cases[] = {
      {"honmon", "HONMON.;1", true},   {"honmon.", "HONMON.;1", true}, {"honmon;1", "HONMON.;1", true},
      {"kana.idx", "KANA.IDX;1", true}, {"data", "DATA", true},        {"data.", "DATA", true},
      {"honmo", "HONMON.;1", false},   {"honmon.d", "HONMON.;1", false}, {"kana", "KANA.IDX;1", false},
      {";1", "A;1", false},            {"...", ".;1", false},           {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(image_name_matches(c.asked, c.stored), c.matches) << c.asked << " / " << c.stored;
}

TEST(FindInImage, EverySectorOfADirectoryByRecordLength) {
  // 150 files over four sectors, each record carrying system-use bytes (as
  // Rock Ridge images do), so that only the length byte finds the next one.
  IsoImage image;
  std::vector<IsoRecord> records;
  for (uint32_t i = 0; i < 150; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%03u.DAT;1", i);
    IsoRecord r = iso_file(name, 100 + i, 4);
    r.system_use = "NM" + std::string(20, static_cast<char>('a' + i % 26));
    records.push_back(r);
    image.put(100 + i, 0, std::to_string(1000 + i).substr(0, 4));
  }
  uint32_t length = image.directory(20, 20, records);
  ASSERT_GE(length, 4u * 2048);
  image.volume(20, 20, length);
  auto name = [](uint32_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "f%03u.dat", i);
    return std::string(text);
  };
  for (uint32_t i : {0u, 40u, 149u}) EXPECT_EQ(contents(image, look(image, name(i))), std::to_string(1000 + i)) << i;
  // A record whose length byte is damaged ends its sector's records (the
  // second sector's: F040 is there); the sectors after it are still read.
  IsoImage damaged = image;
  damaged.put(21, 0, std::string(1, '\x05'));  // shorter than any record
  EXPECT_FALSE(look(damaged, name(40)).file);
  EXPECT_EQ(contents(damaged, look(damaged, name(149))), "1149");
  EXPECT_EQ(contents(damaged, look(damaged, name(0))), "1000");
}

// A root whose records fill its sector up to byte 2000, where `last` is
// written by hand, as much of it as the sector holds.
IsoImage record_at_2000(const IsoRecord& last) {
  IsoImage image;
  image.put(30, 0, "data");
  std::vector<IsoRecord> fillers;
  for (int i = 0; i < 12; ++i) {
    IsoRecord r = iso_file("P" + std::to_string(i % 10), 30, 4);
    r.system_use = std::string(161 - 36, 'S');  // 161 bytes each: 68 + 12 × 161 = 2000
    fillers.push_back(r);
  }
  uint32_t length = image.directory(20, 20, fillers);
  image.volume(20, 20, length);
  image.put(20, 2000, iso_record(last).substr(0, 48));
  return image;
}

TEST(FindInImage, DamagedImagesFindNothingAndReadInside) {
  auto root_with = [](const std::vector<IsoRecord>& records, uint32_t root_le = 20) {
    IsoImage image;
    image.put(30, 0, "data");
    image.directory(21, 20, {iso_file("INNER.;1", 30, 4)});
    uint32_t length = image.directory(20, 20, records);
    image.volume(root_le, root_le, length);
    return image;
  };
  IsoRecord name_past_record = iso_file("CATALOGS.;1", 30, 4);
  name_past_record.length_byte = 40;  // the name runs to byte 44
  IsoRecord record_too_short = iso_file("CATALOGS.;1", 30, 4);
  record_too_short.length_byte = 20;
  IsoRecord past_its_sector = iso_file("CATALOGS.;1", 30, 4);
  past_its_sector.system_use = std::string(10, 'S');  // 54 bytes from 2000
  IsoImage no_descriptor = root_with({iso_file("CATALOGS.;1", 30, 4)});
  no_descriptor.put(16, 1, "CD000");
  IsoImage truncated = root_with({iso_file("CATALOGS.;1", 30, 4)});

  struct Case {
    const char* what;
    IsoImage image;
    std::string path;
    uint64_t size = 0;  // 0: the whole image
  } cases[] = {
      {"a file outside the image", root_with({iso_file("CATALOGS.;1", 500, 4)}), "catalogs"},
      {"a file running past the image's end", root_with({iso_file("CATALOGS.;1", 30, 1u << 20)}), "catalogs"},
      {"a file far beyond 32 bits", root_with({iso_file("CATALOGS.;1", 0xFFFFFFFF, 0xFFFFFFFF)}), "catalogs"},
      {"a directory outside the image", root_with({iso_dir("SUB", 900)}), "sub/inner"},
      {"a directory running past the image's end", root_with({iso_dir("SUB", 21, 200 * 2048)}), "sub/inner"},
      {"a loop to the root", root_with({iso_dir("SUB", 20), iso_file("CATALOGS.;1", 30, 4)}), "sub/catalogs"},
      {"a directory over the one above it", root_with({iso_dir("SUB", 19, 3 * 2048)}), "sub/inner"},
      {"a name past its record", root_with({name_past_record}), "catalogs"},
      {"a record too short for its name", root_with({record_too_short}), "catalogs"},
      {"a record past its sector", record_at_2000(past_its_sector), "catalogs"},
      {"a root extent of 0", root_with({iso_file("CATALOGS.;1", 30, 4)}, 0), "catalogs"},
      {"no primary volume descriptor", no_descriptor, "catalogs"},
      {"an image cut before its root", truncated, "catalogs", 20 * 2048 + 100},
      {"an image cut inside the file", truncated, "catalogs", 30 * 2048 + 2},
      {"an image cut before its descriptor", truncated, "catalogs", 16 * 2048 + 1000},
      {"an empty image", IsoImage(), "catalogs"},
  };
  for (const Case& c : cases) {
    Looked l = look(c.image, c.path, c.size);
    EXPECT_FALSE(l.file) << c.what;
    EXPECT_EQ(l.error, ENOENT) << c.what;
    uint64_t size = c.size ? c.size : c.image.bytes().size();
    for (uint32_t s : l.asked) EXPECT_LE((uint64_t{s} + 1) * 2048, size) << c.what << ": sector " << s;
  }
  // The same images undamaged find their files.
  EXPECT_EQ(contents(truncated, look(truncated, "catalogs")), "data");
  IsoImage sub = root_with({iso_dir("SUB", 21)});
  EXPECT_EQ(contents(sub, look(sub, "sub/inner")), "data");
  IsoImage fits = record_at_2000(iso_file("CATALOGS.;1", 30, 4));  // 44 bytes: up to 2044
  EXPECT_EQ(contents(fits, look(fits, "catalogs")), "data");
}

TEST(FindInImage, UpAndDownAPathReadsAtMostTheImage) {
  // A directory of many sectors and a path that searches it again and
  // again: the lookup gives up rather than read it hundreds of times.
  IsoImage image;
  std::vector<IsoRecord> records;
  for (int i = 0; i < 300; ++i) records.push_back(iso_file("F" + std::to_string(i) + ".;1", 20, 1));
  records.push_back(iso_dir("SUB", 200));
  image.directory(200, 20, {iso_file("LAST.;1", 20, 1)});
  uint32_t length = image.directory(20, 20, records);
  image.volume(20, 20, length);
  std::string path;
  for (int i = 0; i < 400; ++i) path += "sub/../";
  Looked l = look(image, path + "sub/last");
  EXPECT_FALSE(l.file);
  EXPECT_LE(l.asked.size(), image.bytes().size() / 2048 + 1024 + 1);
  EXPECT_TRUE(look(image, "sub/../sub/../sub/last").file);
}

}  // namespace
}  // namespace yomido::test
