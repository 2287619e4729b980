// -T seen from outside: the survey of a part's control codes, the argument
// counts it knows, learns from the text and asks for, and its summary.
#include <gtest/gtest.h>

#include "tests/support/book_writer.h"
#include "tests/support/run.h"
#include "tests/support/text_writer.h"

namespace yomido::test {
namespace {

constexpr int32_t TEXT = 2048;  // the text part starts at page 2

std::string contact_lines() {
  return sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
            "・本プログラムのバージョン：1995/07/18\n");
}

// A book whose main text (ID 0x00) is the given text, one page long, with a
// menu page after it so that the survey's budget runs out before the file.
std::string text_book(const TempDir& dir, const Text& text, int32_t text_pages = -1, bool last = false) {
  BookImage book;
  book.add_part(0x00, text.bytes(), text_pages);
  if (!last) book.add_part(0x01, Text().chars("目次").line().end_text().bytes());
  return dir.write("book", book.bytes());
}

RunResult yomido(const std::string& book, std::vector<std::string> args, std::string input = "") {
  args.insert(args.begin(), "-N" + book);
  return run({.program = yomido_path(), .args = std::move(args), .input = std::move(input)});
}

TEST(SurveyTextCodes, KnownCountsSkipTheArguments) {
  // 2048 本文, 2052 1F41 0100, 2056 あいう, 2062 1F0A, 2064 1F03.
  TempDir dir;
  std::string book = text_book(dir, Text().chars("本文").code(0x1F41, {0x0100}).chars("あいう").line().end_text());
  RunResult r = yomido(book, {"-T"});
  EXPECT_EQ(r.out,
            "ID=00, from 2(1 pages), flag=0\n"
            "1F03: 0 (2064)\n"
            "1F0A: 0 (2062)\n"
            "1F41: 1 (2052)\n");
  EXPECT_EQ(r.err,
            "2052: 1F41 0100 2422 2424 2426 1F0A 1F03 0000 1\n"
            "2062: 1F0A 1F03 0000 0000 0000 0000 0000 0000 0\n"
            "2064: 1F03 0000 0000 0000 0000 0000 0000 0000 0\n");
  EXPECT_EQ(r.status, 0);
  // -T0 is the same part; the output file takes what is not a finding.
  RunResult to_file = yomido(book, {"-O" + dir.file("out"), "-T0"});
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_file(dir.file("out")), r.out);
  EXPECT_EQ(to_file.err, r.err);
}

// Codes of each initial count, each followed by that many words: counted
// wrong, a word would show as a stray word on standard output.
TEST(SurveyTextCodes, InitialCounts) {
  TempDir dir;
  std::string book = text_book(dir, Text()
                                        .code(0x1F09, {1})
                                        .code(0x1F31, {1, 1, 1})
                                        .code(0x1F48, {1, 1, 1, 1, 1})
                                        .code(0x1F6E, {1, 1, 1})
                                        .code(0x1FE5)
                                        .code(0x1F0C)
                                        .code(0x1FE4, {1})
                                        .code(0x1F4B, {1, 1, 1, 1, 1}));
  RunResult r = yomido(book, {"-T"});
  EXPECT_EQ(r.out,
            "ID=00, from 2(1 pages), flag=0\n"
            "1F09: 1 (2048)\n"
            "1F0C: 0 (2082)\n"
            "1F31: 3 (2052)\n"
            "1F48: 5 (2060)\n"
            "1F4B: 5 (2088)\n"
            "1F6E: 3 (2072)\n"
            "1FE4: 1 (2084)\n"
            "1FE5: 0 (2080)\n");
}

