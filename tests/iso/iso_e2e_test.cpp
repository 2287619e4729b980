// The reader run on disc images: images that genisoimage and xorriso make
// of the freepwing books, of built EB and Heibonsha discs and of a split
// book with the table that tblmake prints from the same image give byte for
// byte what the same discs give as directories. Names given exactly stay
// names on the file system, and damaged images find nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <unistd.h>

#include "tests/book/discs.h"
#include "tests/support/iso_writer.h"
#include "tests/support/run.h"
#include "tests/support/text_writer.h"

namespace yomido::test {
namespace {

const std::string FREEPWING = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";
const std::map<std::string, std::string> tool_env{{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};

std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    std::string path = dir + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// An image of a tree made by a tool (genisoimage, or xorriso with its
// options); the tool's options come before the output and the tree.
std::string make_image(const std::string& iso, const std::vector<std::string>& command,
                       const std::vector<std::string>& trees, const std::string& cwd = "") {
  std::string program = tool(command.at(0));
  if (program.empty()) {
    ADD_FAILURE() << command[0] << " is not installed (scripts/setup)";
    return "";
  }
  std::vector<std::string> args(command.begin() + 1, command.end());
  args.push_back("-o");
  args.push_back(iso);
  args.insert(args.end(), trees.begin(), trees.end());
  RunResult r = run({program, args, tool_env, "", "", cwd});
  EXPECT_EQ(r.status, 0) << r.err;
  return iso;
}

RunResult reader(const std::string& program, const std::string& drive, std::vector<std::string> args,
                 std::map<std::string, std::string> env = {}) {
  env["CDDRIVE"] = drive;
  return run({program, std::move(args), env});
}

// Equal bytes, or where they part (the whole texts are too long to show).
testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  size_t at = std::mismatch(got.begin(), got.begin() + static_cast<long>(std::min(got.size(), want.size())),
                            want.begin())
                  .first -
              got.begin();
  size_t from = at < 40 ? 0 : at - 40;
  return testing::AssertionFailure() << "they part at byte " << at << " of " << got.size() << " / " << want.size()
                                     << ": got \"" << got.substr(from, 120) << "\"\nwant \"" << want.substr(from, 120)
                                     << "\"";
}

// The same commands on the disc as a directory and as an image: the same
// bytes. The directory's run must itself be a clean one.
void expect_same(const std::string& what, const std::string& directory, const std::string& image,
                 const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
                 const std::string& program = yomido_path()) {
  RunResult want = reader(program, directory, args, env);
  EXPECT_EQ(want.err, "") << what;
  EXPECT_EQ(want.out.find("error "), std::string::npos) << what << ": " << want.out.substr(0, 2000);
  EXPECT_GT(want.out.size(), 100u) << what;
  RunResult got = reader(program, image, args, env);
  EXPECT_TRUE(same_bytes(got.out, want.out)) << what;
  EXPECT_EQ(got.err, want.err) << what;
  EXPECT_EQ(got.status, want.status) << what;
}

// The commands that show every kind of output of a book: the catalog, the
// parts, menu and rights notice, positions, prefix, suffix and conditional
// searches, a gaiji dump, for both books of the disc.
std::vector<std::string> freepwing_commands() {
  return {"-C",         "-V",          "-M",          "-U",         "2050",        "4196",
          sj("たいさく"), sj("かな"),     "-R",          sj("さく"),    "-J",          sj("心"),
          "-K",         "-#",          "-B1",         "-V",         "-U",          "book",
          "-R",         "ary",         "-K",          "-L3",        "2194",        "-#"};
}

TEST(BooksInImages, FreepwingDiscGivesWhatItsDirectoryGives) {
  struct Case {
    const char* what;
    std::vector<std::string> command;
  } cases[] = {
      {"genisoimage, plain ISO 9660", {"genisoimage", "-quiet"}},
      {"genisoimage, Rock Ridge", {"genisoimage", "-quiet", "-R"}},
      {"genisoimage, Rock Ridge and Joliet", {"genisoimage", "-quiet", "-R", "-J"}},
      {"xorriso, Rock Ridge", {"xorriso", "-as", "mkisofs", "-quiet", "-R"}},
  };
  for (const Case& c : cases) {
    TempDir d;
    std::string iso = make_image(d.file("Freepwing.ISO"), c.command, {FREEPWING});
    if (iso.empty()) continue;
    // The drive path as typed: upper and lower case do not count, and the
    // image may be named with or without a "/" after it.
    expect_same(c.what, FREEPWING, d.path() + "/freepwing.iso", freepwing_commands());
    expect_same(c.what, FREEPWING, d.path() + "/FREEPWING.iso/", {"-B1", "-V", "2194"});
    expect_same(std::string(c.what) + ", dots added", FREEPWING, d.path() + "/freepwing.iso",
                {"-S0x200", "-C", "-V", "2050"});
    expect_same(std::string(c.what) + ", compact program", FREEPWING, d.path() + "/freepwing.iso",
                {"-C", "-M", "-U", "2050", sj("たいさく"), "-B1", "book"}, {}, lite_path());
  }
}

TEST(BooksInImages, DrivePathsBelowTheImagesRoot) {
  TempDir d;
  std::string iso = make_image(d.file("discs.iso"), {"genisoimage", "-quiet", "-R", "-graft-points"},
                               {"SUB/DISC1/=" + FREEPWING});
  if (iso.empty()) return;
  expect_same("-D image/SUB/DISC1", FREEPWING, iso + "/SUB/DISC1", freepwing_commands());
  RunResult none = reader(yomido_path(), iso + "/SUB", {"-C"});
  EXPECT_EQ(none.out, sj("カタログ・ファイルが見つかりません\n") + "error 16.\n" + contact_lines());
}

TEST(BooksInImages, TheOpenLineShowsThePathIntoTheImage) {
  TempDir d;
  std::string iso = make_image(d.file("fp.iso"), {"genisoimage", "-quiet"}, {FREEPWING});
  if (iso.empty()) return;
  std::string lowered = iso;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  RunResult r = reader(yomido_path(), iso, {"-S0x4000", "-B1", "-V"});
  EXPECT_NE(r.out.find("Open file " + lowered + "/catalogs as 3.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Open file " + lowered + "/eiwa/data/honmon as 3.\n"), std::string::npos) << r.out;
}

// A book with a gaiji font part (0xF1): two 16-dot characters from A121.
std::string book_with_font() {
  Bytes font;
  font.zeros(8).u8(16).u8(16).u16(0xA121).u16(2).align(PAGE);
  for (int row = 0; row < 16; ++row) font.u16(row % 2 ? 0x8001 : 0x7FFE);
  for (int row = 0; row < 16; ++row) font.u16(0x0100u << (row % 8));
  BookImage img;
  img.add_part(0x00, Bytes().jis("本文").data);
  img.add_part(0xF1, font.data);
  return img.bytes();
}

TEST(BooksInImages, EbAndHeibonshaDiscs) {
  Disc eb = eb_disc();
  eb.books.push_back({{"外字辞典", "GAIJI"}, book_with_font()});
  struct Case {
    const char* what;
    Disc disc;
    std::vector<std::string> commands;
    std::string shows;  // a text the output holds
  } cases[] = {
      {"EB disc", eb, {"-C", "-V", "2048", "-B1", "-V", "-M", "-U", "2048", "-B2", "-V", "-#"},
       "* GAIJI width=16, hight=16, code=A121-, 2 chars\n"},
      {"Heibonsha disc, the built-in table", heibonsha_disc(), {"-C", "-V", "-M", "-U", "2048", "-C"},
       sj("世界大百科事典")},
  };
  for (const Case& c : cases) {
    TempDir d;
    c.disc.write(d.file("disc"), true);
    std::string iso = make_image(d.file("disc.iso"), {"genisoimage", "-quiet"}, {d.file("disc")});
    if (iso.empty()) continue;
    expect_same(c.what, d.file("disc"), iso, c.commands);
    EXPECT_NE(reader(yomido_path(), iso, c.commands).out.find(c.shows), std::string::npos) << c.what;
  }
}

// The end of a book read from an image is the end of its file, not of the
// image: a survey whose part claims more pages than the book holds stops
// there with the same "End of file" line as on the directory.
TEST(BooksInImages, TheEndOfABookIsTheEndOfItsFile) {
  BookImage book;
  book.add_part(0x00, Bytes().jis("本文").data);
  book.add_part(0x71, Text().chars("本文").line().bytes(), 3);
  Disc disc{Layout::epwing, {{{"国語辞典", "KOKUGO"}, book.bytes()}}};
  // A file after the book, so that the image runs on past the book's end.
  disc.files.push_back({"zzz/after", std::string(8192, 'z')});
  TempDir d;
  disc.write(d.file("disc"), true);
  std::string iso = make_image(d.file("disc.iso"), {"genisoimage", "-quiet"}, {d.file("disc")});
  if (iso.empty()) return;
  RunResult want = reader(yomido_path(), d.file("disc"), {"-T0x71"});
  EXPECT_EQ(want.err, "4100: 1F0A 0000 0000 0000 0000 0000 0000 0000 0\nEnd of file, 4096(2 page)left.\n");
  RunResult got = reader(yomido_path(), iso, {"-T0x71"});
  EXPECT_TRUE(same_bytes(got.out, want.out));
  EXPECT_EQ(got.err, want.err);
  EXPECT_EQ(got.status, want.status);
}

std::string padded_number(long n) {
  char text[16];
  std::snprintf(text, sizeof text, "%6ld", n);
  return text;
}

// The start tblmake gives a file of the image (its first sector − 1427).
long start_of(const std::string& table, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(table, m, std::regex("(?:^|\n) *(-?[0-9]+),\t" + name + "\n"))) return 1L << 30;
  return std::stol(m[1]);
}

// The kokugo book of the freepwing disc spread over four files, laid out
// in an image so that its first file begins at sector 1427, as on discs
// whose books tblmake lists: a padding file goes first, sized by a first try.
struct SplitDisc {
  std::string tree;   // the files as copied from the disc: upper-case names
  std::string iso;
  std::string table;  // what tblmake prints from the image
};

SplitDisc split_disc(const TempDir& d) {
  SplitDisc s;
  s.tree = d.file("split");
  std::string book = read_file(FREEPWING + "/kokugo/data/honmon");
  write_split_book(s.tree, book, {{0, "START"}, {1, "TEXT/HONMON.DAT"}, {4, "INDEX/KANA.IDX"}, {6, "INDEX/GO.IDX"}},
                   true);
  std::string order = d.write("order",
                              "split/PAD 100\nsplit/START 90\nsplit/TEXT/HONMON.DAT 80\n"
                              "split/INDEX/KANA.IDX 70\nsplit/INDEX/GO.IDX 60\n");
  size_t pad_sectors = 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    d.write("split/PAD", std::string(pad_sectors * 2048, 'p'));
    s.iso = make_image(d.file("split.iso"), {"genisoimage", "-quiet", "-sort", order}, {"split"}, d.path());
    if (s.iso.empty()) return s;
    RunResult t = run({program_path("tblmake"), {}, {{"CDDEVICE", s.iso}}});
    s.table = t.out;
    long start = start_of(s.table, "START\\.;1");
    if (start == 0) break;
    pad_sectors = static_cast<size_t>(static_cast<long>(pad_sectors) - start);
  }
  return s;
}

