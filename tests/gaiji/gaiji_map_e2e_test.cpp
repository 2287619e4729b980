// The console reader with gaiji maps, on a built disc whose text and index
// keys hold gaiji: the mapped characters in UTF-8, EUC-JP and Shift-JIS,
// a .DMP table before the map, half- and full-width codes, the places a
// map comes from, its bad lines, -A, a search with a mapped character, and
// the compact program, which has no maps.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/console/console_support.h"
#include "tests/search/search_fixture.h"

namespace yomido::test {
namespace {

// Text: じしょ B021 ： [narrow A121] A121 B022 B023 B024 B025 の本文.
// Index 0x91: じしょ+B021 (that item), then みず.
struct GaijiBook {
  static constexpr int32_t BASE = 2048;
  int32_t item = 0, next = 0, mizu = 0, mizu_next = 0, end = 0;
  BookImage image;

  GaijiBook() {
    Bytes b;
    auto here = [&] { return BASE + static_cast<int32_t>(b.size()); };
    item = here();
    b.u16(0x1F02).jis("じしょ").u16(0xB021).jis("：");
    b.u16(0x1F04).u16(0xA121).u16(0x1F05);
    b.u16(0xA121).u16(0xB022).u16(0xB023).u16(0xB024).u16(0xB025).jis("の本文").u16(0x1F0A).u16(0x1F03);
    next = here();
    mizu = here();
    b.u16(0x1F02).jis("水の本文").u16(0x1F0A).u16(0x1F03);
    mizu_next = here();
    int32_t h_jisho = here();
    b.jis("じしょ").u16(0xB021).u16(0x1F0A);
    int32_t h_mizu = here();
    b.jis("みず").u16(0x1F0A);
    end = here();
    b.u16(0);
    image.add_part(0x00, b.data);
    IndexPage leaf = IndexPage::leaf();
    leaf.entry(key_bytes("じしょ") + "\xB0\x21", item, h_jisho).entry(key_bytes("みず"), mizu, h_mizu);
    image.add_part(0x91, pages({leaf}));
  }
};

const std::string MAP =
    "# the test book's map\n"
    "zB021\tu00E9\te\n"
    "hA121\tu00E0\ta\n"
    "zA121\tu00C0\tA\n"
    "zB022\tu2603\t(snow)\n"  // in UTF-8 alone
    "zB023\t-\n"
    "zB024\tu4E38\n";         // 丸, in Shift-JIS itself

// A disc with the book in GAIJI; the map beside it unless told otherwise.
struct GaijiDisc {
  TempDir dir;
  GaijiBook book;
  std::string root = dir.file("disc") + "/";

