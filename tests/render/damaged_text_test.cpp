// A text cut off by the end of a damaged book: what the renderer shows with
// errors ignored, and that it stops.
#include <gtest/gtest.h>

#include "tests/render/render_test_support.h"

namespace yomido::test {
namespace {

std::string read_failure(int32_t position) {
  return sj("データ読み込みに失敗しました(BYTE:pos=" + std::to_string(position) + ")\n") + "error 9.\n";
}

using CountsPastTheEnd = RenderTest;

TEST_F(CountsPastTheEnd, CodeListEndsWithTheBook) {
  // 1F4D claims 0xFFFF words; one is there before the book ends.
  BookImage image;
  image.add_part(0x00, Text().code(0x1F4D, {0xFFFF, 0x1111}).bytes());
  std::string bytes = image.bytes().substr(0, TEXT_AT + 6);
  TempDir d;
  RunResult r = run({yomido_path(), {"-N" + d.write("book", bytes), "-S0x8000", "2048"}});
  const int32_t end = TEXT_AT + 6;
  EXPECT_EQ(r.out, read_failure(end) + read_failure(end) + "<1F4D:(-1) 1111|" + read_failure(end) +
                       read_failure(end) + "<<End of data>>\n" + next_item(end));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace yomido::test
