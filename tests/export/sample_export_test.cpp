// The sample book (samples/, as the build writes it) exported in each
// format: the entries agree across the formats and with the library, and
// the Yomitan archive keeps the format's rules.
#include <gtest/gtest.h>


#include "tests/export/export_support.h"
#include "tests/export/yomitan_rules.h"
#include "yomido/yomido.h"

namespace yomido::test {
namespace {

using nlohmann::json;

#ifdef YOMIDO_SAMPLE_BOOK
const std::string kSample = YOMIDO_SAMPLE_BOOK;
#else
// Left empty when the build defines no sample book, which is how SetUp knows to skip.
const std::string kSample;
#endif

class SampleExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test's body from running, so the tests below can use
    // kSample without looking whether it is empty.
    if (kSample.empty()) GTEST_SKIP() << "no sample book in this build (fpwmake not found)";
  }
};

TEST_F(SampleExport, FormatsAgreeWithTheLibrary) {
  RunResult jsonl = exporter({kSample});
  RunResult text = exporter({"--format", "text", kSample});
  ASSERT_EQ(jsonl.status, 0) << jsonl.err;
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(jsonl.err + text.err, "");
  std::vector<json> lines = json_lines(jsonl.out);
  ASSERT_GT(lines.size(), 300u);
  EXPECT_EQ(lines[0]["book"]["entries"], lines.size() - 1);

  Disc disc = Disc::open(kSample);
  Book book = disc.book(0);
  std::set<int32_t> positions;
  std::string texts;
  for (size_t i = 1; i < lines.size(); ++i) {
    int32_t position = lines[i]["position"];
    positions.insert(position);
    std::string entry_text = plain_text(book.entry(position).nodes);
    EXPECT_EQ(lines[i]["text"], entry_text) << position;
    // The line break goes before each text but the first, so two entries "a" and "b" give "a\nb"
    // with nothing after the last.
    texts += (i > 1 ? "\n" : "") + entry_text;
  }
  // The set drops repeats, so an entry exported twice leaves it smaller than the count of entry
  // lines.
  EXPECT_EQ(positions.size(), lines.size() - 1) << "each position once";
  EXPECT_EQ(text.out, texts);
  // Every reference leads to an exported entry.
  for (size_t i = 1; i < lines.size(); ++i) {
    // This needs a second pass: a reference may point to a later entry, so all positions must be
    // known first.
    for (const json& reference : lines[i]["references"]) {
      EXPECT_TRUE(positions.count(reference["position"])) << reference.dump();
    }
  }
}

TEST_F(SampleExport, YomitanArchiveKeepsTheRules) {
  TempDir dir;
  RunResult r = exporter({"--format", "yomitan", kSample}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> files = unzip(dir.file("SAMPLE.zip"));
  std::set<std::string> names;
  for (const auto& [name, data] : files) names.insert(name);

  Problems problems;
  check_index(json::parse(files.at("index.json")), problems);
  size_t terms = 0;
  // Banks count up from 1 and the first number missing ends the loop. With no bank at all, terms
  // stays 0 and falls short of the entry count below.
  for (size_t n = 1; files.count("term_bank_" + std::to_string(n) + ".json"); ++n) {
    json bank = json::parse(files.at("term_bank_" + std::to_string(n) + ".json"));
    check_term_bank(bank, names, problems);
    terms += bank.size();
  }
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // problems found.
  EXPECT_EQ(problems, Problems{});
  EXPECT_GE(terms, json_lines(exporter({kSample}).out).size() - 1) << "at least a term per entry";
}

}  // namespace
}  // namespace yomido::test
