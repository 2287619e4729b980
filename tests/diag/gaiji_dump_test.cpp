// The gaiji bitmap dump seen from outside: -# on a font area of a book, -$ on
// a font file, the code counter, the 1024-byte blocks and the errors.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/book_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

RunResult yomido(std::vector<std::string> args, std::string cwd = "") {
  return run({.program = yomido_path(), .args = std::move(args), .cwd = std::move(cwd)});
}

// A byte of a bitmap as the dump draws it.
std::string pixels(unsigned byte) {
  std::string s;
  for (int b = 7; b >= 0; --b) s += (byte >> b) & 1 ? 'O' : ' ';
  return s;
}

// A character's block in the dump: its code line and `height` rows, of which
// the ones given are not empty.
std::string char_lines(const std::string& code, unsigned height, std::map<unsigned, std::string> rows = {}) {
  std::string s = "\n*" + code + "\t\n";
  for (unsigned y = 0; y < height; ++y) s += rows[y] + "\n";
  return s;
}

std::string contact_lines() {
  return sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
            "・本プログラムのバージョン：1995/07/18\n");
}

// A book holding the font as the part with that ID (and a text part, so the
// font does not start on the first free page by chance).
std::string book_with_font(const TempDir& dir, const GaijiFont& font, unsigned id = 0xF1) {
  BookImage book;
  book.add_part(0x00, Bytes().jis("本文").u16(0x1F0A).data);
  add_font(book, id, font);
  return dir.write("book", book.bytes());
}

// Three 16 x 16 characters. A clear byte writes nothing, so a row that only
// has pixels in its second byte is drawn from the left edge.
GaijiFont three_chars() {
  GaijiFont font;
  font.glyphs.push_back({"O", "", "", "        O      O", "", "", "", "", "", "", "", "", "", "", "",
                         "OOOOOOOOOOOOOOOO"});
  font.glyphs.push_back({"O O O O O O O O ", " O O O O O O O O"});
  font.glyphs.push_back({"", "", "", "", "", "", "", "   OO   "});
  return font;
}

std::string three_chars_dump() {
  return "* GAIJI width=16, hight=16, code=A121-, 3 chars" +
         char_lines("A121", 16, {{0, "O       "}, {3, "O      O"}, {15, "OOOOOOOOOOOOOOOO"}}) +
         char_lines("A122", 16, {{0, "O O O O O O O O "}, {1, " O O O O O O O O"}}) +
         char_lines("A123", 16, {{7, "   OO   "}}) + "* GAIJI code=-A123\n";
}