// 1F4D takes the low byte of its next word plus one words; 1F32 and 1F42
// take two when the next word is not a character, none otherwise. Counted
// wrong, an operand would show as a stray word on standard output.
TEST(SurveyTextCodes, CountsLearnedFromTheNextWord) {
  TempDir dir;
  std::string book = text_book(dir, Text()
                                        .code(0x1F4D, {0x0002, 0x0005, 0x0006})
                                        .code(0x1F32, {0x0005, 0x0007})
                                        .code(0x1F42)
                                        .chars("あ")
                                        .code(0x1F4D, {0x0100})
                                        .line());
  RunResult r = yomido(book, {"-T"});
  EXPECT_EQ(r.out,
            "ID=00, from 2(1 pages), flag=0\n"
            "1F0A: 0 (2070)\n"
            "1F32: 2 (2056)\n"
            "1F42: 0 (2062)\n"
            "1F4D: 1 (2048)\n");
  EXPECT_EQ(r.err,
            "2048: 1F4D 0002 0005 0006 1F32 0005 0007 1F42 3\n"
            "2056: 1F32 0005 0007 1F42 2422 1F4D 0100 1F0A 2\n"
            "2062: 1F42 2422 1F4D 0100 1F0A 0000 0000 0000 0\n"
            "2070: 1F0A 0000 0000 0000 0000 0000 0000 0000 0\n");
}

// 1F14 has no count: its first occurrence is the question, answered on
// standard input. 2048 1F14 0001 0002, 2054 あ, 2056 1F14 0001 0002, 2062 1F0A.
Text unknown_code_text() {
  return Text().code(0x1F14, {0x0001, 0x0002}).chars("あ").code(0x1F14, {0x0001, 0x0002}).line();
}
const char* unknown_code_question = "2048: 1F14 0001 0002 2422 1F14 0001 0002 1F0A ";
const char* line_end_finding = "2062: 1F0A 0000 0000 0000 0000 0000 0000 0000 0\n";

TEST(SurveyTextCodes, AnsweredCountSkipsLaterOccurrencesSilently) {
  TempDir dir;
  std::string book = text_book(dir, unknown_code_text());
  RunResult r = yomido(book, {"-T"}, "2\n");
  EXPECT_EQ(r.out,
            "ID=00, from 2(1 pages), flag=0\n"
            "1F0A: 0 (2062)\n"
            "1F14: 2 (2048)\n");
  EXPECT_EQ(r.err, std::string(unknown_code_question) + line_end_finding);

  // In "--" mode the answer is the next line of the same input.
  RunResult lines = yomido(book, {"--"}, "-T\n2\n");
  EXPECT_EQ(lines.out, "\nYOMIDO> " + r.out + "\nYOMIDO> ");
  EXPECT_EQ(lines.err, r.err);
}

// A line without a number, the end of input or a negative number store 0:
// the operands then show as stray words, with ">" before each. A number
// beyond what a count holds is taken as the largest count.
TEST(SurveyTextCodes, AnswersThatAreNoCount) {
  TempDir dir;
  std::string book = text_book(dir, unknown_code_text());
  std::string strays =
      "2042: 0000 0000 0000 1F14>0001 0002 2422 1F14 0001 0002 1F0A 0000 0000 \n"
      "2044: 0000 0000 1F14 0001>0002 2422 1F14 0001 0002 1F0A 0000 0000 0000 \n"
      "2050: 0001 0002 2422 1F14>0001 0002 1F0A 0000 0000 0000 0000 0000 0000 \n"
      "2052: 0002 2422 1F14 0001>0002 1F0A 0000 0000 0000 0000 0000 0000 0000 \n";
  for (std::string input : {"", "\n", "x\n", "-5\n", " 0\n"}) {
    RunResult r = yomido(book, {"-T"}, input);
    EXPECT_EQ(r.out, "ID=00, from 2(1 pages), flag=0\n" + strays + "1F0A: 0 (2062)\n1F14: 0 (2048)\n") << input;
    EXPECT_EQ(r.err, std::string(unknown_code_question) + line_end_finding) << input;
  }
  RunResult huge = yomido(book, {"-T"}, "99999999999999\n");
  EXPECT_EQ(huge.out, "ID=00, from 2(1 pages), flag=0\n1F14: 32767 (2048)\n");
  EXPECT_EQ(huge.err, unknown_code_question);
}

