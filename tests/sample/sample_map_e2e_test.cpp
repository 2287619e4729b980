// The sample book with the gaiji map shipped beside its sources: its mark
// in the headings and the text as the character on a UTF-8 console, as the
// map's replacement on a Shift-JIS one, and found when typed.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codeconv.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

#ifdef YOMIDO_SAMPLE_BOOK
const std::string kBook = YOMIDO_SAMPLE_BOOK;
#else
const std::string kBook;
#endif
const std::string kMap = std::filesystem::path(YOMIDO_TEST_DATA).parent_path().parent_path().string() +
                         "/samples/SAMPLE.map";

TEST(SampleMap, TheMarkIsSearchedAndShown) {
  if (kBook.empty()) GTEST_SKIP() << "no sample book in this build (fpwmake not found)";
  const std::string entry = "ゆのしるし【%】\n 温泉のある所を地図で示す記号。<おんせん|";
  struct Case {
    std::map<std::string, std::string> env;
    std::string word;  // as typed, in the console's code
    std::string mark;  // UTF-8
  } cases[] = {
      {{{"CDCODE", "UTF-8"}, {"CDGAIJIMAP", kMap}}, "♨", "♨"},
      {{{"CDGAIJIMAP", kMap}}, "[A121]", "〔温泉〕"},
      {{{"CDCODE", "UTF-8"}}, "[A121]", "[A121]"},
  };
  for (const Case& c : cases) {
    RunResult r = run({yomido_path(), {"-D" + kBook, "-L1", c.word}, c.env});
    std::string out = c.env.count("CDCODE") ? r.out : sjis_to_utf8(r.out);
    std::string expected = entry;
    expected.replace(expected.find('%'), 1, c.mark);
    EXPECT_EQ(out.substr(0, expected.size()), expected) << c.word;
    EXPECT_NE(out.find("<項目一覧>\nゆマーク【" + c.mark + "マーク】\n"), std::string::npos) << out;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace yomido::test