TEST(BooksInImages, SplitBookWithTheTableTblmakePrintsFromTheImage) {
  TempDir d;
  SplitDisc s = split_disc(d);
  if (s.iso.empty()) return;
  // The table as tblmake writes it: names with their version suffix.
  EXPECT_EQ(start_of(s.table, "START\\.;1"), 0) << s.table;
  EXPECT_NE(s.table.find(padded_number(1) + ",\ttext/HONMON.DAT;1\n"), std::string::npos) << s.table;
  EXPECT_NE(s.table.find(padded_number(4) + ",\tindex/KANA.IDX;1\n"), std::string::npos) << s.table;
  EXPECT_NE(s.table.find(padded_number(6) + ",\tindex/GO.IDX;1\n"), std::string::npos) << s.table;
  std::string table = d.write("split.tbl", s.table);

  // A copy as a disc mounted on Linux shows it: lower case, no versions.
  std::string mounted = d.file("mounted");
  for (const auto& e : std::filesystem::recursive_directory_iterator(s.tree)) {
    if (!e.is_regular_file()) continue;
    std::string relative = std::filesystem::relative(e.path(), s.tree).string();
    std::transform(relative.begin(), relative.end(), relative.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    write_disc_file(mounted, relative, read_file(e.path().string()));
  }

  std::vector<std::string> commands = {"-V", "-M", "-U", "2050", "4196", sj("たいさく"), "-R", sj("さく"),
                                       "-J", sj("心"), "-L3", "6000"};
  std::vector<std::string> with_table = commands;
  with_table.insert(with_table.begin(), "-F" + table);
  expect_same("-F, copied disc", s.tree, s.iso, with_table);
  expect_same("-F, mounted disc", mounted, s.iso, with_table);
  expect_same("CDFILES, copied disc", s.tree, s.iso, commands, {{"CDFILES", table}});

  // Through the table the split book reads as the whole book does.
  RunResult whole = reader(yomido_path(), FREEPWING, commands);
  RunResult split = reader(yomido_path(), s.iso, commands, {{"CDFILES", table}});
  EXPECT_TRUE(same_bytes(split.out, whole.out));
  EXPECT_EQ(split.err, "");
}

TEST(BooksInImages, NamesGivenExactlyStayOnTheFileSystem) {
  TempDir d;
  d.write("tree/g.dmp", "");
  d.write("tree/split.tbl", "0,\tkokugo/data/honmon\n");
  std::filesystem::copy(FREEPWING, d.file("tree"), std::filesystem::copy_options::recursive);
  std::string iso = make_image(d.file("fp.iso"), {"genisoimage", "-quiet"}, {d.file("tree")});
  if (iso.empty()) return;
  std::string before = read_file(iso);
  auto not_a_directory = [](const std::string& name) { return name + ": Not a directory\n"; };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string out, err;
  } cases[] = {
      {"-N", {"-N" + iso + "/kokugo/data/honmon", "-V"}, {}, "",
       "yomido: " + not_a_directory(iso + "/kokugo/data/honmon")},
      {"-F", {"-F" + iso + "/split.tbl"}, {}, "error 10.\n" + contact_lines(), not_a_directory(iso + "/split.tbl")},
      {"CDFILES", {"-A"}, {{"CDFILES", iso + "/split.tbl"}}, "", not_a_directory(iso + "/split.tbl")},
      {"-G", {"-G" + iso + "/g.dmp"}, {},
       sj("外字定義ファイルがみつかりません\n") + "error 11.\n" + contact_lines(), not_a_directory(iso + "/g.dmp")},
      {"-O", {"-O" + iso + "/out", "-B1", "-U"}, {},
       "Test English-Japanese dictionary.\n" + sj("\n<次項目:4176>\n\n"), not_a_directory(iso + "/out")},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env = c.env;
    env["CDDRIVE"] = iso;
    RunResult r = run({yomido_path(), c.args, env});
    if (c.env.count("CDFILES")) {
      // Start-up reports the error; the book is then read from its catalog.
      EXPECT_EQ(r.out.substr(0, 9), "error 10.") << c.what;
      EXPECT_NE(r.out.find("-D/CDDRIVE = " + iso + "/"), std::string::npos) << c.what;
      EXPECT_EQ(r.out.find("-F/CDFILES"), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(r.out, c.out) << c.what;
    }
    EXPECT_EQ(r.err, c.err) << c.what;
  }
  EXPECT_EQ(read_file(iso), before);
}

TEST(BooksInImages, GaijiFileOfMinusDollarStaysOnTheFileSystem) {
  TempDir d;
  std::string iso = make_image(d.file("fp.iso"), {"genisoimage", "-quiet"}, {FREEPWING});
  if (iso.empty()) return;
  std::string font = iso + "/kokugo/gaiji/gai16f";
  RunResult r = reader(yomido_path(), iso, {"-$" + font});
  EXPECT_EQ(r.out, sj("外字ファイルがみつかりません\n") + "error 25.\n" + contact_lines());
  EXPECT_EQ(r.err, font + ": Not a directory\n");
  // The same font as a file of the file system is dumped.
  RunResult real = reader(yomido_path(), iso, {"-$" + FREEPWING + "/kokugo/gaiji/gai16f"});
  EXPECT_NE(real.out.find("* GAIJI"), std::string::npos) << real.out;
}

// A built EPWING disc whose records are damaged in the ways given: each
// makes its file not found, as a disc without that file would.
TEST(BooksInImages, DamagedImagesAreDiscsWithoutTheFile) {
  std::string catalogs = epwing_catalog({{"国語辞典", "KOKUGO"}});
  std::string book = kokugo_book();
  auto disc = [&](IsoRecord catalogs_record, uint32_t kokugo_extent) {
    IsoImage image;
    image.put(30, 0, catalogs);
    image.put(31, 0, book);
    image.directory(22, 21, {iso_file("HONMON.;1", 31, static_cast<uint32_t>(book.size()))});
    image.directory(21, 20, {iso_dir("DATA", 22)});
    uint32_t root = image.directory(20, 20, {catalogs_record, iso_dir("KOKUGO", kokugo_extent)});
    image.volume(20, 20, root);
    return image;
  };
  IsoRecord good = iso_file("CATALOGS.;1", 30, static_cast<uint32_t>(catalogs.size()));
  IsoRecord outside = good, name_past = good;
  outside.extent = 5000;
  name_past.length_byte = 36;
  TempDir d;
  std::string healthy = d.write("healthy.iso", disc(good, 21).bytes());
  RunResult fine = reader(yomido_path(), healthy, {"-C", "-V"});
  EXPECT_EQ(fine.out, "-B0 ; " + padded_title("国語辞典", 40) + " : KOKUGO\n" + kokugo_listing());

  const std::string no_catalog = sj("カタログ・ファイルが見つかりません\n") + "error 16.\n" + contact_lines();
  const std::string iso = d.file("damaged.iso");
  const std::string not_found = ": No such file or directory\n";
  struct Case {
    const char* what;
    IsoImage image;
    std::string out, err;
  } cases[] = {
      {"catalogs outside the image", disc(outside, 21), no_catalog, "yomido: " + iso + "/catalogs" + not_found},
      {"a name past its record", disc(name_past, 21), no_catalog, "yomido: " + iso + "/catalogs" + not_found},
      // The book's directory loops back to the root: its main file is not
      // found, and it is named.
      {"a loop", disc(good, 20), "",
       "yomido: " + iso + "/KOKUGO/data/honmon" + not_found},
  };
  for (const Case& c : cases) {
    d.write("damaged.iso", c.image.bytes());
    RunResult r = reader(yomido_path(), iso, {c.out == no_catalog ? "-C" : "-V"});
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }

  // In table mode a damaged record is a file that cannot be opened.
  std::string table = d.write("t.tbl", "0,\tcatalogs\n1,\tkokugo/data/honmon\n");
  RunResult r = reader(yomido_path(), d.write("damaged.iso", disc(good, 900).bytes()), {"-F" + table, "2048"});
  EXPECT_EQ(r.out, "error 4.\n" + contact_lines());
  EXPECT_EQ(r.err, "kokugo/data/honmon: No such file or directory\n");
}

}  // namespace
}  // namespace yomido::test
