// The text index: folding, queries compared with a scan of every entry's
// text on the test books, and index files that are stale, damaged or cut.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "yomido/text_index.h"

namespace fs = std::filesystem;

namespace {

// Adjacent string literals are joined by the compiler, so the macro must expand to a literal and
// not to a variable.
const std::string DISC = YOMIDO_TEST_DATA "/freepwing/disc";

// The folder is named after the process, so test programs running side by side do not share one.
// Within a process two objects alive at once would share it, and the first destroyed would empty
// it for the other. Declare it first in a test: locals are destroyed in reverse order, so the
// folder goes after the books and indexes that use it.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("yomido-text-index-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are written out
  // before a test opens the index.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The entries that hold every term, found by reading each entry and
// looking through its folded text: those holding one in the first line
// first, the rest after, each in book order.
std::vector<int32_t> scanned(yomido::Book& book, const std::string& query) {
  // The set puts the positions in ascending order, which is the book order expected of the
  // results, and drops repeats where several index entries lead to one position.
  std::set<int32_t> positions;
  book.for_each_index_entry([&](const yomido::IndexEntry& e) { positions.insert(e.position); });
  std::vector<std::string> terms = yomido::query_terms(query);
  std::vector<int32_t> heading, rest;
  for (int32_t position : positions) {
    std::string text = yomido::plain_text(book.entry(position).nodes);
    size_t start = text.find_first_not_of('\n');
    // Leading line ends are skipped: for a text of newline, abc, newline, def the start is 1, the
    // next newline is at 4, and three bytes are taken. Without a further newline the length is
    // huge and substr stops at the end of the text.
    std::string first_line = start == std::string::npos ? "" : text.substr(start, text.find('\n', start) - start);
    std::string folded = yomido::fold_text(text), folded_heading = yomido::fold_text(first_line);
    // A query without terms must find nothing, hence the start value of all. Every term has to be
    // somewhere in the text, but one term in the first line is enough to rank the entry among the
    // headings.
    bool all = !terms.empty(), in_heading = false;
    for (const std::string& term : terms) {
      all = all && folded.find(term) != std::string::npos;
      in_heading = in_heading || folded_heading.find(term) != std::string::npos;
    }
    if (all) (in_heading ? heading : rest).push_back(position);
  }
  // Both lists were filled in ascending position, so joining them gives the complete expected
  // order.
  heading.insert(heading.end(), rest.begin(), rest.end());
  return heading;
}

std::vector<int32_t> positions(const yomido::TextSearchResult& result) {
  std::vector<int32_t> out;
  for (const yomido::TextHit& hit : result.hits) out.push_back(hit.position);
  return out;
}

}  // namespace

TEST(TextFold, NfkcAndFullCaseFoldingOnly) {
  struct Case {
    const char* text;
    const char* folded;
  };
  // Folding changes lengths: a full-width letter is three bytes in UTF-8 and its folded form one,
  // while ① with ㍉ goes from two characters to three. Offsets in folded text are therefore no
  // offsets in the text as written. The literal with the bad byte is split because b would
  // otherwise be read as another digit of the hex escape.
  const Case cases[] = {
      {"ＤＩＣＴＩＯＮＡＲＹ", "dictionary"},
      {"Dictionary", "dictionary"},
      {"Straße", "strasse"},        // full case folding: ß is ss
      {"ﾃｽﾄ", "テスト"},            // half-width katakana
      {"ｶﾞｲｼﾞ", "ガイジ"},          // with voicing marks composed
      {"か\u3099", "が"},           // a combining voicing mark
      {"e\u0301", "\u00e9"},       // a combining accent after ASCII
      {"ひらがな カタカナ", "ひらがな カタカナ"},  // kana stay as written
      {"①㍉", "1ミリ"},
      {"a\xff" "b", "a\uFFFDb"},  // a byte that is no UTF-8
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(yomido::fold_text(c.text), c.folded);
  }
}