TEST(GaijiDump, FontIndexAndFontFileDumpTheSame) {
  TempDir dir;
  std::string book = book_with_font(dir, three_chars());
  std::string file = dir.write("gai16f", three_chars().bytes());
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"-N" + book, "-#"}},
      {{"-N" + book, "-#0xF1"}},
      {{"-N" + book, "-#241"}},
      {{"-$" + file}},
      {{"-N" + book, "-$" + file}},
  };
  for (const auto& c : cases) {
    RunResult r = yomido(c.args);
    EXPECT_EQ(r.out, three_chars_dump()) << c.args.back();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(GaijiDump, OtherIdsAndAbsentIds) {
  TempDir dir;
  std::string at_42 = book_with_font(dir, three_chars(), 0x42);
  // -#0x42 dumps index 0x42; -# (0xF1) and -#0xF2 find nothing and write nothing.
  EXPECT_EQ(yomido({"-N" + at_42, "-#0x42"}).out, three_chars_dump());
  for (std::string absent : {"-#", "-#0xF2", "-#0xF4"}) {
    RunResult r = yomido({"-N" + at_42, absent});
    EXPECT_EQ(r.out, "") << absent;
    EXPECT_EQ(r.err, "") << absent;
  }
}

// 24 x 24 characters take 72 bytes: fourteen fill 1008 bytes of a block, and
// the fifteenth starts the next block, 16 bytes on.
TEST(GaijiDump, CharactersDoNotCrossBlocks) {
  GaijiFont font;
  font.width = font.height = 24;
  for (unsigned i = 0; i < 16; ++i) font.glyphs.push_back(make_glyph(24, 24, [&](unsigned x, unsigned y) {
    return y == 0 && x < 8 && ((i + 1) & (0x80 >> x));
  }));
  std::string bytes = font.bytes();
  ASSERT_EQ(bytes.size(), 2048u + 1024u + 2 * 72u);
  // The fifteenth character is the first of the second block.
  ASSERT_EQ(bytes[2048 + 1024], 15);

  TempDir dir;
  std::string book = book_with_font(dir, font);
  std::string file = dir.write("gai24f", bytes);
  std::string expected = "* GAIJI width=24, hight=24, code=A121-, 16 chars";
  for (unsigned i = 0; i < 16; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%X", 0xA121 + i);
    expected += char_lines(code, 24, {{0, pixels(i + 1)}});
  }
  expected += "* GAIJI code=-A130\n";
  EXPECT_EQ(yomido({"-N" + book, "-#"}).out, expected);
  EXPECT_EQ(yomido({"-$" + file}).out, expected);

  // With DF_DEBUG the character lines give the position of each bitmap:
  // book positions for -#, file offsets for -$.
  RunResult debug = yomido({"-S0x4000", "-$" + file});
  EXPECT_NE(debug.out.find("\n*A12E:(2984)\n"), std::string::npos) << debug.out;
  EXPECT_NE(debug.out.find("\n*A12F:(3072)\n"), std::string::npos);
  RunResult in_book = yomido({"-N" + book, "-S0x4000", "-#"});
  int32_t font_start = BookImage::position(3);
  EXPECT_NE(in_book.out.find("\n*A12F:(" + std::to_string(font_start + 3072) + ")\n"), std::string::npos)
      << in_book.out;
}

TEST(GaijiDump, CodeCounter) {
  struct Case {
    unsigned first, count;
    bool english;
    std::vector<std::string> codes;
    std::string closing;
  } cases[] = {
      {0xA17E, 2, false, {"A17E", "A221"}, "A221"},
      // The counter moves past A17E to A221 before the closing line.
      {0xA17D, 2, false, {"A17D", "A17E"}, "A220"},
      {0x7E, 2, true, {"7E", "7F"}, "7F"},
      {0xA17E, 2, true, {"A17E", "A17F"}, "A17F"},
      {0xA121, 0, false, {}, "A120"},
      {0x0000, 0, false, {}, "FFFF"},
  };
  for (const auto& c : cases) {
    GaijiFont font;
    font.first_code = c.first;
    font.count = c.count;
    for (unsigned i = 0; i < c.count; ++i) font.glyphs.push_back({"OOOOOOOO"});
    TempDir dir;
    std::vector<std::string> args;
    if (c.english) args.push_back("-E");
    args.push_back("-$" + dir.write("font", font.bytes()));
    char header[80];
    std::snprintf(header, sizeof header, "* GAIJI width=16, hight=16, code=%X-, %u chars", c.first, c.count);
    std::string expected = header;
    for (const auto& code : c.codes) expected += char_lines(code, 16, {{0, "OOOOOOOO"}});
    expected += "* GAIJI code=-" + c.closing + "\n";
    RunResult r = yomido(args);
    EXPECT_EQ(r.out, expected) << c.closing;
    EXPECT_EQ(r.status, 0);
  }
}

TEST(GaijiDump, GoesToTheOutputFile) {
  TempDir dir;
  std::string file = dir.write("gai16f", three_chars().bytes());
  RunResult r = yomido({"-O" + dir.file("out.txt"), "-$" + file});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir.file("out.txt")), three_chars_dump());
}

TEST(GaijiDumpFile, NameIsTakenExactly) {
  TempDir dir;
  dir.write("fonts/Gai16F", three_chars().bytes());
  // Relative to the working directory, not to the drive path, and with its
  // case as written.
  RunResult found = yomido({"-D/nonexistent", "-$fonts/Gai16F"}, dir.path());
  EXPECT_EQ(found.out, three_chars_dump());
  RunResult other_case = yomido({"-$fonts/gai16f"}, dir.path());
  EXPECT_EQ(other_case.out, sj("外字ファイルがみつかりません\nerror 25.\n") + contact_lines());
  EXPECT_EQ(other_case.err, "fonts/gai16f: No such file or directory\n");
}

TEST(GaijiDumpFile, MissingFileIsError25AndTheBookStaysCurrent) {
  TempDir dir;
  std::string book = book_with_font(dir, three_chars());
  std::string missing = dir.file("missing");
  RunResult r = yomido({"-N" + book, "-#", "-$" + missing, "-#"});
  EXPECT_EQ(r.out, three_chars_dump() + sj("外字ファイルがみつかりません\nerror 25.\n") + contact_lines() +
                       three_chars_dump());
  EXPECT_EQ(r.err, missing + ": No such file or directory\n");
  EXPECT_EQ(r.status, 1);

  // Errors ignored: only the number, and the next command runs.
  RunResult ignored = yomido({"-S0x8000", "-$" + missing, "-N" + book, "-#"});
  EXPECT_EQ(ignored.out, sj("外字ファイルがみつかりません\nerror 25.\n") + three_chars_dump());
}

