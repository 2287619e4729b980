// The pieces of dmpmake: the list grammar, the line reader, the derived name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/support/run.h"
#include "tools/dmpmake/dmpmake.h"

namespace yomido::dmpmake {
namespace {

TEST(ParseLine, AcceptedLines) {
  struct Case {
    std::string line;
    uint16_t code;
    std::string replacement;
  } cases[] = {
      {"A121 \\101\\102", 0xA121, "AB"},
      {"  a122\tx y ", 0xA122, "x y "},            // trailing blanks are kept
      {"\x01\x1F\x20" "B121 q", 0xB121, "q"},      // every byte 1 to 32 leads
      {"1A121 z", 0xA121, "z"},                    // the last four digits count
      {"123456789ABCdef0 z", 0xDEF0, "z"},
      {"B121 abc\\0def", 0xB121, "abc"},           // \0 ends the replacement
      {"B121 abc\\zdef", 0xB121, "abc"},           // so does \ without octal digit
      {"B121 abc\\8def", 0xB121, "abc"},
      {"B121 abc\\", 0xB121, "abc"},
      {"B121 q\\400r", 0xB121, "q"},               // 256 keeps 0 as its low byte
      {"B121 q\\1000r", 0xB121, "q"},
      {"B121 \\501", 0xB121, "A"},                 // 321: low 8 bits 0x41
      {"B121 \\777", 0xB121, "\xFF"},
      {"B121 \\0000101x", 0xB121, "Ax"},           // octal digits as many as there are
      {"B121 \\202\\240", 0xB121, "\x82\xA0"},
      {"B121 \\1012345670123456701234567012345670123456701234567x", 0xB121, "wx"},  // long run: 0567 & 0xFF
      {"B121 \\3\\3", 0xB121, "\x03\x03"},
      {"B121", 0xB121, ""},                        // no replacement: empty
      {"B121 \t ", 0xB121, ""},
      {"B121x", 0xB121, "x"},                      // no separator needed
      {"A121abc", 0x1ABC, ""},                     // ...but hex letters join the code
      {"FFFF end", 0xFFFF, "end"},
      {"A121 \x8A\xBF\x8E\x9A", 0xA121, "\x8A\xBF\x8E\x9A"},  // Shift-JIS text as it is
      {"A121 * not a comment", 0xA121, "* not a comment"},
      {std::string("A121 ab\0cd", 10), 0xA121, "ab"},        // a 0 byte ends the line
      {"A121 \x7F\xA0", 0xA121, "\x7F\xA0"},
  };
  for (const auto& c : cases) {
    auto record = parse_line(c.line);
    ASSERT_TRUE(record) << c.line;
    EXPECT_EQ(record->code, c.code) << c.line;
    EXPECT_EQ(record->replacement, c.replacement) << c.line;
  }
}

TEST(ParseLine, IgnoredLines) {
  const std::string lines[] = {
      "",
      "   \t",
      "* GAIJI width=16, hight=16, code=A121-, 3 chars",
      "  *A121\tx",
      "OOOO    OO",          // a bitmap row of the gaiji dump
      "        O",
      "0000 zero",
      "0 zero",
      "10000 zero after the last four digits",
      "-A121 x",
      "xyz",
      "\xA0" "A121 x",       // 0xA0 is not a leading blank
      std::string("\0A121 x", 7),
  };
  for (const auto& line : lines) EXPECT_FALSE(parse_line(line)) << line;
}

TEST(DerivedOutputName, LastDotOfTheFileNameOnly) {
  struct Case {
    std::string from, to;
  } cases[] = {
      {"gaiji.txt", "gaiji.DMP"},
      {"gaiji", "gaiji.DMP"},
      {"gaiji.", "gaiji.DMP"},
      {"a.b.c", "a.b.DMP"},
      {"lists.d/gaiji", "lists.d/gaiji.DMP"},
      {"lists.d/gaiji.txt", "lists.d/gaiji.DMP"},
      {"../gaiji", "../gaiji.DMP"},
      {"./gaiji.lst", "./gaiji.DMP"},
      {"/home/x.y/z", "/home/x.y/z.DMP"},
      {".list", ".DMP"},
  };
  for (const auto& c : cases) EXPECT_EQ(derived_output_name(c.from), c.to) << c.from;
}

// All line pieces of an input, read through a memory stream.
std::vector<std::string> pieces(const std::string& input) {
  FILE* f = input.empty() ? std::fopen("/dev/null", "rb")
                          : fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
  std::vector<std::string> out;
  std::string line;
  while (read_line(f, line)) out.push_back(line);
  EXPECT_FALSE(std::ferror(f));
  std::fclose(f);
  return out;
}

using Pieces = std::vector<std::string>;

TEST(ReadLine, LinesAndPieces) {
  const std::string a510(510, 'a'), a511(511, 'a');
  struct Case {
    std::string name, input;
    Pieces expected;
  } cases[] = {
      {"empty", "", {}},
      {"one line", "abc\n", {"abc"}},
      {"no final line feed", "abc\ndef", {"abc", "def"}},
      {"empty lines", "\n\nx\n", {"", "", "x"}},
      {"cr lf", "abc\r\ndef\r\n", {"abc", "def"}},
      {"lone cr stays", "a\rb\n\r", {"a\rb", "\r"}},
      {"cr cr lf", "a\r\r\n", {"a\r"}},
      {"510 bytes and lf", a510 + "\nb\n", {a510, "b"}},
      {"510 bytes and cr lf", a510 + "\r\nb\n", {a510, "b"}},
      {"511 bytes and lf", a511 + "\nb\n", {a511, "", "b"}},
      {"longer line cut", a511 + "B122 y\n", {a511, "B122 y"}},
      {"twice cut", a511 + a511 + "z", {a511, a511, "z"}},
      {"0 byte kept in piece", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces(c.input), c.expected) << c.name;
}

// A stream that gives some bytes and then fails with EIO.
ssize_t failing_read(void* cookie, char* buf, size_t size) {
  auto* left = static_cast<std::string*>(cookie);
  if (left->empty()) {
    errno = EIO;
    return -1;
  }
  size_t n = std::min(size, left->size());
  std::memcpy(buf, left->data(), n);
  left->erase(0, n);
  return static_cast<ssize_t>(n);
}

TEST(ReadLine, ReadErrorIsNotTheEnd) {
  std::string data = "A121 x\nA122 partial";
  cookie_io_functions_t io{failing_read, nullptr, nullptr, nullptr};
  FILE* f = fopencookie(&data, "r", io);
  std::string line;
  ASSERT_TRUE(read_line(f, line));
  EXPECT_EQ(line, "A121 x");
  EXPECT_FALSE(read_line(f, line));
  EXPECT_TRUE(std::ferror(f));
  std::fclose(f);
}

}  // namespace
}  // namespace yomido::dmpmake
