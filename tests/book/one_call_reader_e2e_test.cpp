// The reader's buffer and its shortcuts (entries compared where the buffer
// holds them, runs of characters and line ends taken straight from a held
// block) against the reader in which every read, seek and tell of the book
// is one system call and no shortcut is ever taken: the same commands give
// the same bytes, on whole books and on a book cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bench/large_book.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

std::string one_call_path() { return program_path("yomido-one-call"); }

struct Outputs {
  RunResult buffered, one_call;
};

Outputs both(const std::string& drive, const std::vector<std::string>& args, const std::string& input = "") {
  std::map<std::string, std::string> env = {{"CDDRIVE", drive}, {"CDCODE", "SJIS"}};
  return {run({yomido_path(), args, env, input}), run({one_call_path(), args, env, input})};
}

// Where two outputs of megabytes part, with a little of each from there:
// a report that a whole-text comparison would take minutes to write.
std::string parting(const std::string& a, const std::string& b) {
  size_t at = std::mismatch(a.begin(), a.begin() + static_cast<long>(std::min(a.size(), b.size())), b.begin()).first -
              a.begin();
  auto near = [&](const std::string& s) { return s.substr(at, 80); };
  return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) +
         ":\n  buffered: " + near(a) + "\n  one call: " + near(b);
}

void expect_same(const Outputs& o, const std::string& what) {
  EXPECT_TRUE(o.buffered.out == o.one_call.out) << what << ", standard output " << parting(o.buffered.out, o.one_call.out);
  EXPECT_TRUE(o.buffered.err == o.one_call.err) << what << ", standard error " << parting(o.buffered.err, o.one_call.err);
  EXPECT_EQ(o.buffered.status, o.one_call.status) << what;
}

// Searches for headwords, readings and their first characters (which list
// many entries), forwards and backwards, and the items by position, with
// the line count, width and switches that change how text is gathered.
// Every step-th word.
std::string command_batch(const std::vector<bench::BookWord>& words, size_t step) {
  std::string batch;
  auto searches = [&] {
    for (size_t i = 0; i < words.size(); i += step) {
      const bench::BookWord& w = words[i];
      batch += w.kanji + "\n" + w.kana + "\n" + w.kana.substr(0, 2) + "\n" + std::to_string(w.text) + "\n";
    }
  };
  searches();
  batch += "-R\n";
  searches();
  batch += "-K0x91\n-L3\n-W30\n";
  searches();
  // Items cut at 1F41, mark-up, katakana compared as hiragana.
  for (const char* flags : {"-W0\n-L0\n-S0x20\n", "-S0x800\n", "-S0x100\n"}) {
    batch += flags;
    searches();
  }
  return batch;
}

class OneCallReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir;
    bench::write_large_book(root_->path(), 3000);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static std::string drive() { return root_->path() + "/"; }
  static TempDir* root_;
};

TempDir* OneCallReader::root_ = nullptr;

TEST_F(OneCallReader, SameOutputOnABookWithEveryKindOfIndexPage) {
  std::string batch = command_batch(bench::read_book_words(root_->path()), 211);
  Outputs o = both(drive(), {"--"}, batch);
  EXPECT_GT(o.buffered.out.size(), batch.size() * 4);
  expect_same(o, "batch");
}

// Cut short, the book ends inside index pages and texts: reads fail where
// the buffer holds nothing, with errors reported or ignored.
TEST_F(OneCallReader, SameOutputOnABookCutShort) {
  TempDir cut;
  std::filesystem::copy(root_->path(), cut.path(), std::filesystem::copy_options::recursive);
  std::string honmon = cut.path() + "/bench/data/honmon";
  auto size = std::filesystem::file_size(honmon);
  std::string batch = command_batch(bench::read_book_words(root_->path()), 907);
  for (auto keep : {size * 9 / 10, size * 3 / 5 + 1001}) {
    std::filesystem::resize_file(honmon, keep);
    expect_same(both(cut.path() + "/", {"--"}, batch), "cut at " + std::to_string(keep));
    expect_same(both(cut.path() + "/", {"-S0x8000", "--"}, batch), "ignored, cut at " + std::to_string(keep));
  }
}

TEST(OneCallReaderFreepwing, SameOutput) {
  const std::string disc = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc/";
  std::vector<std::vector<std::string>> commands = {
      {"-C"}, {sj("あい")}, {sj("た")}, {"-R", sj("さく")}, {"-J", sj("心")}, {"-S0x4000", sj("たいさく")},
      {"-B1", "b"}, {"-B1", "-R", "y"}, {"2050"}, {"-L2", "2050"}, {"-W12", "2050"}, {"-Q"}, {"-B1", "-Q"},
  };
  for (const auto& c : commands) expect_same(both(disc, c), c.back());
}

}  // namespace
}  // namespace yomido::test