  explicit GaijiDisc(const std::string& map = MAP) {
    Disc disc{Layout::epwing, {{{"外字の本", "GAIJI"}, book.image.bytes()}}};
    disc.write(dir.file("disc"));
    if (!map.empty()) dir.write("disc/GAIJI.map", map);
  }
  RunResult yomido(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                   const std::string& input = "") const {
    return reader(yomido_path(), std::move(args), std::move(env), input);
  }
  RunResult reader(const std::string& program, std::vector<std::string> args, std::map<std::string, std::string> env,
                   const std::string& input = "") const {
    args.insert(args.begin(), "-D" + root);
    return run({program, std::move(args), std::move(env), input});
  }
  std::string position() const { return std::to_string(book.item); }
  std::string next_line() const { return "\n\n<次項目:" + std::to_string(book.next) + ">\n\n"; }
};

// The item as each console shows it, in UTF-8 here.
struct Shown {
  Code code;
  bool dmp;
  std::string text;
};

TEST(GaijiMapConsole, EachCodeWritesWhatItCan) {
  GaijiDisc disc;
  std::string dmp = disc.dir.write("full.dmp", "\x21\xB0" + sj("ｅ´") + std::string(1, '\0') + "\xFF\xFF" +
                                                   std::string(1, '\0'));
  Shown cases[] = {
      {Code::utf8, false, "じしょé：àÀ☃丸[B025]の本文"},
      {Code::euc, false, "じしょé：àÀ(snow)丸[B025]の本文"},
      {Code::sjis, false, "じしょe：aA(snow)丸[B025]の本文"},
      // The table's replacement wins for the code it holds.
      {Code::utf8, true, "じしょｅ´：àÀ☃丸[B025]の本文"},
      {Code::euc, true, "じしょｅ´：àÀ(snow)丸[B025]の本文"},
      {Code::sjis, true, "じしょｅ´：aA(snow)丸[B025]の本文"},
  };
  for (const Shown& c : cases) {
    std::vector<std::string> args;
    if (c.dmp) args.push_back("-G" + dmp);
    args.push_back(disc.position());
    RunResult r = disc.yomido(args, env_for(c.code));
    std::string expected = c.text + disc.next_line();
    std::string bytes;
    if (c.code == Code::utf8) bytes = expected;
    else if (c.code == Code::euc) bytes = *ExactConverter("EUC-JP-MS", "UTF-8").convert(expected);
    else bytes = sj(expected);
    EXPECT_EQ(r.out, bytes) << name_of(c.code) << (c.dmp ? " with a table" : "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(GaijiMapConsole, WithoutAMapNothingChanges) {
  const std::string bracketed = "じしょ[B021]：[A121][A121][B022][B023][B024][B025]の本文";
  GaijiDisc no_map("");
  // A map for another book: it holds none of this book's codes.
  TempDir other;
  std::string foreign = other.write("other.map", "zC021\tu00E9\nhC022\tu00E0\n");
  for (Code code : {Code::utf8, Code::euc, Code::sjis}) {
    for (const auto& env : {env_for(code), [&] {
                              auto e = env_for(code);
                              e["CDGAIJIMAP"] = foreign;
                              return e;
                            }()}) {
      RunResult r = no_map.yomido({no_map.position()}, env);
      EXPECT_EQ(r.out, in_code(code, sj(bracketed + no_map.next_line()))) << name_of(code);
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(GaijiMapConsole, SearchingWithAMappedCharacter) {
  GaijiDisc disc;
  std::string list = "<項目一覧>\nみず\n<<End of data>>\n\n<次項目:" + std::to_string(disc.book.end) + ">\n\n";
  std::string found = "じしょé：àÀ☃丸[B025]の本文" + disc.next_line() + list;
  std::map<std::string, std::string> utf8 = env_for(Code::utf8);
  RunResult typed = disc.yomido({"じしょé"}, utf8);
  EXPECT_EQ(typed.out, found);
  EXPECT_EQ(typed.err, "");
  // At the prompt, and in EUC-JP (é is 8F AB B1 there).
  RunResult prompt = disc.yomido({"--"}, utf8, "じしょé\n");
  EXPECT_EQ(prompt.out, "\nYOMIDO> " + found + "\nYOMIDO> ");
  RunResult euc = disc.yomido({euc_of(sj("じしょ")) + "\x8F\xAB\xB1"}, env_for(Code::euc));
  EXPECT_EQ(euc.out, ExactConverter("EUC-JP-MS", "UTF-8").convert("じしょé：àÀ(snow)丸[B025]の本文" + disc.next_line() + list));
  // The code typed in brackets finds the same entry.
  EXPECT_EQ(disc.yomido({"じしょ[B021]"}, utf8).out, found);

  // Without the map the character cannot be searched, as before.
  GaijiDisc no_map("");
  RunResult refused = no_map.yomido({"じしょé"}, utf8);
  EXPECT_EQ(refused.out, sjis_to_utf8(sj("検索文字列に不当な文字があります\n") + error_report(20)));
}

TEST(GaijiMapConsole, WhereTheMapComesFrom) {
  // Each place holds a map that writes B021 differently; -A names the one
  // in use.
  GaijiDisc disc("zB021\tu00E9\n");
  TempDir places;
  std::string env_file = places.write("named.map", "zB021\tu00E8\n");
  std::string env_folder = places.file("maps");
  places.write("maps/gaiji.map", "zB021\tu00EA\n");
  std::string xdg = places.file("xdg");
  places.write("xdg/yomido/maps/GAIJI.map", "zB021\tu00EB\n");
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool beside;  // the map beside the book stays
    std::string character;
    std::string map;
  } cases[] = {
      {"CDGAIJIMAP file", {{"CDGAIJIMAP", env_file}, {"XDG_DATA_HOME", xdg}}, true, "è", env_file},
      {"CDGAIJIMAP folder", {{"CDGAIJIMAP", env_folder}, {"XDG_DATA_HOME", xdg}}, true, "ê", env_folder + "/gaiji.map"},
      {"beside the book", {{"XDG_DATA_HOME", xdg}}, true, "é", disc.root + "GAIJI.map"},
      {"the user's maps", {{"XDG_DATA_HOME", xdg}}, false, "ë", xdg + "/yomido/maps/GAIJI.map"},
      {"HOME's maps", {{"HOME", places.path() + "/home"}}, false, "[B021]", ""},
  };
  for (Case& c : cases) {
    if (!c.beside) ::unlink((disc.root + "GAIJI.map").c_str());
    c.env["CDCODE"] = "UTF-8";
    RunResult r = disc.yomido({disc.position(), "-A"}, c.env);
    EXPECT_EQ(r.out.substr(0, r.out.find("：")), "じしょ" + c.character) << c.name;
    std::string line = "\nGaiji map: " + c.map + "\n";
    if (c.map.empty()) EXPECT_EQ(r.out.find("Gaiji map"), std::string::npos) << c.name;
    else EXPECT_NE(r.out.find(line), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.name;
  }
  places.write("home/.local/share/yomido/maps/gaiji.map", "zB021\tu00EC\n");
  RunResult home = disc.yomido({disc.position()}, {{"CDCODE", "UTF-8"}, {"HOME", places.path() + "/home"}});
  EXPECT_EQ(home.out.substr(0, home.out.find("：")), "じしょì");
}

TEST(GaijiMapConsole, TheReportLineComesOnlyWithAMap) {
  GaijiDisc with_map;
  GaijiDisc without("");
  std::string a = with_map.yomido({"-A"}).out;
  std::string b = without.yomido({"-A"}).out;
  std::string line = "Gaiji map: " + with_map.root + "GAIJI.map\n";
  size_t at = a.find(line);
  ASSERT_NE(at, std::string::npos);
  // Apart from the drive path, the report is the one without a map.
  a.erase(at, line.size());
  a.replace(a.find(with_map.root), with_map.root.size(), without.root);
  EXPECT_EQ(a, b);
}

TEST(GaijiMapConsole, BadLinesAreReportedOnceAndTheRestLoads) {
  GaijiDisc disc("zB021\tu00E9\nzB02X\tu00E0\nhA121\n");
  std::map<std::string, std::string> utf8 = env_for(Code::utf8);
  // Two commands on the same book: the map is read once.
  RunResult r = disc.yomido({disc.position(), disc.position()}, utf8);
  std::string path = disc.root + "GAIJI.map";
  EXPECT_EQ(r.err, "yomido: " + path + ":2: not a code such as hA121 or zB021: zB02X\n" + "yomido: " + path +
                       ":3: no value after the code\n");
  EXPECT_EQ(r.out.substr(0, r.out.find("：")), "じしょé");
  EXPECT_EQ(r.status, 0);
  // A CDGAIJIMAP that names nothing is told, and the search goes on.
  utf8["CDGAIJIMAP"] = disc.dir.file("none.map");
  RunResult missing = disc.yomido({disc.position()}, utf8);
  EXPECT_EQ(missing.err.substr(0, missing.err.find('\n') + 1),
            "yomido: CDGAIJIMAP=" + disc.dir.file("none.map") + ": no such file or folder\n");
}

TEST(GaijiMapConsole, MapInsideADiscImage) {
  GaijiDisc disc;
  const char* tool = "/usr/bin/genisoimage";
  if (::access(tool, X_OK) != 0) GTEST_SKIP() << "genisoimage is not installed (scripts/setup)";
  std::string iso = disc.dir.file("disc.iso");
  RunResult made = run({tool, {"-quiet", "-o", iso, disc.root}, {{"PATH", "/usr/bin:/bin"}}});
  ASSERT_EQ(made.status, 0) << made.err;
  RunResult r = run({yomido_path(), {"-D" + iso + "/", disc.position()}, env_for(Code::utf8)});
  EXPECT_EQ(r.out.substr(0, r.out.find("：")), "じしょé");
}

TEST(GaijiMapConsole, TheOutputFileGetsTheCharactersToo) {
  GaijiDisc disc;
  std::string file = disc.dir.file("out.txt");
  RunResult r = disc.yomido({"-O" + file, disc.position()}, env_for(Code::utf8));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(file), "じしょé：àÀ☃丸[B025]の本文" + disc.next_line());
}

// More characters that Shift-JIS lacks than there are placeholders: those
// beyond show their replacement, and the next command has them all again.
TEST(GaijiMapConsole, ManyCharactersInOneCommand) {
  constexpr unsigned COUNT = 1881;
  BookImage image;
  Bytes text;
  std::string map, shown;
  for (unsigned i = 0; i < COUNT; ++i) {
    text.u16(0x8000 + i);
    char line[32];
    std::snprintf(line, sizeof line, "z%04X\tu%04X\tr\n", 0x8000 + i, 0x3400 + i);  // CJK Extension A
    map += line;
    uint32_t cp = 0x3400 + i;
    std::string utf8{static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F))};
    shown += i + 1 < COUNT ? utf8 : "r";
  }
  text.u16(0x1F0A).u16(0);
  image.add_part(0x00, text.data);
  TempDir dir;
  std::string book = dir.write("book.dat", image.bytes());
  std::string map_file = dir.write("book.map", map);
  RunResult r = run({yomido_path(), {"-N" + book, "-W0", "-L0", "2048", "2048"},
                     {{"CDCODE", "UTF-8"}, {"CDGAIJIMAP", map_file}}});
  size_t first = r.out.find(shown);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.out.find(shown, first + shown.size()), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST(GaijiMapConsole, TheCompactProgramHasNoMaps) {
  GaijiDisc disc;
  RunResult r = disc.reader(lite_path(), {disc.position()}, env_for(Code::utf8));
  EXPECT_EQ(r.out, "じしょ[B021]：[A121][A121][B022][B023][B024][B025]の本文" + disc.next_line());
}

}  // namespace
}  // namespace yomido::test
