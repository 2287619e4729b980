// tblmake run on disc images: images that xorriso and genisoimage make from
// small trees, checked against the extents isoinfo lists, and built images
// for what those tools cannot make.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run.h"
#include "tests/support/iso_writer.h"

namespace yomido::test {
namespace {

// LC_ALL=C keeps the tools' output the same under any locale; expected_table() takes isoinfo's
// listing apart by its exact form.
const std::map<std::string, std::string> tool_env{{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};

std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    std::string path = dir + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

RunResult tblmake(const std::map<std::string, std::string>& env) { return run({program_path("tblmake"), {}, env}); }

// The number is set right in six places, the sign included: 73 gets four blanks before it, -1427
// one. A longer number widens the line and is not cut.
std::string line(long start, const std::string& path) {
  char number[32];
  std::snprintf(number, sizeof number, "%6ld,\t", start);
  return number + path + "\n";
}

struct Listed {
  std::string table;           // the table the extents give, sorted by start
  std::string warning;         // the line on the files whose start is below 0
  size_t files = 0;
  uint32_t largest_directory = 0;  // bytes
};

// The table as isoinfo's listing of the primary volume gives it: each file
// with its directory part lower-cased, at its extent less 1427.
Listed expected_table(const std::string& iso) {
  RunResult r = run({tool("isoinfo"), {"-l", "-i", iso}, tool_env});
  EXPECT_EQ(r.status, 0) << r.err;
  // What the heading has after its first slash is kept as it stands, with the slash at its end, so
  // a name can be appended directly.
  std::regex heading("^Directory listing of /(.*)$");
  // Captures the kind (d or -), the extent, which is the first number in the brackets, and the
  // name without the blank that may end the line.
  std::regex entry(R"(^([d-])\S*\s.*\[\s*(\d+)\s+[0-9A-Fa-f]+\]\s\s(.*?) ?$)");
  std::regex size(R"(^\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s)");
  std::vector<std::pair<long, std::string>> files;
  Listed listed;
  std::string dir;
  std::istringstream in(r.out);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, heading)) {
      dir = m[1];
      std::transform(dir.begin(), dir.end(), dir.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    } else if (std::regex_match(text, m, entry)) {
      std::smatch s;
      if (m[1] == "d" && std::regex_search(text, s, size))
        listed.largest_directory = std::max(listed.largest_directory, static_cast<uint32_t>(std::stoul(s[1])));
      if (m[1] == "-") files.emplace_back(std::stol(m[2]) - 1427, dir + m[3].str());
    }
  }
  // Pairs sort by start and then by path. That second rule is not the program's own, as W X Y Z in
  // BuiltImages shows, so the loop below demands that no two starts are equal.
  std::sort(files.begin(), files.end());
  for (size_t i = 0; i + 1 < files.size(); ++i)
    EXPECT_LT(files[i].first, files[i + 1].first) << "equal extents make the order depend on the walk";
  for (const auto& [start, path] : files) listed.table += line(start, path);
  // After the sort the last start is the greatest, so below 0 it means that all are; the first
  // file is the lowest, which the message names. The trees have 10 and 122 files, hence the
  // plural.
  listed.files = files.size();
  // Small images hold every file before sector 1427.
  if (!files.empty() && files.back().first < 0)
    listed.warning = "tblmake: " + files.front().second + " and " + std::to_string(files.size() - 1) +
                     " other files begin before sector 1427: their starts are below 0\n";
  return listed;
}

struct Tree {
  std::vector<std::string> files;  // paths below the tree's root
};

// Writes the tree with distinct, non-empty contents (so every file has its
// own extent) and makes an image of it with the given tool command.
std::string make_image(const TempDir& dir, const Tree& tree, const std::string& program,
                       std::vector<std::string> options) {
  // The number at the start keeps the contents distinct even though the lengths start over: file
  // 81 gets 2997 times x, file 82 only 34.
  for (size_t i = 0; i < tree.files.size(); ++i)
    dir.write("tree/" + tree.files[i], "file " + std::to_string(i) + std::string(i * 37 % 3000, 'x'));
  std::string iso = dir.file("disc.iso");
  options.push_back("-o");
  options.push_back(iso);
  options.push_back(dir.file("tree"));
  RunResult r = run({program, options, tool_env});
  EXPECT_EQ(r.status, 0) << r.err;
  return iso;
}

Tree nested_tree() {
  return {{"START", "SEKAI/HONMON.DAT", "SEKAI/ZUHAN.DAT", "SEKAI/SUB/DEEP/LEAF.TXT", "INDEX/KANA.IDX",
           "INDEX/HYOKI.IDX", "GAIJI/GAI16.ZEN", "COPR/COPR.DAT", "ABSTRACT/ABSTRACT.DAT", "readme.txt"}};
}

// In ISO 9660 a record takes 33 bytes and the name, made even: 44 for F000.DAT;1. At most 46 of
// these fit in 2048 bytes, so BIG needs three sectors. INNER sorts behind the F files, so a walk
// that stopped after the first sector would miss LAST.DAT.
Tree big_directory_tree() {
  Tree t;
  for (int i = 0; i < 120; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BIG/F%03d.DAT", i);
    t.files.push_back(name);
  }
  t.files.push_back("BIG/INNER/LAST.DAT");
  t.files.push_back("AFTER.DAT");
  return t;
}

TEST(TblmakeImages, TableMatchesTheExtentsOfToolMadeImages) {
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> options;
    Tree tree;
    bool several_sectors;  // a directory longer than one sector
  } cases[] = {
      {"genisoimage, nested upper-case names", "genisoimage", {"-quiet"}, nested_tree(), false},
      {"genisoimage, a directory of three sectors", "genisoimage", {"-quiet"}, big_directory_tree(), true},
      {"genisoimage, Rock Ridge and Joliet", "genisoimage", {"-quiet", "-R", "-J"}, nested_tree(), false},
      {"xorriso, plain ISO 9660", "xorriso", {"-as", "mkisofs", "-quiet"}, nested_tree(), false},
      {"xorriso, Rock Ridge", "xorriso", {"-as", "mkisofs", "-quiet", "-R"}, nested_tree(), false},
      {"xorriso, Rock Ridge over several sectors", "xorriso", {"-as", "mkisofs", "-quiet", "-R"},
       big_directory_tree(), true},
  };
  // Without isoinfo there is nothing to compare with, so the whole test is skipped; a missing
  // image maker fails its own cases and the others go on.
  if (tool("isoinfo").empty()) GTEST_SKIP() << "isoinfo is not installed (scripts/setup)";
  for (const auto& c : cases) {
    std::string program = tool(c.program);
    if (program.empty()) {
      ADD_FAILURE() << c.program << " is not installed (scripts/setup)";
      continue;
    }
    TempDir dir;
    std::string iso = make_image(dir, c.tree, program, c.options);
    Listed listed = expected_table(iso);
    // Guards the listing itself: if the expressions no longer matched isoinfo's lines, the
    // expected table would be short or empty.
    EXPECT_EQ(listed.files, c.tree.files.size()) << c.what;
    // A big tree that fitted in one sector would no longer test what its case is for.
    EXPECT_EQ(listed.largest_directory > 2048, c.several_sectors) << c.what;
    RunResult r = tblmake({{"CDDEVICE", iso}});
    EXPECT_EQ(r.out, listed.table) << c.what;
    EXPECT_EQ(r.err, listed.warning) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

TEST(TblmakeImages, NamesStandAsTheDiscStoresThem) {
  // The table of one image written out in full: directory parts lower-cased,
  // names and their version suffixes as stored.
  std::string program = tool("genisoimage");
  if (program.empty()) GTEST_SKIP() << "genisoimage is not installed (scripts/setup)";
  TempDir dir;
  dir.write("tree/SEKAI/HONMON.DAT", "honmon");
  dir.write("tree/SEKAI/SUB/A.TXT", "a");
  dir.write("tree/START", "start");
  std::string iso = dir.file("disc.iso");
  // A higher weight puts a file nearer the start of the image, so START comes first, then
  // HONMON.DAT, then A.TXT, which is not listed; the order of the table is fixed by that.
  ASSERT_EQ(run({program, {"-quiet", "-sort", dir.write("order", "tree/START 3\ntree/SEKAI/HONMON.DAT 2\n"), "-o",
                           iso, dir.file("tree")},
                 tool_env, "", "", dir.path()})
                .status,
            0);
  RunResult r = tblmake({{"CDDEVICE", iso}});
  // The numbers are left open, as they depend on genisoimage's layout. START is stored with the
  // dot of its empty extension.
  std::regex shape("^ *-?[0-9]+,\tSTART\\.;1\n *-?[0-9]+,\tsekai/HONMON\\.DAT;1\n *-?[0-9]+,\tsekai/sub/A\\.TXT;1\n$");
  EXPECT_TRUE(std::regex_match(r.out, shape)) << r.out;
  EXPECT_EQ(r.status, 0);
}

// Built images: the cases the tools do not make.
IsoImage built(uint32_t root_le, uint32_t root_be, uint32_t at, const std::vector<IsoRecord>& records) {
  IsoImage image;
  // The directory lies at sector at, whatever root_le and root_be say: the volume's two copies of
  // the root's extent can thus be made to disagree.
  uint32_t length = image.directory(at, at, records);
  image.volume(root_le, root_be, length);
  return image;
}

TEST(TblmakeImages, BuiltImages) {
  // 0x123 is 291, where that directory lies, so only the big-endian copy leads to it; sector 1500
  // then gives 1500 - 1427 = 73. In W X Y Z files share extents, and the order among equals is
  // part of the expected table: X before Z, but Y before W.
  struct Case {
    const char* what;
    IsoImage image;
    std::string out, err;
  } cases[] = {
      {"only self and parent", built(20, 20, 20, {}), "", ""},
      {"starts 1 and -1427", built(20, 20, 20, {iso_file("ONE;1", 1428), iso_file("ZERO;1", 0)}),
       " -1427,\tZERO;1\n     1,\tONE;1\n", "tblmake: ZERO;1 begins before sector 1427: its start is below 0\n"},
      {"W X Y Z", built(20, 20, 20, {iso_file("W", 1432), iso_file("X", 1430), iso_file("Y", 1432), iso_file("Z", 1430)}),
       "     3,\tX\n     3,\tZ\n     5,\tY\n     5,\tW\n", ""},
      {"big-endian root extent", built(0, 0x123, 291, {iso_file("A;1", 1500)}), line(73, "A;1"), ""},
      {"both copies 0", built(0, 0, 20, {iso_file("A;1", 1500)}), line(73, "A;1"), "ROOT assume to 20\n"},
      {"a loop", built(20, 20, 20, {iso_dir("UP", 20), iso_file("A;1", 1500)}), line(73, "A;1"),
       "tblmake: directory met again, not walked again: up/\n"},
      {"a zero length ends the records", built(20, 20, 20, {iso_file("A;1", 1500), {"B;1", 1501, 1, 0, "", 0}}),
       line(73, "A;1"), ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string iso = dir.write("disc.iso", c.image.bytes());
    RunResult r = tblmake({{"CDDEVICE", iso}});
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

TEST(TblmakeDrive, NoDriveFound) {
  TempDir dir;
  // A device that was named is named again with the reason.
  struct Case {
    std::string device, err;
  } cases[] = {
      {dir.file("missing.iso"), "tblmake: " + dir.file("missing.iso") + ": No such file or directory\n"},
      {dir.path(), "tblmake: " + dir.path() + ": Is a directory\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    RunResult r = tblmake({{"CDDEVICE", c.device}});
    // This line goes to standard output, the reason to standard error.
    EXPECT_EQ(r.out, "No CD-ROM drive found.\n") << c.device;
    EXPECT_EQ(r.err, c.err) << c.device;
    EXPECT_EQ(r.status, 1) << c.device;
  }
}

TEST(TblmakeDrive, WithoutCddeviceTheSrDevicesAreTried) {
  // Any of the eight could open and change the result, so the test runs only where none exists.
  for (int i = 0; i < 8; ++i) {
    struct stat st;
    if (stat(("/dev/sr" + std::to_string(i)).c_str(), &st) == 0) GTEST_SKIP() << "this machine has /dev/sr" << i;
  }
  RunResult r = tblmake({});
  EXPECT_EQ(r.out, "No CD-ROM drive found.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace yomido::test
