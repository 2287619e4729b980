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

}  // namespace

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