TEST(TextFold, QueryTerms) {
  using Terms = std::vector<std::string>;
  // A run of blanks separates terms once and yields no empty term between them.
  EXPECT_EQ(yomido::query_terms("Apple  DAY"), (Terms{"apple", "day"}));
  EXPECT_EQ(yomido::query_terms("\"an Apple\" day"), (Terms{"an apple", "day"}));
  EXPECT_EQ(yomido::query_terms("日本　語"), (Terms{"日本", "語"}));  // an ideographic space is a blank
  EXPECT_EQ(yomido::query_terms("＂a b＂"), (Terms{"a b"}));           // and a full-width quote a quote
  // Empty quotes yield no term either, so this query has none at all.
  EXPECT_EQ(yomido::query_terms("  \"\"  "), Terms{});
  // A quote that is never closed runs to the end of the query.
  EXPECT_EQ(yomido::query_terms("\"open"), Terms{"open"});
}

TEST(TextIndex, QueriesAgreeWithAScanOfTheTexts) {
  TempDir dir;
  struct Book {
    std::string disc;
    int number;
  };
  const Book books[] = {{DISC, 0}, {DISC, 1}, {YOMIDO_SAMPLE_BOOK, 0}};
  // The queries include pairs that fold alike, hiragana that must not find katakana, quoted
  // phrases, and a term found together with one that is not, which must give no hits.
  const char* queries[] = {
      "作", "の", "a", "大作", "時間", "日 時間", "\"an apple\"", "apple day", "DICTIONARY", "ＤＩＣＴＩＯＮＡＲＹ",
      "Book", "ﾃｽﾄ", "テスト", "てすと", "an apple a day", "\"apple a\" day", "zzzz", "作 zzzz", "。",
  };
  // Each book's text sorted whole, and in pieces of 1000 bytes: several runs
  // of suffixes to search.
  for (const auto& [b, piece_bytes] : {std::pair{books[0], 0}, {books[0], 1000}, {books[1], 0}, {books[2], 0},
                                       {books[2], 1000}}) {
    yomido::Disc disc = yomido::Disc::open(b.disc);
    yomido::Book book = disc.book(b.number);
    std::string identity = yomido::book_identity(disc, b.number);
    std::string path = (dir.path / "index").string();
    yomido::TextIndex::build(book, identity, path, {.piece_bytes = static_cast<size_t>(piece_bytes)});
    // The result is dereferenced unchecked: the index was built just before at this path and with
    // this identity, so a refusal here is itself an error.
    yomido::TextIndex index = *yomido::TextIndex::open(path, identity);
    size_t hits = 0;
    for (const char* query : queries) {
      SCOPED_TRACE(b.disc + " " + std::to_string(b.number) + " in pieces of " + std::to_string(piece_bytes) + ": " + query);
      std::vector<int32_t> expected = scanned(book, query);
      // The limit has to be at least the number of hits a query has on these books, otherwise the
      // list is cut and differs from the scan.
      yomido::TextSearchResult result = index.search(book, query, {.limit = 1000});
      EXPECT_EQ(result.total, expected.size());
      EXPECT_EQ(positions(result), expected);
      hits += expected.size();
      // Each snippet marks matches of the terms, the first among them.
      std::vector<std::string> terms = yomido::query_terms(query);
      for (const yomido::TextHit& hit : result.hits) {
        ASSERT_FALSE(hit.matches.empty()) << hit.snippet;
        for (const yomido::TextMatch& m : hit.matches) {
          ASSERT_LE(m.end, hit.snippet.size());
          // The marked bytes are cut from the text as written, so they are folded before the
          // comparison. Containment is tested rather than equality because overlapping matches are
          // merged and can be longer than a term.
          std::string marked = yomido::fold_text(hit.snippet.substr(m.begin, m.end - m.begin));
          bool holds = std::any_of(terms.begin(), terms.end(),
                                   [&](const std::string& t) { return marked.find(t) != std::string::npos; });
          EXPECT_TRUE(holds) << hit.snippet << " [" << marked << "]";
        }
      }
      // A page of the same order.
      if (expected.size() > 2) {
        // Offset 1 and limit 2 select the second and third hits, which is why more than two are
        // needed. The total still counts them all.
        yomido::TextSearchResult page = index.search(book, query, {.limit = 2, .offset = 1});
        EXPECT_EQ(page.total, expected.size());
        EXPECT_EQ(positions(page), std::vector<int32_t>(expected.begin() + 1, expected.begin() + 3));
      }
    }
    // Without this check an index and a scan that both found nothing would pass.
    EXPECT_GT(hits, 10u);  // the table finds something on every book
  }
}

