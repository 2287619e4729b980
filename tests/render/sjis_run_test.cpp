// The renderer's run of characters against the one-character conversion:
// every code in every place of a run, runs of every length, and the stop
// at the first code that is not a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/book/jis.h"
#include "reader/render/sjis_run.h"

namespace yomido::test {
namespace {

// What the run gives, as the characters one by one give it.
std::string expected_run(const std::vector<uint16_t>& codes, size_t most) {
  std::string out;
  for (size_t i = 0; i < most && is_jis_character(codes[i]); ++i) {
    uint16_t sjis = jis_character_to_sjis(codes[i]);
    out += static_cast<char>(sjis >> 8);
    out += static_cast<char>(sjis & 0xFF);
  }
  return out;
}

std::string run(const std::vector<uint16_t>& codes, size_t most) {
  std::vector<unsigned char> bytes;
  for (uint16_t code : codes) {
    bytes.push_back(static_cast<unsigned char>(code >> 8));
    bytes.push_back(static_cast<unsigned char>(code & 0xFF));
  }
  std::string to(2 * most, '\0');
  size_t count = sjis_run(bytes.data(), most, to.data());
  return to.substr(0, 2 * count);
}

TEST(SjisRun, EveryCodeInEveryPlaceOfARun) {
  // Each code at each place of a 19-character run of kanji: characters,
  // low bytes outside 0x21..0x7E (converted all the same, with the carry
  // into the lead byte), and the codes that end the run.
  for (unsigned code = 0; code <= 0xFFFF; code += (code >= 0x2000 && code < 0x8000) ? 1 : 0x3F) {
    for (size_t place : {0, 3, 7, 8, 13, 18}) {
      std::vector<uint16_t> codes(19, 0x3021);
      codes[place] = static_cast<uint16_t>(code);
      ASSERT_EQ(run(codes, codes.size()), expected_run(codes, codes.size())) << std::hex << code << " at " << place;
    }
  }
}

TEST(SjisRun, RunsOfEveryLengthStopAtTheirBound) {
  std::vector<uint16_t> codes;
  for (unsigned i = 0; i < 40; ++i) codes.push_back(static_cast<uint16_t>(0x2421 + 0x101 * (i % 0x50)));
  for (size_t most = 0; most <= codes.size(); ++most) {
    EXPECT_EQ(run(codes, most), expected_run(codes, most)) << most;
    std::vector<uint16_t> ended = codes;
    if (most > 0) ended[most - 1] = 0x1F0A;  // a line end at the run's last place
    EXPECT_EQ(run(ended, most), expected_run(ended, most)) << most;
  }
}

}  // namespace
}  // namespace yomido::test
