// Small books for the keyword search tests: a text part of items and
// headings, index parts of built pages, and runs of the reader on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/book_writer.h"
#include "tests/support/index_writer.h"
#include "tests/support/run.h"

namespace yomido::test {

// The text part, placed at page 2 of the book: items that end with 1F03,
// and headings of one line each, in JIS X 0208 (or ASCII for English
// books).
class Texts {
 public:
  static constexpr int32_t BASE = 2048;
  struct Item {
    int32_t pos;   // where it begins
    int32_t next;  // the position written after it
    std::string text;
  };
  Item item(const std::string& utf8) {
    int32_t pos = here();
    b_.u16(0x1F02).jis(utf8).u16(0x1F0A).u16(0x1F03);
    return {pos, here(), utf8};
  }
  Item english_item(const std::string& ascii) {
    int32_t pos = here();
    b_.u8(0x1F).u8(0x02).raw(ascii).u8(0x1F).u8(0x0A).u8(0x1F).u8(0x03);
    return {pos, here(), ascii};
  }
  int32_t heading(const std::string& utf8) {
    int32_t pos = here();
    b_.jis(utf8).u16(0x1F0A);
    return pos;
  }
  // Ends the data: what follows reads as the word 0x0000.
  int32_t end() {
    int32_t pos = here();
    b_.u16(0);
    return pos;
  }
  int32_t here() const { return BASE + static_cast<int32_t>(b_.size()); }
  const std::string& bytes() const { return b_.data; }

 private:
  Bytes b_;
};

// The text of a whole item as the reader shows it.
inline std::string shown(const Texts::Item& item) {
  return sj(item.text + "\n\n<次項目:" + std::to_string(item.next) + ">\n\n");
}

// "<項目一覧>" and the heading lines, ended by the next-item line (after
// the end of data when `end_of_data`).
inline std::string item_list(const std::vector<std::string>& headings, int32_t next, bool end_of_data) {
  std::string text = "<項目一覧>\n";
  for (const std::string& h : headings) text += h + "\n";
  if (end_of_data) text += "<<End of data>>\n";
  return sj(text + "\n<次項目:" + std::to_string(next) + ">\n\n");
}

// The error report of the full program.
inline std::string error_report(int number) {
  return "error " + std::to_string(number) + ".\n" +
         sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
            "・本プログラムのバージョン：1995/07/18\n");
}

inline std::string key_bytes(const std::string& utf8) { return Bytes().jis(utf8).data; }

// A book written to a temporary file, and runs of the readers on it.
class BookFile {
 public:
  explicit BookFile(const BookImage& image) : path_(dir_.write("book.dat", image.bytes())) {}
  RunResult yomido(std::vector<std::string> args) const { return on(yomido_path(), std::move(args)); }
  RunResult lite(std::vector<std::string> args) const { return on(lite_path(), std::move(args)); }
  const std::string& path() const { return path_; }

 private:
  RunResult on(const std::string& program, std::vector<std::string> args) const {
    args.insert(args.begin(), "-N" + path_);
    RunResult result = run({program, std::move(args), {}});
    // The search writes nothing to standard error; a sanitizer would.
    EXPECT_EQ(result.err, "");
    return result;
  }
  TempDir dir_;
  std::string path_;
};

}  // namespace yomido::test
