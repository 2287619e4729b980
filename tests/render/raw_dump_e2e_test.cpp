// The raw copy of -Y and the word dump of the dump switch.
#include <cstdio>

#include "tests/render/render_test_support.h"

namespace yomido::test {
namespace {

std::string contact() {
  return sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n"
            "・環境変数、オプション、引数\n・本プログラムのバージョン：1995/07/18\n");
}

// What the dump writes for `count` words of the book from `start`.
std::string dump_of(const std::string& book, int32_t start, int32_t count) {
  std::string out;
  char line[64];
  for (int32_t i = 0; i < count; ++i) {
    int32_t p = start + 2 * i;
    if (i % 8 == 0) {
      std::snprintf(line, sizeof line, "\n%9ld(%06lX %04lX):", static_cast<long>(p),
                    static_cast<unsigned long>(p / 2048), static_cast<unsigned long>(p % 2048));
      out += line;
    }
    std::snprintf(line, sizeof line, " %04X",
                  static_cast<unsigned char>(book[p]) << 8 | static_cast<unsigned char>(book[p + 1]));
    out += line;
  }
  return out;
}

class RawAndDump : public ::testing::Test {
 protected:
  TempDir dir;
  std::string bytes;
  std::string path;

  // A book whose text (from 2048) is a short item followed by varied words,
  // long enough for a dump of 40000 words.
  void SetUp() override {
    Text t;
    t.chars("本文").end_text();
    for (unsigned i = 0; t.size() < 82000; ++i) t.word((i * 0x9E37u + 0x1F0Au) & 0xFFFF);
    BookImage image;
    image.add_part(0x01, Text().chars("目次").end_text().bytes());  // page 2
    image.place(t.bytes());                                         // page 3
    bytes = image.bytes();
    path = dir.write("book", bytes);
  }
  static constexpr int32_t TEXT = 4096;

  RunResult yomido(std::vector<std::string> args, const std::string& program = yomido_path()) {
    args.insert(args.begin(), "-N" + path);
    return run({program, args});
  }
};

TEST_F(RawAndDump, RawCopyOf1000BytesThenTextAgain) {
  RunResult r = yomido({"-Y1000", "4096", "4096"});
  EXPECT_EQ(r.out, bytes.substr(TEXT, 1000) + sj("本文") + next_item(TEXT + 6));
  EXPECT_EQ(r.err, "");

  // Every byte, NUL and line feed included, goes unchanged to the -O file;
  // the copy ignores position 0 and the shown list.
  std::string file = dir.file("out.bin");
  RunResult to_file = yomido({"-O" + file, "-Y513", "0", "-Y3000", "4096"});
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_file(file), bytes.substr(0, 513) + bytes.substr(TEXT, 3000));

  RunResult lite = yomido({"-Y1000", "4096", "4096"}, lite_path());
  EXPECT_EQ(lite.out, r.out);
}

TEST_F(RawAndDump, NegativeLengthRendersText) {
  RunResult r = yomido({"-Y-5", "4096"});
  EXPECT_EQ(r.out, sj("本文") + next_item(TEXT + 6));
}

TEST_F(RawAndDump, ShortWritesRaiseErrors14And15) {
  RunResult ignored = yomido({"-O/dev/full", "-S0x8000", "-Y1000", "4096"});
  EXPECT_EQ(ignored.out, "error 14.\nerror 15.\n");
  RunResult stopped = yomido({"-O/dev/full", "-Y1000", "4096", "-O", "-Y", "4096"});
  EXPECT_EQ(stopped.out, "error 14.\n" + contact() + sj("本文") + next_item(TEXT + 6));
  RunResult tail = yomido({"-O/dev/full", "-Y100", "4096"});
  EXPECT_EQ(tail.out, "error 15.\n" + contact());
  RunResult lite = yomido({"-O/dev/full", "-Y100", "4096"}, lite_path());
  EXPECT_EQ(lite.out, "error 15\n");
}

TEST_F(RawAndDump, DumpCounts) {
  struct Case {
    std::string length;  // -Y argument; none for the default
    int32_t words;
  } cases[] = {{"", 1024}, {"0", 1024}, {"1", 1}, {"9", 9}, {"8", 8}, {"40000", 40000}, {"-1", 0}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-S0x2000"};
    if (!c.length.empty()) args.push_back("-Y" + c.length);
    args.push_back("4096");
    RunResult r = yomido(args);
    EXPECT_EQ(r.out, dump_of(bytes, TEXT, c.words)) << "-Y" << c.length;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(RawAndDump, DumpLines) {
  RunResult r = yomido({"-S0x2000", "-Y10", "4096"});
  // 本文, the end of the text, then the words of the fixture.
  EXPECT_EQ(r.out,
            "\n     4096(000002 0000): 4B5C 4A38 1F03 1F0A BD41 5B78 F9AF 97E6"
            "\n     4112(000002 0010): 361D D454");
}

TEST_F(RawAndDump, DumpIgnoresItemEndsAndTheShownList) {
  RunResult r = yomido({"-S0x2000", "-Y3", "0", "-M", "4096", "4096"});
  EXPECT_EQ(r.out, dump_of(bytes, 0, 3) + dump_of(bytes, 2048, 3) + dump_of(bytes, TEXT, 3) +
                       dump_of(bytes, TEXT, 3));
}

TEST_F(RawAndDump, DumpAfterRawCopyWritesNothing) {
  RunResult r = yomido({"-Y4", "4096", "-S0x2000", "4096", "-Y2", "4096"});
  EXPECT_EQ(r.out, bytes.substr(TEXT, 4) + dump_of(bytes, TEXT, 2));
}

TEST_F(RawAndDump, CompactProgramRendersInDumpMode) {
  RunResult r = yomido({"-S0x2000", "4096"}, lite_path());
  EXPECT_EQ(r.out, sj("本文") + next_item(TEXT + 6));
}

}  // namespace
}  // namespace yomido::test
