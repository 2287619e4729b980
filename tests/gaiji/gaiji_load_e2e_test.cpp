// Loading .DMP tables: -G, -H, CDGAIJI, CDHANKAKU, their errors, and the
// rule that a failed load never keeps the old table.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run.h"
#include "tests/support/text_writer.h"

namespace yomido::test {
namespace {

// The request to contact the author that follows an error message. Tests expect it after full
// error reports, and leave it out where the error is ignored or the compact program runs.
std::string contact() {
  return sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n"
            "・環境変数、オプション、引数\n・本プログラムのバージョン：1995/07/18\n");
}
// These messages are kept as readable text and pass through sj where they are compared with
// output. The two "is defined" lines are plain ASCII and are compared directly.
const std::string NOT_FOUND = "外字定義ファイルがみつかりません\n";
const std::string TOO_LARGE = "外字定義ファイルが大きすぎる／メモリ不足です\n";
const std::string READ_FAILED = "外字定義ファイルを読むのに失敗しました\n";
const std::string FULL_DEFINED = "-G/CDGAIJI is defined.\n";
const std::string HALF_DEFINED = "-H/CDHGAIJI is defined.\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A table of exactly n bytes: one record whose text fills it, and the end record.
std::string table_of_size(size_t n) { return dmp_table({{0xA121, std::string(n - 6, 'x')}}); }

class GaijiLoad : public ::testing::Test {
 protected:
  // Must stay the first member: members are initialised in the order of their declaration, and the
  // two below use it.
  TempDir dir;
  std::string good = dir.write("good.dmp", dmp_table({{0xA121, "x"}}));
  std::string missing = dir.file("missing.dmp");
};

TEST_F(GaijiLoad, ErrorsWriteTheirMessageAndLeaveTheEmptyTable) {
  // A directory exists, so the load gets past the search for the file and fails at reading it
  // instead, which separates error 13 from error 11.
  std::filesystem::create_directory(dir.file("folder"));
  // `message` is expected on standard output and `system_report` on standard error. The latter is
  // empty for the oversized table, where no system call has failed.
  struct Case {
    std::string what, file, message, system_report;
    int error;
  } cases[] = {
      {"missing file", missing, NOT_FOUND, missing + ": No such file or directory\n", 11},
      {"one byte too large", dir.write("big.dmp", table_of_size(65501)), TOO_LARGE, "", 12},
      {"cannot be read", dir.file("folder"), READ_FAILED, dir.file("folder") + ": Is a directory\n", 13},
  };
  for (const Case& c : cases) {
    for (std::string option : {"-G", "-H"}) {
      // The good table is loaded first through the same option, so there is something to lose when
      // the second load fails; -A then prints the settings, which name a table only if it is
      // defined.
      RunResult r = run({yomido_path(), {option + good, option + c.file, "-A"}});
      std::string report_start = "-D/CDDRIVE";
      ASSERT_TRUE(has(r.out, report_start)) << c.what;
      // Everything before the settings report is compared as a whole, so any additional output of
      // the failed load would be noticed.
      EXPECT_EQ(r.out.substr(0, r.out.find(report_start)),
                sj(c.message) + "error " + std::to_string(c.error) + ".\n" + contact())
          << c.what << " " << option;
      EXPECT_EQ(r.err, c.system_report) << c.what;
      EXPECT_FALSE(has(r.out, FULL_DEFINED) || has(r.out, HALF_DEFINED))
          << c.what << " " << option << ": the old table must not stay";
    }
  }
}

TEST_F(GaijiLoad, SizeLimitIsInclusive) {
  // One byte less than the table refused in the test above; the two together fix the limit at
  // 65500.
  std::string exact = dir.write("exact.dmp", table_of_size(65500));
  RunResult r = run({yomido_path(), {"-G" + exact, "-H" + exact, "-A"}});
  EXPECT_TRUE(has(r.out, FULL_DEFINED + HALF_DEFINED)) << r.out;
  EXPECT_FALSE(has(r.out, "error"));
}

// The settings reports in an output, one text each.
std::vector<std::string> reports(const std::string& out) {
  std::vector<std::string> parts;
  // The loop moves on in its body: each part runs up to the next "-D/CDDRIVE", and the last one to
  // the end of the output. Searching from at + 1 avoids finding the same start again. Text before
  // the first report is dropped.
  for (size_t at = out.find("-D/CDDRIVE"); at != std::string::npos;) {
    size_t next = out.find("-D/CDDRIVE", at + 1);
    parts.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return parts;
}

TEST_F(GaijiLoad, EmptyNameDropsTheTable) {
  // Options take effect in the order given, so the three -A show the state with both tables, after
  // the empty -G, and after the empty -H.
  RunResult r = run({yomido_path(), {"-G" + good, "-H" + good, "-A", "-G", "-A", "-H", "-A"}});
  std::vector<std::string> shown = reports(r.out);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(has(shown[0], FULL_DEFINED + HALF_DEFINED));
  EXPECT_FALSE(has(shown[1], FULL_DEFINED));
  EXPECT_TRUE(has(shown[1], HALF_DEFINED)) << "-G alone leaves -H loaded";
  EXPECT_FALSE(has(shown[2], FULL_DEFINED) || has(shown[2], HALF_DEFINED));
}

TEST_F(GaijiLoad, IgnoredErrorGoesOnWithTheEmptyTable) {
  // -S0x8000 has to come before the failing -G to apply to it. The error is still written, but
  // without the contact text, and the good table is gone all the same.
  RunResult r = run({yomido_path(), {"-G" + good, "-S0x8000", "-G" + missing, "-A"}});
  EXPECT_EQ(r.out.substr(0, r.out.find("-D/CDDRIVE")), sj(NOT_FOUND) + "error 11.\n");
  EXPECT_FALSE(has(r.out, FULL_DEFINED));
}

TEST_F(GaijiLoad, StartupTablesFromTheEnvironment) {
  RunResult ok = run({yomido_path(), {"-A"}, {{"CDGAIJI", good}, {"CDHANKAKU", good}}});
  EXPECT_TRUE(has(ok.out, FULL_DEFINED + HALF_DEFINED));

  // A failed start-up load has written its report; the run goes on.
  RunResult bad = run({yomido_path(), {"-A"}, {{"CDGAIJI", missing}, {"CDHANKAKU", good}}});
  EXPECT_EQ(bad.out.substr(0, bad.out.find("-D/CDDRIVE")), sj(NOT_FOUND) + "error 11.\n" + contact());
  EXPECT_EQ(bad.err, missing + ": No such file or directory\n");
  EXPECT_FALSE(has(bad.out, FULL_DEFINED));
  // The two tables load independently: the failure of the first does not keep the second from
  // being loaded.
  EXPECT_TRUE(has(bad.out, HALF_DEFINED));
}

TEST_F(GaijiLoad, CompactProgramWritesOnlyTheNumber) {
  std::string big = dir.write("big.dmp", table_of_size(65501));
  // Both options fail, and both numbers appear, so the first error does not end the run. Unlike
  // the full program, this one leaves standard error empty even for a missing file.
  RunResult r = run({lite_path(), {"-G" + missing, "-H" + big}});
  EXPECT_EQ(r.out, "error 11\nerror 12\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace yomido::test

namespace yomido::test {
namespace {

class GaijiInText : public ::testing::Test {
 protected:
  TempDir dir;

  // Writes the text as the only part of a new book, shows it from position 2048, and returns the
  // output. The position goes last, after the options under test.
  std::string shown(const Text& text, std::vector<std::string> options) {
    BookImage image;
    image.add_part(0x00, text.bytes());
    std::vector<std::string> args = {"-N" + dir.write("book", image.bytes())};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("2048");
    RunResult r = run({yomido_path(), args});
    EXPECT_EQ(r.err, "");
    return r.out;
  }
  // The closing line names the position just past the text: a text of 12 bytes starting at 2048
  // gives 2060.
  static std::string next_item(size_t text_size) {
    return sj("\n<次項目:" + std::to_string(2048 + text_size) + ">\n\n");
  }
};

TEST_F(GaijiInText, ReplacementsFromBothTables) {
  // A123 is defined twice to show that the first record wins, and A121 is in both tables to show
  // which of them is asked first.
  std::string full = dir.write("full.dmp", dmp_table({{0xA121, "F"}, {0xA123, "one"}, {0xA123, "two"}}));
  std::string half = dir.write("half.dmp", dmp_table({{0xA121, "H"}, {0xA122, "h2"}}));
  Text t;
  t.word(0xA121).word(0xA122).word(0xA123).word(0xFFFF).word(0xA124).end_text();
  std::vector<std::string> tables = {"-G" + full, "-H" + half};
  // Without -S1 the code A122 stays unreplaced although the half-width table has it. With the
  // switch that table comes first, and A123, which it lacks, is still found in the full-width one.
  EXPECT_EQ(shown(t, tables), "F[A122]one[A124]" + next_item(t.size()));
  tables.push_back("-S1");
  EXPECT_EQ(shown(t, tables), "Hh2one[A124]" + next_item(t.size()))
      << "the half-width table first with the no-item-break switch";
  EXPECT_EQ(shown(t, {}), "[A121][A122][A123][A124]" + next_item(t.size()))
      << "0xFFFF finds the end record of the empty table";
}

TEST_F(GaijiInText, LargestTableIsUsed) {
  // The record's text of 65494 bytes and 6 further bytes make 65500, the largest size accepted;
  // the next line makes sure of that sum.
  std::string exact = dir.write("exact.dmp", dmp_table({{0x0001, std::string(65494, 'x')}}));
  ASSERT_EQ(read_file(exact).size(), 65500u);
  Text t;
  t.word(0x0001).end_text();
  // Of the 65494 characters in the record, only the first 511 are shown.
  EXPECT_EQ(shown(t, {"-G" + exact}), std::string(511, 'x') + next_item(t.size()));
}

TEST_F(GaijiInText, NarrowTextInPlainOutput) {
  Text t;
  // The codes 0x1F04 and 0x1F05 enclose the narrow text, so the second ガ, after the end, must stay
  // full width.
  t.code(0x1F04).chars("ガぱ「Ａ漢　").code(0x1F05).chars("ガ").end_text();
  // Narrow kana put the voicing mark in a byte of its own: ガ becomes B6 DE and ぱ becomes CA DF.
  // The literal is split before "A" because A is a hex digit and would otherwise join the escape
  // \xA2. With -S2 kana and the bracket stay wide, while the letter and the space still become
  // narrow; 漢 has no narrow form and never changes.
  EXPECT_EQ(shown(t, {}), "\xB6\xDE\xCA\xDF\xA2" "A" + sj("漢") + " " + sj("ガ") + next_item(t.size()));
  EXPECT_EQ(shown(t, {"-S2"}), sj("ガぱ「") + "A" + sj("漢") + " " + sj("ガ") + next_item(t.size()));
}

}  // namespace
}  // namespace yomido::test
