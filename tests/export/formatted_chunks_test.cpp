// Entries read and formatted in chunks, in this thread or by several:
// the text and the skipped entries come out in book order, the same
// whatever the chunks' size and the number of threads.
#include <gtest/gtest.h>

#include "yomido/present.h"
#include "export/formatted_chunks.h"
#include "export/jsonl_writer.h"
#include "tests/export/export_support.h"

namespace yomido::test {
namespace {

using namespace yomido::exporter;

struct Output {
  std::string text;
  std::vector<std::pair<int32_t, std::string>> skipped;
  size_t entries = 0;
};

Output formatted(const Disc& disc, const EntryList& list, size_t threads, size_t chunk_entries) {
  std::vector<Book> books;
  for (size_t i = 0; i < threads; ++i) books.push_back(disc.book(0));
  std::vector<EntryFormatting> formattings;
  for (Book& book : books) formattings.push_back({&book, std::make_unique<JsonlFormatter>()});
  FormattedChunks chunks(std::move(formattings), list, chunk_entries);
  Output out;
  for (FormattedChunk chunk; chunks.next(chunk);) {
    out.text += chunk.text;
    out.skipped.insert(out.skipped.end(), chunk.skipped.begin(), chunk.skipped.end());
    out.entries += chunk.entries;
  }
  return out;
}

// One entry of the prefix index sent outside the book: it is skipped
// wherever its chunk falls.
TEST(FormattedChunks, SameTextAndSkippedEntriesWhateverTheChunksAndThreads) {
  TempDir dir;
  std::string disc_path = copy_disc(dir);
  ASSERT_GT(send_entry_outside(disc_path), 0);

  Disc disc = Disc::open(disc_path);
  Book book = disc.book(0);
  EntryList list = list_index_entries(book, [](const std::string&) {});
  ASSERT_EQ(list.size(), 9u);

  // The entries one by one, as the writer formats them.
  JsonlFormatter formatter;
  Output expected;
  for (size_t i = 0; i < list.size(); ++i) {
    ListedEntry listed = list.at(i);
    try {
      Entry entry = book.entry(listed.position);
      listed.heading = heading_text(entry.nodes);
      formatter.format(listed, entry, expected.text);
    } catch (const Error& e) {
      expected.skipped.emplace_back(listed.position, e.what());
    }
  }
  ASSERT_EQ(expected.skipped.size(), 1u);

  for (size_t threads : {1, 2, 3}) {
    for (size_t chunk_entries : {1, 2, 4, 64}) {
      Output out = formatted(disc, list, threads, chunk_entries);
      EXPECT_EQ(out.text, expected.text) << threads << " threads, chunks of " << chunk_entries;
      EXPECT_EQ(out.skipped, expected.skipped) << threads << " threads, chunks of " << chunk_entries;
      EXPECT_EQ(out.entries, list.size());
    }
  }
}

}  // namespace
}  // namespace yomido::test