TEST(TextIndex, EntriesReadByMoreBooksGiveTheSameFile) {
  TempDir dir;
  yomido::Disc disc = yomido::Disc::open(YOMIDO_SAMPLE_BOOK);
  yomido::Book book = disc.book(0);
  std::string identity = yomido::book_identity(disc, 0);
  fs::path alone = dir.path / "alone", shared = dir.path / "shared";
  size_t opened = 0, told = 0, last = 0, total = 0;
  yomido::TextIndex::build(book, identity, alone.string());
  yomido::TextIndexBuild built = yomido::TextIndex::build(
      book, identity, shared.string(),
      {.progress = [&](size_t done, size_t of) {
         // Progress may repeat a number but must not go back, even when several books are being
         // read.
         EXPECT_GE(done, last);
         last = done, total = of, ++told;
       },
       .another_book = [&] {
         ++opened;
         return disc.book(0);
       }});
  // The files must agree byte for byte, so the order in which the books deliver their entries may
  // not show in the result.
  EXPECT_EQ(read_file(alone), read_file(shared));
  EXPECT_EQ(built.entries, total);
  EXPECT_EQ(last, total);
  EXPECT_GT(told, 1u);
  EXPECT_LE(opened, 2u);
  // A progress that throws ends the build: nothing is written.
  fs::path stopped = dir.path / "stopped";
  EXPECT_THROW(yomido::TextIndex::build(book, identity, stopped.string(),
                                        {.progress = [](size_t done, size_t) {
                                           // The exception comes only after some entries are done,
                                           // so the build is stopped while under way and not
                                           // before it starts.
                                           if (done > 0) throw std::runtime_error("stop");
                                         },
                                         .another_book = [&] { return disc.book(0); }}),
               std::runtime_error);
  EXPECT_FALSE(fs::exists(stopped));
  // Only the two finished indexes remain, so the stopped build left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(TextIndex, SnippetAroundTheFirstMatchWithTheTextAsWritten) {
  TempDir dir;
  yomido::Disc disc = yomido::Disc::open(DISC);
  yomido::Book book = disc.book(1);
  std::string path = (dir.path / "eiwa.index").string();
  yomido::TextIndex index = yomido::open_or_build_text_index(book, yomido::book_identity(disc, 1), path);
  yomido::TextSearchResult result = index.search(book, "ＡＮ ＡＰＰＬＥ");
  ASSERT_EQ(result.total, 1u);
  const yomido::TextHit& hit = result.hits[0];
  EXPECT_EQ(yomido::plain_text(hit.heading), "apple");
  EXPECT_TRUE(hit.in_heading);
  EXPECT_EQ(hit.snippet, "apple りんご。 an apple a day ");  // line ends as blanks
  std::vector<std::pair<size_t, size_t>> ranges;
  for (const yomido::TextMatch& m : hit.matches) ranges.emplace_back(m.begin, m.end);
  // Byte ranges: "apple" in the heading, "an", "apple" in the text.
  EXPECT_EQ(ranges, (std::vector<std::pair<size_t, size_t>>{{0, 5}, {19, 21}, {22, 27}}));
  // A phrase is one match; "a" inside it is made one with it.
  result = index.search(book, "\"ＡＮ ＡＰＰＬＥ\" a");
  ASSERT_EQ(result.total, 1u);
  ranges.clear();
  for (const yomido::TextMatch& m : result.hits[0].matches) ranges.emplace_back(m.begin, m.end);
  // Terms match inside words as well. The single a is found at the start of apple in the heading,
  // alone at 28 and within day at 31, while those at 19 and 22 lie inside the phrase and vanish
  // into its range.
  EXPECT_EQ(ranges, (std::vector<std::pair<size_t, size_t>>{{0, 1}, {19, 27}, {28, 29}, {31, 32}}));
}

