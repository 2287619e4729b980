// tblmake on what is no disc: files that hold no ISO 9660 volume are refused
// at once, without read retries; --help and --version look for no drive;
// files that begin before the book's first sector are told.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/iso_writer.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

RunResult tblmake(std::vector<std::string> args, const std::string& device) {
  return run({program_path("tblmake"), std::move(args), {{"CDDEVICE", device}}});
}

// The fixed seed gives the same bytes on each run. Unsigned arithmetic wraps without error, and
// the top byte is taken because the low bits of such a sequence repeat after few steps.
std::string random_bytes(size_t n) {
  std::string bytes;
  uint32_t seed = 2024;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes += static_cast<char>(seed >> 24);
  }
  return bytes;
}

TEST(TblmakeNotADisc, RefusedAtOnceWithTheDevicesName) {
  TempDir dir;
  std::string text_line = "A file-definition table is text, not a disc.\n";
  // At more than 40 sectors the text has a sector 16, so here a refusal has to come from what that
  // sector holds and not from its absence.
  std::string long_text;
  while (long_text.size() < 40 * 2048) long_text += text_line;
  // A disc whose sector 16 is some other descriptor than ISO 9660's.
  IsoImage image;
  image.volume(20, 20, 2048);
  std::string other = image.bytes();
  // Offset 32769 is the second byte of sector 16, where ISO 9660 has its identifier CD001. Five
  // bytes replace five, so nothing after them moves.
  other.replace(16 * 2048 + 1, 5, "BEA01");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"random bytes", random_bytes(100000)},
      {"a short text file", text_line},
      {"a long text file", long_text},
      {"an empty file", ""},
      {"another volume descriptor", other},
  };
  for (const auto& c : cases) {
    std::string device = dir.write("device", c.bytes);
    auto begin = std::chrono::steady_clock::now();
    RunResult r = tblmake({}, device);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, "tblmake: " + device + ": not an ISO 9660 disc or image\n") << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    // The sector cache's tests expect a wait of 3 after each failed attempt; as seconds, even one
    // of them would break this bound.
    EXPECT_LT(seconds, 2.0) << c.what;  // no retries with their waits
  }
}

TEST(TblmakeNotADisc, HelpAndVersionLookForNoDrive) {
  // This path cannot be opened, so a program that looked for the drive first would not end with
  // status 0.
  RunResult help = tblmake({"--help"}, "/nonexistent/device");
  EXPECT_EQ(help.out,
            "usage: tblmake > book.tbl\n"
            "Prints the file-definition table of the ISO 9660 disc or image that CDDEVICE\n"
            "names, or of the first of /dev/sr0 to /dev/sr7 that opens, for yomido -F.\n"
            "See tblmake(1).\n");
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  RunResult version = tblmake({"--version"}, "/nonexistent/device");
  EXPECT_EQ(version.out, "tblmake (YOMIDO) 1995/07/18\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
}

TEST(TblmakeNotADisc, FilesBeforeTheBooksFirstSectorAreToldInOneLine) {
  // A start is the file's sector less 1427: sector 1427 gives 0 and is silent, 1426 gives -1 and
  // is told. In the third case the starts are 73, -1397 and -1398; the message names C;1, the
  // lowest, and only counts A;1.
  struct Case {
    std::vector<IsoRecord> files;
    std::string err;
  } cases[] = {
      {{iso_file("A;1", 1427), iso_file("B;1", 1500)}, ""},
      {{iso_file("A;1", 1426), iso_file("B;1", 1500)},
       "tblmake: A;1 begins before sector 1427: its start is below 0\n"},
      {{iso_file("B;1", 1500), iso_file("A;1", 30), iso_file("C;1", 29)},
       "tblmake: C;1 and 1 other file begin before sector 1427: their starts are below 0\n"},
  };
  for (const auto& c : cases) {
    IsoImage image;
    image.volume(20, 20, image.directory(20, 20, c.files));
    TempDir dir;
    RunResult r = tblmake({}, dir.write("disc.iso", image.bytes()));
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
}  // namespace yomido::test
