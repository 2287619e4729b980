/*
 * Pins down how a number is read from text, down to the index where reading stops, and how a drive
 * path gets its backslashes turned and its closing slash.
 */
#include <gtest/gtest.h>

#include "reader/core/settings.h"

namespace yomido {
namespace {

struct NumberCase {
  const char* text;
  int32_t value;
  size_t stop;
};

// A leading 0 means octal, so 08 stops at the 8 with 0; large values wrap to 32 bits, 4294967297 =
// 2^32 + 1 giving 1.
TEST(ParseNumber, ExamplesAndStopPoint) {
  const NumberCase cases[] = {
      {"20", 20, 2},       {"0x1F", 31, 4},     {"017", 15, 3},    {"08", 0, 1},
      {"0x", 0, 2},        {"-5", -5, 2},       {"- 5", 0, 1},     {"12,start", 12, 2},
      {"", 0, 0},          {" \t\n\v\f\r7", 7, 7}, {"0XfF", 255, 4}, {"-0x10", -16, 5},
      {"+5", 0, 0},        {"\x8a 1", 0, 0},    {"4294967297", 1, 10}, {"0x80000000", INT32_MIN, 10},
  };
  for (const auto& c : cases) {
    // 99 is no row's stop, so a call that leaves it unset fails.
    size_t stop = 99;
    EXPECT_EQ(parse_number(std::string(c.text), &stop), c.value) << '"' << c.text << '"';
    EXPECT_EQ(stop, c.stop) << '"' << c.text << '"';
  }
}

TEST(NormaliseDrivePath, BackslashesAndTrailingSlash) {
  struct Case {
    const char* in;
    bool no_backslash;
    const char* out;
  } cases[] = {
      {"A:\\", false, "A:/"},           {"Q:/DICT", false, "Q:/DICT/"},
      {"", false, "/"},                 {"A:\\DICT", true, "A:\\DICT/"},
      {"/media/cd/", false, "/media/cd/"}, {"\x95\x5c", false, "\x95/"},  // byte by byte
  };
  for (const auto& c : cases) {
    std::string path = c.in;
    normalise_drive_path(path, c.no_backslash);
    EXPECT_EQ(path, c.out) << c.in;
  }
}

// At the limit the closing slash must still fit inside MAX_PATH_TEXT.
TEST(NormaliseDrivePath, LongPathKeepsWithinItsStore) {
  std::string path(600, 'a');
  path = cut_path_text(path);
  normalise_drive_path(path, false);
  EXPECT_EQ(path.size(), MAX_PATH_TEXT);
  EXPECT_EQ(path.back(), '/');
}

}  // namespace
}  // namespace yomido
