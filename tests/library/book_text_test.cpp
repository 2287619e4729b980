// A book's characters in the library's UTF-8: JIS X 0208 read as EUC-JP
// reads it (〜 is U+301C WAVE DASH), and a search word in either reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/book_writer.h"
#include "tests/support/index_writer.h"
#include "yomido/yomido.h"

namespace fs = std::filesystem;
using namespace yomido::test;
using yomido::Node;

namespace {

// Items whose headings hold the six characters that CP932 reads otherwise,
// in the main index (the writer takes the characters as EUC-JP reads them).
struct OtherReadingsBook {
  std::string path = (fs::temp_directory_path() / ("yomido-book-text-" + std::to_string(::getpid()))).string();
  OtherReadingsBook() {
    constexpr int32_t BASE = 2048;
    Bytes text;
    auto here = [&] { return BASE + static_cast<int32_t>(text.size()); };
    int32_t item = here();
    text.u16(0x1F02).jis("波\u301C線\u2016\u2212\u00A2\u00A3\u00AC").u16(0x1F0A).u16(0x1F03);
    int32_t heading = here();
    text.jis("なみ\u301C").u16(0x1F0A).u16(0);
    BookImage image;
    image.add_part(0x00, text.data);
    IndexPage leaf = IndexPage::leaf();
    leaf.entry(Bytes().jis("なみ\u301C").data, item, heading);
    image.add_part(0x91, pages({leaf}));
    std::ofstream(path, std::ios::binary) << image.bytes();
  }
  ~OtherReadingsBook() { fs::remove(path); }
};

// A book of one item, its text's words given, read from position 2048.
struct OneItemBook {
  std::string path = (fs::temp_directory_path() / ("yomido-one-item-" + std::to_string(::getpid()))).string();
  explicit OneItemBook(const Bytes& words) {
    BookImage image;
    image.add_part(0x00, Bytes().u16(0x1F02).raw(words.data).u16(0x1F0A).u16(0x1F03).data);
    std::ofstream(path, std::ios::binary) << image.bytes();
  }
  ~OneItemBook() { fs::remove(path); }
};

}  // namespace

// Small text in the characters' narrow forms: half-width kana (a voiced one
// with its mark), ASCII and punctuation; a character without one as it is,
// and a code that is no character as U+FFFD, within the run as alone.
TEST(BookText, NarrowTextInItsNarrowForms) {
  OneItemBook file(Bytes().jis("前").u16(0x1F04).jis("アガパヮァかＡ１、。ー漢\u301C").u16(0x2F21).jis("イ").u16(0x2400)
                       .u16(0x1F05).jis("後"));
  yomido::Book book = yomido::Disc::open_book_file(file.path).book(0);
  yomido::Entry entry = book.entry(2048);
  EXPECT_EQ(yomido::plain_text(entry.nodes),
            "前\uFF71\uFF76\uFF9E\uFF8A\uFF9F\u30EE\uFF67\uFF76A1\uFF64\uFF61\uFF70漢~\uFFFD\uFF72\uFFFD後\n");
  std::vector<Node::Kind> kinds;
  for (const Node& node : entry.nodes) kinds.push_back(node.kind);
  EXPECT_EQ(kinds, (std::vector<Node::Kind>{Node::Kind::text, Node::Kind::attribute_start, Node::Kind::text,
                                            Node::Kind::attribute_end, Node::Kind::text, Node::Kind::line_break}));
}

TEST(BookText, WaveDashAndItsKinInTheirJisReading) {
  OtherReadingsBook file;
  yomido::Book book = yomido::Disc::open_book_file(file.path).book(0);
  for (const char* word : {"なみ\u301C", "なみ\uFF5E"}) {
    yomido::SearchResult found = book.search(word);
    ASSERT_EQ(found.hits.size(), 1u) << word;
    EXPECT_EQ(yomido::plain_text(found.hits[0].heading), "なみ\u301C") << word;
    EXPECT_EQ(yomido::plain_text(book.entry(found.hits[0].position).nodes), "波\u301C線\u2016\u2212\u00A2\u00A3\u00AC\n")
        << word;
  }
}
