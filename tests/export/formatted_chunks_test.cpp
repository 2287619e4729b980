// Entries read and formatted in chunks, in this thread or by several:
// the text and the skipped entries come out in book order, the same
// whatever the chunks' size and the number of threads.
#include <gtest/gtest.h>

#include "export/formatted_chunks.h"
#include "export/jsonl_writer.h"
#include "tests/export/export_support.h"

namespace yomido::test {
namespace {

using namespace yomido::exporter;

struct Output {
  std::string text;
  std::vector<std::string> losses;
  size_t skipped = 0;
  size_t entries = 0;
};

Output formatted(const Disc& disc, const EntryList& list, size_t threads, ChunkLimits limits) {
  std::vector<Book> books;
  for (size_t i = 0; i < threads; ++i) books.push_back(disc.book(0));
  std::vector<EntryFormatting> formattings;
  for (Book& book : books) formattings.push_back({&book, std::make_unique<JsonlFormatter>()});
  FormattedChunks chunks(std::move(formattings), list, limits);
  Output out;
  for (FormattedChunk chunk; chunks.next(chunk);) {
    out.text += chunk.text;
    out.losses.insert(out.losses.end(), chunk.losses.messages.begin(), chunk.losses.messages.end());
    out.skipped += chunk.losses.skipped();
    out.entries += chunk.entries;
  }
  return out;
}

// One entry's text zeroed: it is skipped wherever its chunk falls.
TEST(FormattedChunks, SameTextAndSkippedEntriesWhateverTheChunksAndThreads) {
  TempDir dir;
  std::string disc_path = copy_disc(dir);
  zero_kokugo_bytes(disc_path, kTaisakuPosition, kAiPosition);

  Disc disc = Disc::open(disc_path);
  Book book = disc.book(0);
  EntryList list = list_index_entries(book, [](const std::string&) {});
  ASSERT_EQ(list.size(), 8u);

  // The entries one by one, as the writer formats them.
  JsonlFormatter formatter;
  EntryReader reader(book);
  Output expected;
  EntryLosses losses;
  for (size_t i = 0; i < list.size(); ++i) {
    ListedEntry listed = list.at(i);
    if (std::optional<Entry> entry = reader.read(listed, losses)) formatter.format(listed, *entry, expected.text);
  }
  expected.losses = losses.messages;
  ASSERT_EQ(losses.skipped(), 1u);
  ASSERT_EQ(expected.losses, std::vector<std::string>{"entry at position 2118: the entry has no text (skipped)"});

  for (size_t threads : {1, 2, 3}) {
    // Chunks cut by their count of entries, by the bytes their text spans
    // in the book, and by both.
    for (ChunkLimits limits : {ChunkLimits{1, 1 << 20}, ChunkLimits{2, 1 << 20}, ChunkLimits{4, 1 << 20},
                               ChunkLimits{64, 1 << 20}, ChunkLimits{64, 1}, ChunkLimits{64, 100}, ChunkLimits{3, 200}}) {
      Output out = formatted(disc, list, threads, limits);
      std::string what = std::to_string(threads) + " threads, chunks of " + std::to_string(limits.entries) +
                         " entries, " + std::to_string(limits.span) + " bytes";
      EXPECT_EQ(out.text, expected.text) << what;
      EXPECT_EQ(out.losses, expected.losses) << what;
      EXPECT_EQ(out.skipped, 1u) << what;
      EXPECT_EQ(out.entries, list.size());
    }
  }
}

}  // namespace
}  // namespace yomido::test