// Without initial values every code asks. What is learned stays for later
// -T commands of the run; 1F44 and 1FE0 are set afresh at every start.
TEST(SurveyTextCodes, NoDefaultsAndWhatStaysForTheNextSurvey) {
  TempDir dir;
  std::string book =
      text_book(dir, Text().code(0x1F41, {1, 2, 3}).code(0x1F44, {0, 0, 0, 0, 0}).code(0x1FE0, {7}).line());
  // 2048 1F41, 2056 1F44, 2068 1FE0, 2072 1F0A.
  RunResult r = yomido(book, {"-S0x10000", "-T", "-S0", "-T"}, "3\n5\n1\n0\n");
  std::string summary = "1F0A: 0 (2072)\n1F41: 3 (2048)\n1F44: 5 (2056)\n1FE0: 1 (2068)\n";
  EXPECT_EQ(r.out, "ID=00, from 2(1 pages), flag=10000\n" + summary + "ID=00, from 2(1 pages), flag=0\n" + summary);
  std::string questions =
      "2048: 1F41 0001 0002 0003 1F44 0000 0000 0000 "
      "2056: 1F44 0000 0000 0000 0000 0000 1FE0 0007 "
      "2068: 1FE0 0007 1F0A 0000 0000 0000 0000 0000 "
      "2072: 1F0A 0000 0000 0000 0000 0000 0000 0000 ";
  std::string findings =
      "2048: 1F41 0001 0002 0003 1F44 0000 0000 0000 3\n"
      "2056: 1F44 0000 0000 0000 0000 0000 1FE0 0007 5\n"
      "2068: 1FE0 0007 1F0A 0000 0000 0000 0000 0000 1\n"
      "2072: 1F0A 0000 0000 0000 0000 0000 0000 0000 0\n";
  EXPECT_EQ(r.err, questions + findings);

  // Told 1F44 takes 2 and 1FE0 none, the next survey is back at 5 and 1.
  RunResult again = yomido(book, {"-S0x10000", "-T", "-S0", "-T"}, "3\n2\n0\n0\n");
  EXPECT_NE(again.out.find("1F44: 2 (2056)"), std::string::npos) << again.out;
  EXPECT_NE(again.out.rfind("1F44: 5 (2056)"), std::string::npos) << again.out;
}

// A part whose directory record claims more pages than the file holds ends
// at the end of the file, with what is left of the budget.
TEST(SurveyTextCodes, EndOfFileBeforeTheBudget) {
  TempDir dir;
  std::string book = text_book(dir, Text().chars("本文").line(), 3, true);
  RunResult r = yomido(book, {"-T"});
  EXPECT_EQ(r.out, "ID=00, from 2(3 pages), flag=0\n1F0A: 0 (2052)\n");
  EXPECT_EQ(r.err, "2052: 1F0A 0000 0000 0000 0000 0000 0000 0000 0\nEnd of file, 4096(2 page)left.\n");
}

TEST(SurveyTextCodes, AbsentPartIsError8) {
  TempDir dir;
  std::string book = text_book(dir, Text().chars("本文").line());
  RunResult r = yomido(book, {"-T0x42", "-A"});
  std::string error = sj("ページ番号が不正です(0)\n") + "error 8.\n";
  ASSERT_EQ(r.out.substr(0, error.size() + contact_lines().size()), error + contact_lines());
  // The search mode is the one before the survey.
  EXPECT_NE(r.out.find(sj("-K: 前方一致検索\n")), std::string::npos) << r.out;
  // Errors ignored: nothing to survey, so nothing more.
  RunResult ignored = yomido(book, {"-S0x8000", "-T0x42"});
  EXPECT_EQ(ignored.out, error);
  EXPECT_EQ(ignored.err, "");
}

}  // namespace
}  // namespace yomido::test
