// Small books holding one text, and the runs that show it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/book_writer.h"
#include "tests/support/run.h"
#include "tests/support/text_writer.h"

namespace yomido::test {

// The text of a built book begins on page 2.
inline constexpr int32_t TEXT_AT = 2048;

// "\n<次項目:%ld>\n\n": the line that ends an item.
inline std::string next_item(int32_t position) {
  return sj("\n<次項目:" + std::to_string(position) + ">\n\n");
}

class RenderTest : public ::testing::Test {
 protected:
  TempDir dir;

  // A book file whose text part (page 2) is the text.
  std::string book(const Text& text, unsigned part_id = 0x00) {
    BookImage image;
    image.add_part(part_id, text.bytes());
    return dir.write("book" + std::to_string(books_++), image.bytes());
  }

  // Runs the program on the book with the options, then shows the text
  // position (TEXT_AT unless given).
  RunResult show(const Text& text, std::vector<std::string> options = {},
                 const std::string& program = yomido_path(), std::vector<std::string> commands = {"2048"}) {
    std::vector<std::string> args = {"-N" + book(text)};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), commands.begin(), commands.end());
    return run({program, args});
  }

  // What showing the text writes, errors on standard error being none.
  std::string shown(const Text& text, std::vector<std::string> options = {}) {
    RunResult r = show(text, std::move(options));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    return r.out;
  }

 private:
  int books_ = 0;
};

}  // namespace yomido::test
