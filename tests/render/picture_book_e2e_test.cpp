// The picture book written by freepwing: its colour graphics (a BMP and a
// JPEG) and its sound show as tags with their positions, the entries around
// and after them whole, in every output form and in the compact program.
#include <gtest/gtest.h>

#include "tests/render/render_test_support.h"

namespace yomido::test {
namespace {

const std::string DISC = std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc";
const std::string HONMON = DISC + "/picture/data/honmon";
constexpr int32_t FIRST_ENTRY = 2050;
constexpr int32_t SECOND_ENTRY = 2158;
constexpr int32_t TEXT_END = 2472;

// The tags of one output form around the captions.
struct Tags {
  std::string bmp, jpeg, sound, graphic_end, reference_end, sound_end;
};

// The book's text from its first entry on, as plain output writes it with
// these tags.
std::string entries(const Tags& t) {
  return sj("きんぎょ【金魚】\n観賞用に飼われる魚。\n" + t.bmp + "〔金魚の図〕" + t.graphic_end +
            "\n赤い色のものが多い。\n"
            "さくら【桜】\n春に咲く花。\n" + t.jpeg + "〔桜の写真〕" + t.graphic_end +
            "\n→<きんぎょ【金魚】" + t.reference_end +
            "\nすず【鈴】\n振ると鳴る道具。" + t.sound + "〔鈴の音〕" + t.sound_end + "を聞く。\n"
            "鳴る形は[A121]、小さい形は[A121]。\n"
            "やま【山】\n周りより高く盛り上がった土地。\n"
            "かわ【川】\n地上を流れる水の道。\n") +
         next_item(TEXT_END);
}

const Tags PLAIN{"<1F4D:9,12288|", "<1F4D:1209,12398|", "<Sound 1,12|14336-14767|", ">", "|2050>", ">"};
const Tags HIDDEN{"<", "<", "<", ">", ">", ">"};

RunResult run_on(const std::string& program, std::vector<std::string> args, const std::string& drive = DISC) {
  args.insert(args.begin(), "-D" + drive);
  return run({program, args});
}

TEST(PictureBook, EntriesRenderWholeWithTheirMediaTags) {
  struct Case {
    const char* what;
    std::string program;
    std::string flags;
    const Tags& tags;
  } cases[] = {
      {"plain", yomido_path(), "-S0", PLAIN},
      {"hidden links", yomido_path(), "-S0x8", HIDDEN},
      {"compact, plain", lite_path(), "-S0", PLAIN},
      {"compact, hidden links", lite_path(), "-S0x8", HIDDEN},
      // The compact program has no mark-up: the plain form.
      {"compact, mark-up asked for", lite_path(), "-S0x800", PLAIN},
  };
  for (const Case& c : cases) {
    RunResult r = run_on(c.program, {c.flags, std::to_string(FIRST_ENTRY)});
    EXPECT_EQ(r.out, entries(c.tags)) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

TEST(PictureBook, MarkupWritesTheSoundsCodeAndEveryWord) {
  struct Case {
    const char* what;
    std::string flags;
    std::vector<std::string> pieces;  // in this order in the output
  } cases[] = {
      {"mark-up", "-S0x800",
       {"<1F4D:9,12288|〔金魚の図〕>\\\\\n", "<1F4D:1209,12398|〔桜の写真〕>\\\\\n", "|1F62|2050>",
        "振ると鳴る道具。<1F4A|Sound 1,12|14336-14767|〔鈴の音〕>を聞く。\\\\\n"}},
      {"mark-up, hidden links", "-S0x808",
       {"<〔金魚の図〕>\\\\\n", "<〔桜の写真〕>\\\\\n", "|1F62|2050>",
        "振ると鳴る道具。<1F4A|〔鈴の音〕>を聞く。\\\\\n"}},
  };
  for (const Case& c : cases) {
    RunResult r = run_on(yomido_path(), {c.flags, std::to_string(FIRST_ENTRY)});
    size_t at = 0;
    for (const std::string& piece : c.pieces) {
      size_t found = r.out.find(sj(piece), at);
      ASSERT_NE(found, std::string::npos) << c.what << ": " << piece;
      at = found;
    }
    std::string end = sj("地上を流れる水の道。\\\\\n\n\\end{cdrom}\n") + next_item(TEXT_END);
    ASSERT_GE(r.out.size(), end.size()) << c.what;
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << c.what;
  }
}

TEST(PictureBook, SearchHitsShowTheEntriesAfterTheJpeg) {
  RunResult r = run_on(yomido_path(), {sj("さくら")});
  std::string from_jpeg = entries(PLAIN).substr(entries(PLAIN).find(sj("さくら【桜】")));
  EXPECT_EQ(r.out.substr(0, from_jpeg.size()), from_jpeg);
  EXPECT_EQ(r.err, "");
}

// A book cut short inside the JPEG's data: the text, and so the tags, are
// all there; only the data is missing.
TEST(PictureBook, DataCutOffLeavesTheTags) {
  TempDir dir;
  std::string book = dir.write("book", read_file(HONMON).substr(0, 12400));
  RunResult r = run({yomido_path(), {"-N" + book, std::to_string(SECOND_ENTRY)}});
  EXPECT_EQ(r.out, entries(PLAIN).substr(entries(PLAIN).find(sj("さくら【桜】"))));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(PictureBook, SurveyReadsTheMediaOperands) {
  RunResult r = run_on(yomido_path(), {"-T"});
  for (const char* line : {"2100: 1F4D 0009 0001 0000 0000 0000 0000 0000 9\n",
                           "2300: 1F4A 0001 0012 0000 0008 0000 0000 0008 8\n",
                           "2328: 1F6A 2472 4A39 242F 2123 1F0A 4C44 246B 0\n"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line;
  }
  for (const char* line : {"1F4A: 8 (2300)\n", "1F4D: 9 (2100)\n", "1F6A: 0 (2328)\n", "1F6D: 0 (2132)\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  // Stepping over exactly the operands, the survey meets no stray words.
  EXPECT_EQ(r.out.find(">"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace yomido::test
