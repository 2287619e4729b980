// Gaiji fonts written by an independent tool: freepwing's fpwfullchar and
// fpwhalfchar made tests/data/diag/freepwing/gai16f, gai24f and gai16h from
// glyphs.txt (make-fonts.sh). Dumped with -$, each gives back its bitmaps,
// and dmpmake reads the dump as comments only.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

const std::string data_dir = std::string(YOMIDO_TEST_DATA) + "/diag/freepwing/";

struct SourceGlyph {
  std::string kind;  // full or half
  std::string name;
  unsigned width = 0, height = 0;
  std::vector<std::string> rows;  // '#' set, '.' clear
};

std::vector<SourceGlyph> read_glyphs() {
  std::ifstream in(data_dir + "glyphs.txt");
  std::vector<SourceGlyph> glyphs;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || (line[0] == '#' && glyphs.empty())) continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "full" || first == "half") {
      SourceGlyph g;
      g.kind = first;
      std::string size;
      words >> g.name >> size;
      std::sscanf(size.c_str(), "%ux%u", &g.width, &g.height);
      glyphs.push_back(g);
    } else {
      glyphs.back().rows.push_back(line);
    }
  }
  return glyphs;
}

// A source row as the dump draws it: each group of eight pixels becomes
// eight characters, "O" set and blank clear, and a group with no pixel set
// writes nothing.
std::string drawn(const std::string& row) {
  std::string out;
  for (size_t x = 0; x < row.size(); x += 8) {
    std::string group = row.substr(x, 8);
    if (group.find('#') == std::string::npos) continue;
    for (char c : group) out += c == '#' ? 'O' : ' ';
  }
  return out;
}

std::string expected_dump(const std::vector<SourceGlyph>& glyphs, const std::string& kind, unsigned height) {
  std::vector<const SourceGlyph*> chosen;
  for (const auto& g : glyphs)
    if (g.kind == kind && g.height == height) chosen.push_back(&g);
  char header[80];
  std::snprintf(header, sizeof header, "* GAIJI width=%u, hight=%u, code=A121-, %zu chars", chosen.front()->width,
                height, chosen.size());
  std::string out = header;
  unsigned code = 0xA121;
  for (const SourceGlyph* g : chosen) {
    char line[16];
    std::snprintf(line, sizeof line, "\n*%X\t\n", code++);
    out += line;
    for (const auto& row : g->rows) out += drawn(row) + "\n";
  }
  char closing[32];
  std::snprintf(closing, sizeof closing, "* GAIJI code=-%X\n", code - 1);
  return out + closing;
}

TEST(FreepwingFont, DumpGivesBackTheBitmaps) {
  std::vector<SourceGlyph> glyphs = read_glyphs();
  ASSERT_EQ(glyphs.size(), 8u);
  struct Case {
    std::string file, kind;
    unsigned height;
  } cases[] = {{"gai16f", "full", 16}, {"gai24f", "full", 24}, {"gai16h", "half", 16}};
  for (const auto& c : cases) {
    RunResult r = run({yomido_path(), {"-$" + data_dir + c.file}});
    EXPECT_EQ(r.out, expected_dump(glyphs, c.kind, c.height)) << c.file;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Every line of a dump is a comment to dmpmake; a character line without
// its "*" takes the replacement written after its tab.
TEST(FreepwingFont, DmpmakeReadsTheDumpAsComments) {
  TempDir dir;
  for (std::string font : {"gai16f", "gai24f", "gai16h"}) {
    RunResult dump = run({yomido_path(), {"-$" + data_dir + font}});
    ASSERT_EQ(dump.status, 0);
    RunResult made = run({program_path("dmpmake"), {dir.write(font + ".txt", dump.out), dir.file(font + ".dmp")}});
    EXPECT_EQ(made.out, "") << font;
    EXPECT_EQ(made.err, "") << font;
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(read_file(dir.file(font + ".dmp")), std::string("\xFF\xFF\x00", 3)) << font;

    std::string edited = dump.out;
    size_t line = edited.find("\n*A122\t\n");
    ASSERT_NE(line, std::string::npos);
    edited.replace(line, 8, "\nA122\t" + sj("〓") + "\n");
    made = run({program_path("dmpmake"), {dir.write(font + "-edited.txt", edited), dir.file(font + "-edited.dmp")}});
    EXPECT_EQ(made.out, "A122\t" + sj("〓") + "\n") << font;
    std::string record = std::string("\x22\xA1", 2) + sj("〓") + std::string("\0", 1);
    EXPECT_EQ(read_file(dir.file(font + "-edited.dmp")), record + std::string("\xFF\xFF\x00", 3));
  }
}

}  // namespace
}  // namespace yomido::test
