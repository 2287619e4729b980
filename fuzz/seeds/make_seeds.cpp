// Writes the seed corpora of the fuzz targets: small books, catalogs,
// replacement tables and lists, file-definition tables and disc images,
// each made with the test suite's writers, and the freepwing books of the
// test data. Usage: make_seeds <directory> [<test data directory>]; the
// seeds go to <directory>/<target>/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/book_writer.h"
#include "tests/support/index_writer.h"
#include "tests/support/text_writer.h"

namespace fs = std::filesystem;
using namespace yomido::test;

namespace {

fs::path out_dir;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(out_dir / target);
  std::ofstream(out_dir / target / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string key(const std::string& utf8) { return Bytes().jis(utf8).data; }

// A text part with items and headings, and a control code of every kind.
struct TextPart {
  static constexpr int32_t BASE = 2048;  // the part is page 2
  Text t;
  int32_t here() const { return BASE + static_cast<int32_t>(t.size()); }

  int32_t item(const std::string& utf8) {
    int32_t at = here();
    t.begin().chars(utf8).line().end_text();
    return at;
  }
  int32_t heading(const std::string& utf8) {
    int32_t at = here();
    t.chars(utf8).line();
    return at;
  }
};

// Every control code the renderer knows, with plausible operands.
Text all_codes() {
  Text t;
  t.begin().chars("見出し").line();
  t.margin(2).chars("字下げ").margin(1).code(0x213D).chars("ダッシュ").line();
  for (unsigned c : {0x1F04u, 0x1F06u, 0x1F0Eu, 0x1F10u, 0x1F12u}) t.code(c).chars("属").code(c + 1);
  t.code(0x1F41, {0x0100}).chars("字").code(0x1F61);
  t.code(0x1FE0, {0x0003}).chars("あ").code(0x1FE1).code(0x1FE2, {0x0001}).chars("い").code(0x1FE3);
  t.code(0x1FE4, {0x00AB}).chars("う").code(0x1FE5);
  t.code(0x1F42, {0x0010, 0x0020}).chars("解説").code(0x1F62).bcd_ref(3, 0x10);
  t.code(0x1F42, {0x2422}).chars("文字").code(0x1F6D);
  t.code(0x1F43).chars("参照").code(0x1F63).bcd_ref(2, 0);
  t.code(0x1F4A).code(0x1F64).bcd_ref(2, 4).code(0x1F4E).code(0x1F6E).bcd_ref(2, 8);
  t.code(0x1F4F).code(0x1F6F).bcd_ref(99999999, 9999);
  t.code(0x1F32, {0x0001, 0x0002}).code(0x1F52).bcd_ref(2, 0).code(0x1F32).chars("図").code(0x1F68);
  t.code(0x1F49, {0x2422, 0x0010, 0x0020}).code(0x1F69).bcd_ref(2, 0);
  t.code(0x1F4D, {3, 0x1111, 0x2222, 0x3333}).code(0x1F6A).bcd_ref(2, 0);
  t.code(0x1F44, {0x0001}).bcd8(1234).bcd8(5678).code(0x1F6B).bcd_ref(2, 0);
  t.code(0x1F4B, {1, 2, 3, 4, 5}).code(0x1F6C).bcd_ref(2, 0);
  t.code(0x1F4C, {1, 2, 3, 4, 5}).code(0x1F51).bcd_ref(2, 0);
  t.code(0x1F31, {1, 2, 3}).code(0x1F45).chars("図").code(0x1F65);
  t.code(0x1F48, {1, 2}).bcd_ref(2, 0).code(0x1F55).code(0x1F57).code(0x1F58);
  t.word(0xA121).word(0xA122).word(0xB021).word(0x7F7F).word(0x2020).chars("かなカナ、。「」ー");
  t.line().line().code(0x1F41, {0x01A0}).chars("次").line().end_text();
  return t;
}

// A gaiji font area: the header page, then 16 × 16 bitmaps.
std::string font_area(unsigned first_code, unsigned count) {
  Bytes b;
  b.zeros(8).u8(16).u8(16).u16(first_code).u16(count).zeros(2034);
  for (unsigned c = 0; c < count; ++c)
    for (int row = 0; row < 16; ++row) b.u16(row % 2 ? 0x8001u : (0xFFFFu >> c % 16));
  return b.align(PAGE).data;
}

// A book with a part of every kind the reader searches or shows.
std::string dictionary() {
  TextPart p;
  int32_t aka = p.item("赤の本文"), kaki = p.item("柿の本文"), kagi = p.item("鍵の本文"), ki = p.item("木の本文");
  int32_t h_aka = p.heading("あか"), h_kaki = p.heading("かき【柿】"), h_kagi = p.heading("かぎ【鍵】");
  int32_t h_ki = p.heading("き");
  int32_t codes = p.here();
  p.t.append(all_codes());
  int32_t end = p.here();
  p.t.end_of_data();

  BookImage image;
  image.add_part(0x00, p.t.bytes());
  image.add_part(0x01, Text().begin().chars("メニュー").line().end_text().bytes());
  image.add_part(0x02, Text().chars("著作権").line().end_text().bytes());
  // Prefix kana, grouped.
  IndexPage kana = IndexPage::grouped();
  kana.plain(key("あか"), aka, h_aka)
      .group(key("かき"), 2)
      .member(key("かき"), kaki, h_kaki)
      .member(key("かぎ"), kagi, h_kagi)
      .plain(key("き"), ki, h_ki)
      .plain(key("ん"), codes, end);
  image.add_part(0x90, pages({kana}));
  // Prefix, an upper page above two leaves.
  int32_t upper_page = image.next_page();
  IndexPage upper = IndexPage::upper(4);
  upper.child(key("かき"), upper_page + 1).child(key("ん"), upper_page + 2);
  IndexPage leaf1 = IndexPage::leaf();
  leaf1.entry(key("あか"), aka, h_aka).entry(key("かき"), kaki, h_kaki);
  IndexPage leaf2 = IndexPage::leaf();
  leaf2.entry(key("かぎ"), kagi, h_kagi).entry(key("漢字"), codes, h_ki).entry(key("ん"), ki, end);
  image.add_part(0x91, pages({upper, leaf1, leaf2}));
  // Suffix: the keys reversed.
  IndexPage suffix = IndexPage::leaf();
  suffix.entry(key("かあ"), aka, h_aka).entry(key("きか"), kaki, h_kaki).entry(key("なか"), codes, h_ki);
  image.add_part(0x71, pages({suffix}));
  // Conditional, odd and even index IDs.
  IndexPage cond_odd = IndexPage::grouped();
  cond_odd.conditional_group(key("あ"), 2)
      .conditional_member(aka, h_aka)
      .conditional_member(kaki, h_kaki)
      .conditional_group(key("漢字"), 0)
      .conditional_member(codes, h_ki)
      .plain(key("ん"), ki, h_ki);
  image.add_part(0x81, pages({cond_odd}));
  IndexPage cond_even = IndexPage::grouped();
  cond_even.conditional_group(key("あ"), 2, h_aka).conditional_member(aka).conditional_member(kaki);
  int32_t cond_even_page = image.add_part(0x80, pages({cond_even}));
  // Thesaurus.
  IndexPage thesaurus = IndexPage::leaf();
  thesaurus.entry(key("１"), aka, h_aka).entry(key("２"), kaki, h_kaki);
  int32_t thesaurus_page = image.add_part(0xA0, pages({thesaurus}));
  // English prefix.
  IndexPage english = IndexPage::leaf();
  english.entry("A ", aka, h_aka).entry("ABC ", kaki, h_kaki).entry("Z ", ki, h_ki);
  image.add_part(0x92, pages({english}));
  // Compound definitions: -X1 runs on 0x81, -X2 on 0x80.
  image.add_part(0xFF, compound_part({{"複合一", {{0x05, 2, 1}, {0x81, cond_even_page - 1, 1}}},
                                      {"複合二", {{0x80, cond_even_page, 1}, {0xA0, thesaurus_page, 1}}}}));
  image.add_part(0xF1, font_area(0xA121, 3));
  image.add_part(0xF2, font_area(0xA17E, 2));
  return image.bytes();
}

// A book of English text.
std::string english_book() {
  Text t;
  t.begin().ascii("apple ").code(0x1F10).ascii("red").code(0x1F11).ascii(" fruit.").line().end_text();
  t.begin().ascii("abc").byte(0x0F).byte(0x41).ascii("x").byte(0x80).ascii("y").line().end_text();
  t.ascii(std::string(600, 'w')).line().end_of_data();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage english = IndexPage::leaf();
  english.entry("ABC ", 2048 + 22, 2048).entry("APPLE ", 2048, 2048 + 22);
  image.add_part(0x92, pages({english}));
  image.add_part(0x72, pages({english}));
  return image.bytes();
}

// Damage the reader must survive: a directory pointing anywhere, counts
// that run past their pages.
std::string damaged_book() {
  BookImage image;
  image.add_part(0x00, Text().begin().chars("本文").margin(0xFFFF).code(0x1F4D, {0xFFFF}).bytes());
  IndexPage upper = IndexPage::upper(2);
  upper.child(key("ん"), 3).child(key("ん"), 0x7FFFFFFF).count(0xFFFF);
  image.add_part(0x91, pages({upper}));
  IndexPage grouped = IndexPage::grouped();
  grouped.group(key("あ"), 0).member(key("あ"), 0x7FFFFFFF, -1).count(400);
  image.add_part(0x90, pages({grouped}));
  image.add_record(0x01, 0, 0);
  image.add_record(0x02, -5, 1);
  image.add_record(0xFF, 2, 1);
  return image.bytes();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The book target's input is a byte that chooses the run (its low four
// bits) and the group of commands (the next two), then the book: each book
// is a seed in each of the 16 runs, and in each group with four of them.
void book_seed(const std::string& name, const std::string& book) {
  for (int run = 0; run < 16; ++run) {
    std::string input = std::string(1, static_cast<char>(run | (run % 4) << 4)) + book;
    seed("book", name + "-" + std::to_string(run), input);
    seed("book_lite", name + "-" + std::to_string(run), input);
  }
  // The library's target takes the book alone.
  seed("library", name, book);
}

void book_seeds(const fs::path& test_data) {
  book_seed("dictionary", dictionary());
  book_seed("english", english_book());
  book_seed("damaged", damaged_book());
  book_seed("catalogs", epwing_catalog({{"辞典", "jiten"}, {"English", "eng", true}}));
  book_seed("catalog-eb", eb_catalog({{"電子ブック", "eb"}}));
  book_seed("catalog-heibonsha", heibonsha_catalog("平凡社"));
  BookImage tiny;
  tiny.add_part(0x00, Text().begin().chars("本").line().end_text().end_of_data().bytes());
  book_seed("tiny", tiny.bytes());
  if (test_data.empty()) return;
  const fs::path disc = test_data / "freepwing" / "disc";
  book_seed("freepwing-catalogs", read_file(disc / "catalogs"));
  book_seed("freepwing-eiwa", read_file(disc / "eiwa" / "data" / "honmon"));
  book_seed("freepwing-kokugo", read_file(disc / "kokugo" / "data" / "honmon"));
  const fs::path pictures = test_data / "freepwing" / "picture-disc";
  book_seed("freepwing-picture", read_file(pictures / "picture" / "data" / "honmon"));
  // The font areas as files of their own, for the dump of -$ and -#.
  seed("book", "freepwing-gai16f", std::string(1, '\0') + read_file(disc / "kokugo" / "gaiji" / "gai16f"));
  seed("book_lite", "freepwing-gai16f", std::string(1, '\0') + read_file(disc / "kokugo" / "gaiji" / "gai16f"));
}

void gaiji_seeds() {
  seed("gaiji", "table", dmp_table({{0x2121, "x"}, {0xA121, "[a]"}, {0xA122, ""}, {0xB021, "\x81\x40"},
                                     {0xFFFE, "last"}}));
  seed("gaiji", "empty", dmp_table({}));
  seed("gaiji", "no-end", dmp_table({{0xA121, "a"}, {0xA122, "bb"}}, false));
  seed("gaiji", "unsorted", dmp_table({{0xA125, "a"}, {0xA121, "b"}, {0xFFFF, "c"}}));
}

// Gaiji maps as users share them: a code, its Unicode value or "-", a
// replacement; comments, both widths, odd lines.
void gaiji_map_seeds() {
  seed("gaiji_map", "map",
       "# a map\nhA121\tu00E0\ta\nzB121\tu6F22\nzB122\t-\t[kan]   # a comment\nhA122\tu0061,u0301\n"
       "jB024\tu3042\ncB025\tanything\nzB026 u00E9 e acute\nzB027\tu00E9\tC#\n");
  seed("gaiji_map", "crlf", "hA121\tu00E9\r\nzA121\t-\r\n\r\n#\r\n");
  seed("gaiji_map", "odd", "hZZZZ\tu00E0\nz1\tuD800\nhA123\tu110000\nzB123\n\thA124\tu0041\textra\tfields\n"
                           "hA125\tu0000\nzB124\t\t\xE3\x81\x82\n\xFF\xFE\n");
}

void file_table_seeds() {
  std::string heibonsha;
  for (const SplitFile& f : heibonsha_files()) heibonsha += std::to_string(f.start) + ",\t" + f.name + "\n";
  seed("file_table", "heibonsha", heibonsha);
  seed("file_table", "pieces", "# the book in three pieces\n0,\tt0\n1 t1\n3,t2\n");
  seed("file_table", "odd", "#\n 0x0 t0\r\n-1,t1\n010\tdir/T2 trailing\n99999999999 t0\n,\n");
}

void dmpmake_seeds() {
  seed("dmpmake", "list",
       "* GAIJI width=16, hight=16, code=A121-, 2 chars\n*A121\t\n OOOO\n"
       "A121\t[a]\nA122 \\201\\100\nA123\t\\0ab\nB021\tx\\\\y\\12\nFFFE last\n");
  seed("dmpmake", "crlf", "a121\tcr\r\na122\t\r\n\r\n*comment\r\nzz\n0000 zero\n");
  seed("dmpmake", "unsorted", "A125 a\nA121 b\n");
  seed("dmpmake", "long", "A121 " + std::string(700, 'x') + "\nA122 y\n");
  // Written in a UTF-8 console: a character Shift-JIS has, one it lacks.
  seed("dmpmake", "utf8", "A121\tあ\\101い\nA122\t\xF0\x9F\x98\x80\nA123\t\xE3\x81\n");
}

// A disc image from sector 16 on: the volume descriptor, its terminator,
// the root directory and a subdirectory, as ISO 9660 lays them out.
std::string record(const std::string& name, uint32_t extent, uint32_t length, bool directory) {
  Bytes r;
  size_t size = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
  auto le32 = [](Bytes& b, uint32_t v) { b.u8(v & 0xFF).u8(v >> 8 & 0xFF).u8(v >> 16 & 0xFF).u8(v >> 24); };
  r.u8(static_cast<unsigned>(size)).u8(0);
  le32(r, extent);
  r.u32(extent);
  le32(r, length);
  r.u32(length);
  r.zeros(7).u8(directory ? 2 : 0).zeros(6).u8(static_cast<unsigned>(name.size())).raw(name);
  r.align(2);
  return r.data;
}

void iso_seeds() {
  // Sectors 16 (volume), 17 (terminator), 18 (root), 19 (data/), 20.. files.
  Bytes image;
  image.u8(1).raw("CD001").u8(1).zeros(149).raw(record(std::string(1, '\0'), 18, 2048, true));
  image.align(PAGE);
  image.u8(0xFF).raw("CD001").u8(1).align(PAGE);
  image.raw(record(std::string(1, '\0'), 18, 2048, true))
      .raw(record(std::string(1, '\1'), 18, 2048, true))
      .raw(record("CATALOGS;1", 1427 + 2, 2048, false))
      .raw(record("DATA", 19, 2048, true))
      .align(PAGE);
  image.raw(record(std::string(1, '\0'), 19, 2048, true))
      .raw(record(std::string(1, '\1'), 18, 2048, true))
      .raw(record("HONMON;1", 1427 + 3, 4096, false))
      .raw(record("LOOP", 18, 2048, true))
      .align(PAGE);
  seed("iso_walk", "small", image.data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <directory> [<test data directory>]\n", argv[0]);
    return 2;
  }
  out_dir = argv[1];
  book_seeds(argc == 3 ? fs::path(argv[2]) : fs::path());
  gaiji_seeds();
  gaiji_map_seeds();
  file_table_seeds();
  dmpmake_seeds();
  iso_seeds();
  return 0;
}
