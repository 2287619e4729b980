// Catalogs, book selection and the index directory, seen from outside:
// the bytes the programs write for discs of each layout.
#include <gtest/gtest.h>

#include "tests/book/discs.h"

namespace yomido::test {
namespace {

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A disc written into a temporary directory, lower-case or upper-case.
struct DiscDir {
  // `under` places the disc in a subdirectory, which gives a test a root of chosen depth and
  // letter case. tmp belongs to the struct, so keep the DiscDir alive while a program runs on its
  // root.
  explicit DiscDir(const Disc& disc, bool upper_case = false, const std::string& under = "") {
    root = under.empty() ? tmp.path() : tmp.path() + "/" + under;
    disc.write(root, upper_case);
  }
  // The drive path as cdopen writes it in its debug lines.
  std::string opened(const std::string& name) const { return lowered(root + "/" + name); }

  TempDir tmp;
  std::string root;
};

// An empty drive leaves CDDRIVE out of the map instead of passing an empty value, which is how
// tests reach the error for an unset drive. An empty program name stands for the full program.
RunResult yomido(const std::string& drive, std::vector<std::string> args, const std::string& program = "") {
  std::map<std::string, std::string> env;
  if (!drive.empty()) env["CDDRIVE"] = drive;
  return run({program.empty() ? yomido_path() : program, std::move(args), env});
}

// Needs a newline on both sides, so text that opens the output is not found, nor is a line that
// merely contains the wanted one.
bool has_line(const std::string& out, const std::string& line) {
  return out.find("\n" + line + "\n") != std::string::npos;
}

TEST(Catalog, ListingOfEachLayout) {
  struct Case {
    const char* what;
    Disc disc;
    std::string listing;
  } cases[] = {
      {"EPWING, two books", epwing_disc(), epwing_catalog_listing()},
      {"EB", eb_disc(), eb_catalog_listing()},
      {"Heibonsha: the title alone", heibonsha_disc(), padded_title("世界大百科事典", 40) + "\n"},
  };
  for (const Case& c : cases) {
    for (bool upper : {false, true}) {
      DiscDir d(c.disc, upper);
      RunResult r = yomido(d.root, {"-C"});
      EXPECT_EQ(r.out, c.listing) << c.what << (upper ? ", upper case" : "");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
      r = yomido(d.root, {"-C"}, lite_path());
      EXPECT_EQ(r.out, c.listing) << c.what << ", compact";
    }
  }
}

TEST(Catalog, EnglishTitlesAreBytes) {
  Disc disc{Layout::epwing, {{{"New Dictionary", "NEW", true}, eiwa_book()}}};
  DiscDir d(disc);
  RunResult r = yomido(d.root, {"-E", "-C"});
  EXPECT_EQ(r.out, "-B0 ; New Dictionary : NEW\n");
}

// The same report is taken before and after -C, so the change comes from reading the catalog. The
// word expected afterwards has 0x00400000 more than the 0x00100000 in NoCatalogAndNoDrive, where
// no catalog was found.
TEST(Catalog, HeibonshaTurnsTableModeOn) {
  DiscDir d(heibonsha_disc());
  RunResult r = yomido(d.root, {"-A", "-C", "-A"});
  // Searching from offset 1 skips the report that begins the output, so `second` is where the one
  // after -C starts.
  size_t second = r.out.find("-D/CDDRIVE", 1);
  ASSERT_NE(second, std::string::npos);
  std::string before = r.out.substr(0, second), after = r.out.substr(second);
  EXPECT_TRUE(has_line(before, sj("\tＥＰＷＩＮＧ（12cmＣＤ）")));
  EXPECT_TRUE(has_line(after, sj("\t平凡社世界大百科")));
  EXPECT_TRUE(has_line(after, "-S/CDDEBUG=0x00500000"));
  // The built-in table is no loaded one.
  EXPECT_FALSE(has_line(after, "-F/CDFILES is defined."));
}

// The full program goes on after error 16, so -A can still report the layout left by the failed
// attempts. The compact program prints just the error number, once for each -C.
TEST(Catalog, NoCatalogAndNoDrive) {
  TempDir empty;
  RunResult r = yomido(empty.path(), {"-C", "-A"});
  std::string error16 = sj("カタログ・ファイルが見つかりません\n") + "error 16.\n" + contact_lines();
  EXPECT_EQ(r.out.substr(0, error16.size()), error16);
  // The last attempt was the Heibonsha catalog.
  EXPECT_TRUE(has_line(r.out, sj("\t平凡社世界大百科")));
  EXPECT_TRUE(has_line(r.out, "-S/CDDEBUG=0x00100000"));

  r = yomido("", {"-C", "-B0"});
  EXPECT_EQ(r.out, sj("CD-ROM のドライブを設定してください\n（環境変数 CDDRIVE、もしくは -D オプション）\n") +
                       "error 1.\n" + contact_lines());

  EXPECT_EQ(yomido(empty.path(), {"-C", "-C"}, lite_path()).out, "error 16\nerror 16\n");
  EXPECT_EQ(yomido("", {"-C"}, lite_path()).out, "error 1\n");
}

// Book 0 on this disc is the eiwa book and book 1 the kokugo book, the reverse of the EPWING disc;
// without -B, book 0 is read.
TEST(BookChoice, EbSecondBookUnderItsDirectory) {
  DiscDir d(eb_disc());
  RunResult r = yomido(d.root, {"-B1", "-V"});
  EXPECT_EQ(r.out, kokugo_listing());
  r = yomido(d.root, {"-V"});
  EXPECT_EQ(r.out, eiwa_listing());
  // The catalog walk tries "catalogs" first, then opens jiten/start.
  r = yomido(d.root, {"-B1", "-S0x4000", "-P1"});
  // A handle of -1 marks a failed open. Handle 3 appears for the catalog and again for the book,
  // so the catalog has been closed by then.
  std::string expected = "close -1\nOpen file " + d.opened("catalogs") + " as -1.\nOpen file " + d.opened("catalog") +
                         " as 3.\nOpen file " + d.opened("jiten/start") + " as 3.\n";
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

// The disc has books 0 and 1, so 2 is the first number out of range. -B-1 prints the catalog
// listing, and reading position 0x800 after it ends in the same error.
TEST(BookChoice, BookNumberBeyondTheCatalog) {
  DiscDir d(epwing_disc());
  RunResult r = yomido(d.root, {"-B-1", "0x800"});
  EXPECT_EQ(r.out, epwing_catalog_listing() + sj("文書番号が不適当です（-B オプション）\n") + "error 17.\n" +
                       contact_lines());
  r = yomido(d.root, {"-B2", "-V"});
  EXPECT_EQ(r.out, sj("文書番号が不適当です（-B オプション）\n") + "error 17.\n" + contact_lines());
  EXPECT_EQ(yomido(d.root, {"-B2", "-M"}, lite_path()).out, "error 17\n");
}

TEST(BookChoice, BookFileNeedsNoCatalog) {
  DiscDir eb(eb_disc());
  TempDir t;
  std::string file = t.write("Book.Dat", eiwa_book());
  // The layout found before stays; the file is opened exactly as named.
  RunResult r = yomido(eb.root, {"-C", "-N" + file, "-S0x4000", "-V", "-S", "-A"});
  EXPECT_EQ(r.out.find("Open file"), std::string::npos);
  EXPECT_NE(r.out.find(eiwa_listing().substr(0, 40)), std::string::npos);
  EXPECT_TRUE(has_line(r.out, sj("\t電子ブック")));
  EXPECT_TRUE(has_line(r.out, "-N/CDFILE = " + file));

  r = yomido("", {"-N" + file, "-V"});
  EXPECT_EQ(r.out, eiwa_listing());
  // Not through the DOS-style lookup: another case is another name.
  r = yomido("", {"-N" + t.file("book.dat"), "-V"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "yomido: " + t.file("book.dat") + ": No such file or directory\n");
}

TEST(BookChoice, DriveChangeAfterHeibonshaKeepsTableMode) {
  DiscDir a(heibonsha_disc());
  TempDir b;
  // The second drive has the files of the table and no catalog at all.
  write_split_book(b.path(), eiwa_book(), heibonsha_files());
  RunResult r = yomido(a.root, {"-C", "-D" + b.path(), "-V", "-A"});
  // 40 two-byte columns are 80 bytes and the newline makes 81, so the index listing must start at
  // offset 81.
  EXPECT_EQ(r.out.substr(0, 81), padded_title("世界大百科事典", 40) + "\n");
  EXPECT_EQ(r.out.substr(81, eiwa_listing().size()), eiwa_listing());
  EXPECT_TRUE(has_line(r.out, "-S/CDDEBUG=0x00500000"));
}

TEST(IndexDirectory, ListingWithCompoundDefinitions) {
  for (const Disc& disc : {epwing_disc(), heibonsha_disc()}) {
    DiscDir d(disc);
    RunResult r = yomido(d.root, {"-V"});
    EXPECT_EQ(r.out, kokugo_listing());
    EXPECT_EQ(r.err, "");
  }
  DiscDir d(epwing_disc());
  EXPECT_EQ(yomido(d.root, {"-B1", "-V", "-B0", "-V"}).out, eiwa_listing() + kokugo_listing());
  EXPECT_EQ(yomido(d.root, {"-V"}, lite_path()).out, "error 26\n");
}

TEST(IndexDirectory, CompoundDefinitionChosenByNumber) {
  DiscDir d(epwing_disc());
  struct Case {
    std::string x;
    std::string mode_line;
    int32_t pages;
  } cases[] = {
      // The first sub-index of 0x80 or above: 0x91 of the second definition.
      {"-X2", "-X2: 複合検索(0x91)", 3},
      // None qualifies: index_id keeps the ID examined last.
      {"-X1", "-X1: 複合検索(0x6)", 1},
      // Beyond the definitions: nothing is examined.
      {"-X5", "-X5: 複合検索", 1},
  };
  for (const Case& c : cases) {
    RunResult r = yomido(d.root, {c.x, "-#255", "-A"});
    EXPECT_TRUE(has_line(r.out, sj(c.mode_line))) << c.x << "\n" << r.out;
    EXPECT_TRUE(has_line(r.out, "Index Pages=" + std::to_string(c.pages))) << c.x;
  }
  RunResult r = yomido(d.root, {"-#144", "-A"});
  EXPECT_TRUE(has_line(r.out, "Index Pages=2"));
}

// Book 1 here is the eiwa book. -M finds no menu page for it, and the 0 in the message is the page
// number that was refused.
TEST(IndexDirectory, MissingPartIsErrorEight) {
  DiscDir d(epwing_disc());
  RunResult r = yomido(d.root, {"-B1", "-M"});
  EXPECT_EQ(r.out, sj("ページ番号が不正です(0)\n") + "error 8.\n" + contact_lines());
}

TEST(TableMode, PositionsBeforeTheFirstFile) {
  DiscDir d(heibonsha_disc());
  // As a signed 32-bit number 0xFFFFFFFF is -1, and 2047 is -1 modulo 2048. The expected text has
  // no newline between the cdseek message and the error line.
  RunResult r = yomido(d.root, {"0xFFFFFFFF"});
  EXPECT_EQ(r.out, "cdseek error at -1(0:2047)error 6.\n" + contact_lines());
  EXPECT_EQ(yomido(d.root, {"0xFFFFFFFF"}, lite_path()).out, "error 6\n");
}

TEST(TableMode, BoundaryOfTheFirstFileOfTheBuiltInTable) {
  for (bool upper : {false, true}) {
    DiscDir d(heibonsha_disc(), upper);
    // Both positions go in one run, so the second read finds both files open: it expects seeks on
    // handles 4 and 3 but no further open.
    RunResult r = yomido(d.root, {"-S0x4000", "2047", "2048"});
    std::string start = d.opened("start");
    // The text at 2048 is 4B5C 4A38, two words, so the next item is at 2048 + 4 = 2052. Started
    // one byte early, the pairs shift: 004B at 2047, 5C4A at 2049 (printed as 9E C8) and a third
    // word at 2051, which puts the next item at 2053.
    EXPECT_EQ(r.out, "close -1\nOpen file " + d.opened("catalogs") + " as -1.\nOpen file " + d.opened("catalog") +
                         " as -1.\nOpen file " + d.opened("catalog/catalog1") + " as 3.\nOpen file " + start +
                         " as 3.\ncdseek(2047,0) on 3\n"
                         // The word at 2047 joins the last byte of start and the first of kana.idx.
                         "cdword retry\ncdseek(2047,0) on 3\ncdbyte retry\ncdseek(2048,0) on 3\nOpen file " +
                         d.opened("index/kana.idx") + " as 4.\n[004B]\x9E\xC8\x8C}<<End of data>>\n" +
                         sj("\n<次項目:2053>\n\n") + "cdseek(0,0) on 4\ncdseek(2048,0) on 3\n" + sj("本文") +
                         "<<End of data>>\n" + sj("\n<次項目:2052>\n\n") +
                         "close 3(start)\nclose 4(index/kana.idx)\n")
        << (upper ? "upper case" : "lower case");
  }
}

TEST(TableMode, LoadedTableOfASplitBook) {
  TempDir t;
  std::string table = write_split_book(t.path() + "/disc", kokugo_book(),
                                       {{0, "dir/first"}, {2, "dir/second"}, {5, "dir/third"}});
  EXPECT_EQ(table, "     0,\tdir/first\n     2,\tdir/second\n     5,\tdir/third\n");
  t.write("disc.tbl", table);
  RunResult r = run({yomido_path(), {"-V"}, {{"CDDRIVE", t.path() + "/disc"}, {"CDFILES", t.file("disc.tbl")}}});
  EXPECT_EQ(r.out, kokugo_listing());
  // The compound definitions lie in the third file: each file is opened once.
  r = run({yomido_path(), {"-S0x4000", "-V"}, {{"CDDRIVE", t.path() + "/disc"}, {"CDFILES", t.file("disc.tbl")}}});
  std::string lower = lowered(t.path() + "/disc/");
  // Comparing find with 0 means the output must begin with this text. The seek names handle -1
  // because no file is open yet.
  EXPECT_EQ(r.out.find("cdseek(0,0) on -1\nOpen file " + lower + "dir/first as 3.\n"), 0u) << r.out;
  EXPECT_NE(r.out.find("Open file " + lower + "dir/third as 4.\n"), std::string::npos);
  EXPECT_EQ(r.out.find("dir/second as"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\nclose 3(dir/first)\nclose 4(dir/third)\n"));
}

TEST(AddDot, NamesWithoutExtensionGetADot) {
  DiscDir ep(epwing_disc());
  // 0x4200 joins 0x4000, used alone elsewhere for the trace lines, with 0x200, used alone in this
  // test's last run.
  RunResult r = yomido(ep.root, {"-S0x4200", "-C"});
  EXPECT_EQ(r.out, "close -1\nOpen file " + ep.opened("catalogs.") + " as 3.\n" + epwing_catalog_listing() +
                       "close -1\n");
  DiscDir eb(eb_disc(), true);
  r = yomido(eb.root, {"-S0x4200", "-C", "-B1", "-M"});
  // The catalog files are opened once for -C and again for the book choice. The names on this disc
  // are upper case, yet the trace shows them in lower case.
  std::string expected = "close -1\nOpen file " + eb.opened("catalogs.") + " as -1.\nOpen file " +
                         eb.opened("catalog.") + " as 3.\n" + eb_catalog_listing() + "close -1\n" + "close -1\n" +
                         "Open file " + eb.opened("catalogs.") + " as -1.\nOpen file " + eb.opened("catalog.") +
                         " as 3.\nOpen file " + eb.opened("jiten/start.") + " as 3.\n";
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  // The book was read: -M found the menu and went to its page.
  EXPECT_NE(r.out.find("cdseek(4096,0) on 3\n"), std::string::npos);
  // data/honmon has an extension-less name too: catalogs. and honmon. open.
  r = yomido(ep.root, {"-S0x200", "-V"});
  EXPECT_EQ(r.out, kokugo_listing());
}

TEST(UpperCaseCopies, GiveTheSameBytes) {
  std::vector<std::vector<std::string>> commands = {
      {"-C"}, {"-V"}, {"-B1", "-V"}, {"-X2", "-#255", "-A"}, {"-B1", "-C", "-B3", "-M"},
  };
  for (const Disc& disc : {epwing_disc(), eb_disc(), heibonsha_disc()}) {
    DiscDir lower(disc, false, "drive");
    // The two roots differ in length and in the letter case of their parent directories, so
    // changing the case of the whole path would not find this disc where case counts.
    DiscDir upper(disc, true, "home/Ann/Books");
    for (const auto& args : commands) {
      RunResult a = yomido(lower.root, args);
      RunResult b = yomido(upper.root, args);
      // The settings report names the drive; nothing else may differ.
      std::string expected = a.out;
      size_t at = expected.find(lower.root);
      // Output without a settings report does not contain the root and is compared as it is. One
      // occurrence is replaced, so this relies on the root appearing once.
      if (at != std::string::npos) expected.replace(at, lower.root.size(), upper.root);
      EXPECT_EQ(b.out, expected) << args[0];
      EXPECT_EQ(b.status, a.status);
    }
  }
}

}  // namespace
}  // namespace yomido::test