TEST(TextIndex, StaleDamagedAndCutFilesAreRefusedAndRebuilt) {
  TempDir dir;
  yomido::Disc disc = yomido::Disc::open(DISC);
  yomido::Book book = disc.book(0);
  std::string identity = yomido::book_identity(disc, 0);
  // The folder sub does not exist yet, so building the index has to create it.
  fs::path path = dir.path / "sub" / "kokugo.index";
  std::string refusal;
  EXPECT_FALSE(yomido::TextIndex::open(path.string(), identity, &refusal));
  EXPECT_EQ(refusal, "missing");

  yomido::TextIndexBuild built;
  // The entry count in built is what tells a build from a plain open.
  size_t total = yomido::open_or_build_text_index(book, identity, path.string(), {}, &built).search(book, "の").total;
  EXPECT_GT(built.entries, 0u);
  EXPECT_GT(total, 0u);
  // Written through a temporary file that is gone once renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
  const std::string good = read_file(path);

  struct Case {
    const char* name;
    std::string bytes;
    std::string identity;
    const char* refusal;
  };
  std::string flipped = good, cut = good.substr(0, good.size() / 2), header = good;
  // One bit changes and the size stays the same, so only the checksum can notice.
  flipped[good.size() / 2] ^= 0x20;
  // The changed bit makes the version read as 257, the number in the refusal expected below. A new
  // format version changes that number too. The refusal names the version and not the checksum, so
  // the version is checked first.
  header[9] ^= 1;  // the format version
  const Case cases[] = {
      {"another state of the book", good, identity + "x", "stale: built from another state of the book"},
      {"a byte changed", flipped, identity, "damaged: the checksum does not match"},
      {"cut short", cut, identity, "damaged: its size is not the size its header gives"},
      {"another version", header, identity, "damaged: format version 257"},
      {"empty", "", identity, "damaged: shorter than its header"},
      {"no index", std::string(200, 'x'), identity, "damaged: not a text index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, c.bytes);
    EXPECT_FALSE(yomido::TextIndex::open(path.string(), c.identity, &refusal));
    EXPECT_EQ(refusal, c.refusal);
    // The reset clears the count of the earlier build, so a number above zero proves that this
    // call rebuilt the file.
    built = {};
    yomido::TextIndex rebuilt = yomido::open_or_build_text_index(book, c.identity, path.string(), {}, &built);
    EXPECT_GT(built.entries, 0u);
    EXPECT_EQ(rebuilt.search(book, "の").total, total);
    // The rebuilt file carries the identity asked for, so it opens even in the stale case, where
    // that identity differs from the first one.
    EXPECT_TRUE(yomido::TextIndex::open(path.string(), c.identity));
  }
}

TEST(TextIndex, IdentityFollowsTheBooksFiles) {
  TempDir dir;
  // The test changes file times, so it works on a copy and leaves the shared test data as it was.
  fs::copy(DISC, dir.path / "disc", fs::copy_options::recursive);
  yomido::Disc disc = yomido::Disc::open((dir.path / "disc").string());
  std::string before = yomido::book_identity(disc, 0);
  EXPECT_EQ(yomido::book_identity(disc, 0), before);
  EXPECT_NE(yomido::book_identity(disc, 1), before);
  fs::path text = dir.path / "disc" / "kokugo" / "data" / "honmon";
  ASSERT_TRUE(fs::exists(text));
  // Only the modification time moves and the content stays, so the identity must depend on the
  // time. A step of whole seconds shows even on file systems that keep no fractions.
  fs::last_write_time(text, fs::last_write_time(text) + std::chrono::seconds(5));
  // The same open disc gives a new identity, so file times are read at each call and not
  // remembered from opening.
  EXPECT_NE(yomido::book_identity(disc, 0), before);
  // The other book's folder is not part of this book.
  std::string eiwa = yomido::book_identity(disc, 1);
  fs::last_write_time(text, fs::last_write_time(text) + std::chrono::seconds(5));
  EXPECT_EQ(yomido::book_identity(disc, 1), eiwa);
  // Books of one disc need separate index files, or building one would overwrite the other.
  EXPECT_NE(yomido::index_file_path("/x", disc, 0), yomido::index_file_path("/x", disc, 1));
}