TEST(GaijiDumpFile, BookIsCurrentAgainAfterTheDump) {
  TempDir dir;
  GaijiFont other = three_chars();
  other.first_code = 0xB121;
  std::string book = book_with_font(dir, three_chars());
  std::string file = dir.write("other", other.bytes());
  std::string other_dump = "* GAIJI width=16, hight=16, code=B121-, 3 chars" +
                           char_lines("B121", 16, {{0, "O       "}, {3, "O      O"}, {15, "OOOOOOOOOOOOOOOO"}}) +
                           char_lines("B122", 16, {{0, "O O O O O O O O "}, {1, " O O O O O O O O"}}) +
                           char_lines("B123", 16, {{7, "   OO   "}}) + "* GAIJI code=-B123\n";
  RunResult r = yomido({"-N" + book, "-#", "-$" + file, "-#"});
  EXPECT_EQ(r.out, three_chars_dump() + other_dump + three_chars_dump());
}

// A font file that ends inside its characters: the read error ends the
// command, and the file is closed and the book current again all the same.
TEST(GaijiDumpFile, ReadErrorInTheFileLeavesTheBookCurrent) {
  TempDir dir;
  std::string book = book_with_font(dir, three_chars());
  std::string whole = three_chars().bytes();
  std::string cut = dir.write("cut", whole.substr(0, 2048 + 40));
  RunResult r = yomido({"-N" + book, "-#", "-$" + cut, "-#"});
  std::string partial = "* GAIJI width=16, hight=16, code=A121-, 3 chars" +
                        char_lines("A121", 16, {{0, "O       "}, {3, "O      O"}, {15, "OOOOOOOOOOOOOOOO"}}) +
                        "\n*A122\t\nO O O O O O O O \n O O O O O O O O\n\n\n";
  std::string read_error = sj("データ読み込みに失敗しました(BYTE:pos=2088)\nerror 9.\n") + contact_lines();
  EXPECT_EQ(r.out, three_chars_dump() + partial + read_error + three_chars_dump());
}

// Errors ignored: a read past the end gives 0 and the dump goes on, but a
// count that claims far more characters than the file holds ends at the
// first character that found nothing to read.
TEST(GaijiDumpFile, IgnoredReadErrorsEndAnOverlongCount) {
  GaijiFont font;
  font.count = 65535;
  TempDir dir;
  std::string file = dir.write("header-only", font.bytes());
  ASSERT_EQ(font.bytes().size(), 2048u);
  RunResult r = yomido({"-S0x8000", "-$" + file});
  std::string failed = sj("データ読み込みに失敗しました(BYTE:pos=2048)\nerror 9.\n");
  std::string rows;
  for (int y = 0; y < 16; ++y) rows += failed + failed + "\n";
  EXPECT_EQ(r.out, "* GAIJI width=16, hight=16, code=A121-, 65535 chars\n*A121\t\n" + rows + "\n*A122\t\n" + rows +
                       "* GAIJI code=-A122\n");
  EXPECT_EQ(r.status, 0);
}


// The same in table mode, where cdtell cannot tell a position in a -$ file
// (error 3 at every call): the count ends at the first character whose
// reads failed, where it went on for all 65535 of them, each of its bytes
// reporting three errors.
TEST(GaijiDumpFile, IgnoredReadErrorsEndAnOverlongCountInTableMode) {
  GaijiFont font;
  font.count = 65535;
  TempDir dir;
  std::string file = dir.write("header-only", font.bytes());
  std::string table = dir.write("table", "0 book\n");
  RunResult r = yomido({"-D" + dir.path(), "-F" + table, "-S0x8000", "-$" + file});
  std::string no_position = "error in cdtell: file_table out (3)\n-1:     0:book\nerror 3.\n";
  std::string failed = no_position + "cdseek error at -1(0:2047)error 6.\n" + no_position +
                       sj("データ読み込みに失敗しました(BYTE:pos=-1)\nerror 9.\n");
  std::string rows;
  for (int y = 0; y < 16; ++y) rows += failed + failed + "\n";
  EXPECT_EQ(r.out, no_position + no_position + "* GAIJI width=16, hight=16, code=A121-, 65535 chars\n*A121\t\n" + rows +
                       no_position + "* GAIJI code=-A121\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace yomido::test
