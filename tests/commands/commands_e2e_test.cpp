// The command layer seen from outside: usage, the settings report, "--"
// mode, option words and errors.
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

RunResult yomido(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                 std::string input = "") {
  return run({yomido_path(), std::move(args), std::move(env), std::move(input)});
}

std::string usage_after_banner(const std::string& name) {
  return sj("\t\t\t\t\t<InterNet:yomido-team@yomido.dev>\n" + name +
            " [--][-option][keyword][number]…\n"
            "\t--\t標準入力からオプションや引数を読み込む（１行にひとつ）\n"
            "\t-C\tカタログ一覧\t\t: -V\t  検索ファイル等の一覧\n"
            "\tkeyword\t単語検索\t\t: number  レコード指定\n"
            "\t-M\tメニュー検索\t\t: -U\t  （Ｃ）表示\n\n"
            "\t-D[path]ＣＤ－ＲＯＭドライブ設定\t\t[CDDRIVE]\n"
            "\t-B[n]\t文書番号（-C を試してね）\t\t[CDBOOK]\n"
            "\t-K[n]\t検索ファイルINDEX（-V を試してね）\t[CDINDEX]\n"
            "\t-R\t後方一致検索モード\t: -X[n]\t  複合検索モード\n"
            "\t-J\t条件検索モード\t\t: -I\t  類語インデックスモード\n"
            "\t-E[n]\t英語モード（-E0 で日本語モード）\n\n"
            "\t-L[lines]\t１画面の行数(default:20)\t[CDLINES]\n"
            "\t-W[width]\t１行の文字数(default:∞)\t[CDWIDTH]\n"
            "\t-Z[chars]\t検索文字列の最大長(default:∞)\t[CDLENGTH]\n"
            "\t-G[gaiji.dmp]\t外字定義ファイル\t\t[CDGAIJI]\n"
            "\t-H[hankaku.dmp]\t半角外字定義ファイル\t\t[CDHANKAKU]\n"
            "\t-F[file.tbl]\tファイル定義テーブル\t\t[CDFILES]\n"
            "\t-O[outputfile]\t出力ファイル指定\n");
}

std::string banner() { return "YOMIDO: EB/EPWING CD-ROM reader, version 1995/07/18\n"; }

// The name shown starts after the last slash; a backslash counts only where there is no slash. So
// A:\BIN\TOOL.EXE gives TOOL.EXE, but dir/sub\x.exe keeps sub\x.exe.
TEST(Usage, NoArgumentsWritesUsageAndExitsZero) {
  struct Case {
    std::string argv0, shown;
  } cases[] = {
      {"/usr/local/bin/yomido", "yomido"},
      {"A:\\BIN\\TOOL.EXE", "TOOL.EXE"},
      {"plain", "plain"},
      {"dir/sub\\x.exe", "sub\\x.exe"},
  };
  for (const auto& c : cases) {
    RunResult r = run({.program = yomido_path(), .argv0 = c.argv0});
    EXPECT_EQ(r.out, banner() + usage_after_banner(c.shown)) << c.argv0;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// The report from its first line up to the -S line, for default tables.
std::string report_head(const std::string& mode_line, const std::string& numbers = "20 0 0",
                        const std::string& flags = "0x00000000") {
  // numbers holds lines, width and length in that order, as in "30 40 16"; what sscanf does not
  // find stays 0.
  int lines = 0, width = 0, length = 0;
  std::sscanf(numbers.c_str(), "%d %d %d", &lines, &width, &length);
  // mode_line must bring its own line end. The drive is empty and the book 0 here, so a case that
  // sets either needs another expected text.
  return sj("-D/CDDRIVE = \n-B/CDBOOK  = 0\n" + mode_line + "-L/CDLINES = " + std::to_string(lines) +
            "\n-W/CDWIDTH = " + std::to_string(width) + "\n-Z/CDLENGTH = " + std::to_string(length) +
            "\n-E: 日本語モード\n検索文字列=(null)\n正規化文字列=(null)\nIndex Pages=0\n切出し長=0\n-S/CDDEBUG=" +
            flags + "\n");
}

// Follows report_head's text directly and holds while the listed switches are off. The bit
// 0x00080000 that -I shows in the flags has no line here, so that case shares this text.
std::string default_switches() {
  return sj("\tＥＰＷＩＮＧ（12cmＣＤ）\n"
            "\t0x00000001:項目区切り抑制しない\n"
            "\t0x00000002:仮名を半角にする\n"
            "\t0x00000004:検索文字列に記号を許す\n"
            "\t0x00000008:リンク情報などを表示する\n"
            "\t0x00000010:左端指定を項目区切とみなさない\n"
            "\t0x00000020:[1F41]を項目区切とみなさない\n"
            "\t0x00000100:インデックス中のカタカナをひらがなに変換しない\n"
            "\t0x00000200:ファイル名に . を追加しない\n"
            "\t0x00000400:属性を色で表示しない\n"
            "\t0x00000800:いろいろ表示しない\n"
            "\t0x00001000:止る\n"
            "\t0x00002000:文章\n"
            "\t0x00004000:デバッグ情報表示しない\n"
            "\t0x00008000:エラーを無視しない\n"
            "\t0x00010000:-T で、初期値を設定する\n"
            "\t0x00020000:パス区切に \\ を許す\n");
}

// Values as the report turns them: -K-3 is shown in 16 bits, 65536 - 3 = 0xFFFD; -Z0x10 becomes
// 16; CDLINES=0x reads as 0 and displaces the default 20. A bare -S clears the flags set before
// it, and a bare -K after -X1 reports the forward search again.
TEST(SettingsReport, MatchesByteForByte) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string head;
  } cases[] = {
      {{"-A"}, {}, report_head("-K: 前方一致検索\n")},
      {{"-S0x4000", "-S", "-A"}, {}, report_head("-K: 前方一致検索\n")},
      {{"-K3", "-A"}, {}, report_head("-K/CDKEY = 0x3\n")},
      {{"-K-3", "-A"}, {}, report_head("-K/CDKEY = 0xFFFD\n")},
      {{"-X2", "-A"}, {}, report_head("-X2: 複合検索\n")},
      {{"-K0x91", "-X2", "-A"}, {}, report_head("-X2: 複合検索(0x91)\n")},
      {{"-R", "-A"}, {}, report_head("-R: 後方一致検索\n")},
      {{"-J", "-A"}, {}, report_head("-J: 条件検索\n")},
      {{"-I", "-A"}, {}, report_head("-I: 類語インデックス\n", "20 0 0", "0x00080000")},
      {{"-X1", "-K", "-A"}, {}, report_head("-K: 前方一致検索\n")},
      {{"-A"}, {{"CDLINES", "0x"}, {"CDKEY", "0x91"}}, report_head("-K/CDKEY = 0x91\n", "0 0 0")},
      {{"-L 30", "-W40", "-Z0x10", "-A"}, {}, report_head("-K: 前方一致検索\n", "30 40 16")},
  };
  for (const auto& c : cases) {
    RunResult r = yomido(c.args, c.env);
    // The whole output is compared, so nothing may follow the last switch line. The label is only
    // the first argument: the two cases that begin with -A are told apart by their text alone.
    EXPECT_EQ(r.out, c.head + default_switches()) << c.args[0];
    EXPECT_EQ(r.status, 0);
  }
}

TEST(SettingsReport, SwitchesStateBitsAndTextSettings) {
  // With -N the report opens with the file line in place of the drive and book lines, so
  // report_head does not fit. -S sets the low 16 bits; 0x00040000 comes from the options after it,
  // giving 0x0004FFFF. Bits 0x00010000 and 0x00020000 stay clear, so their two lines read as in
  // default_switches.
  RunResult r = yomido({"-S0xFFFF", "-E", "-Nbook.dat", "-Y-3", "-A"});
  std::string expected = sj(
      "-N/CDFILE = book.dat\n-K: 前方一致検索\n-L/CDLINES = 20\n-W/CDWIDTH = 0\n-Z/CDLENGTH = 0\n"
      "-E: 英語モード\n検索文字列=(null)\n正規化文字列=(null)\nIndex Pages=0\n切出し長=-3\n"
      "-S/CDDEBUG=0x0004FFFF\n\tＥＰＷＩＮＧ（12cmＣＤ）\n"
      "\t0x00000001:項目区切り抑制する\n\t0x00000002:仮名を半角にしない\n"
      "\t0x00000004:検索文字列に記号を許さない\n\t0x00000008:リンク情報などを表示しない\n"
      "\t0x00000010:左端指定を項目区切とみなす\n\t0x00000020:[1F41]を項目区切とみなす\n"
      "\t0x00000100:インデックス中のカタカナをひらがなに変換する\n\t0x00000200:ファイル名に . を追加する\n"
      "\t0x00000400:属性を色で表示する\n\t0x00000800:いろいろ表示する\n\t0x00001000:止らない\n"
      "\t0x00002000:ダンプ\n\t0x00004000:デバッグ情報表示する\n\t0x00008000:エラーを無視する\n"
      "\t0x00010000:-T で、初期値を設定する\n\t0x00020000:パス区切に \\ を許す\n"
      // The debug switch is on: the end of the run closes the book files.
      "close -1\n");
  EXPECT_EQ(r.out, expected);
}

// Backslashes turn into slashes unless 0x00020000 is on before the path is taken, as in -S0x20000
// -DA:\X, which still gains its closing slash: A:\X/. A bare -D keeps the path from the
// environment, and /d works as -D does.
TEST(SettingsReport, DrivePathFromEnvironmentAndOption) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string drive;
  } cases[] = {
      {{"-A"}, {{"CDDRIVE", "A:\\"}}, "A:/"},
      {{"-A"}, {{"CDDRIVE", "Q:/DICT"}}, "Q:/DICT/"},
      // CDDRIVE is read before CDDEBUG, so its backslashes always turn.
      {{"-A"}, {{"CDDRIVE", "A:\\X"}, {"CDDEBUG", "0x20000"}}, "A:/X/"},
      {{"-S0x20000", "-DA:\\X", "-A"}, {}, "A:\\X/"},
      {{"-D", "-A"}, {{"CDDRIVE", "/cd"}}, "/cd/"},
      {{"/d/media/cd", "-A"}, {}, "/media/cd/"},
  };
  for (const auto& c : cases) {
    RunResult r = yomido(c.args, c.env);
    std::string first = "-D/CDDRIVE = " + c.drive + "\n";
    EXPECT_EQ(r.out.substr(0, first.size()), first) << c.drive;
  }
}

TEST(CommandMode, PromptAndLines) {
  RunResult r = yomido({"--"}, {}, "-K3\n\n-A\n");
  std::string report = report_head("-K/CDKEY = 0x3\n") + default_switches();
  // Four prompts for three lines: the last one meets the end of input. The empty line does
  // nothing, and -K3 from the first line is still in force when the third asks for the report.
  EXPECT_EQ(r.out, "\nYOMIDO> \nYOMIDO> \nYOMIDO> " + report + "\nYOMIDO> ");
  EXPECT_EQ(r.status, 0);
}

TEST(CommandMode, LongLineArrivesInPiecesAndSecondDashDashOnlyPrompts) {
  // 511 bytes of an unknown option, then the rest of the line as a command.
  std::string word = "-?" + std::string(509, 'x');
  RunResult r = yomido({"--", "--", "-K5"}, {}, word + "-A\n");
  std::string wrong = word + sj(":オプション指定が間違っています\n");
  // The prompt is 9 bytes: a line end and the eight of "YOMIDO> ".
  EXPECT_EQ(r.out.substr(0, 9 + wrong.size()), "\nYOMIDO> " + wrong);
  std::string rest = r.out.substr(9 + wrong.size());
  // -A, the tail of the long line, gets a prompt and a report of its own. The next prompt finds
  // the input at its end, and the last comes from the second --. -K5 runs only after that, so the
  // report still shows the default search.
  EXPECT_EQ(rest, "\nYOMIDO> " + report_head("-K: 前方一致検索\n") + default_switches() +
                      "\nYOMIDO> \nYOMIDO> ");
}

TEST(Options, WrongOptionWords) {
  // The word comes back whole before the message, also when the byte after the dash starts a
  // double-byte character, as in the last one.
  for (std::string word : {"-", "/", "-!", "/?", "-1", "-\x82\xa0"}) {
    RunResult r = yomido({word});
    EXPECT_EQ(r.out, word + sj(":オプション指定が間違っています\n")) << word;
    EXPECT_EQ(r.status, 1);
  }
}

TEST(Options, LetterCaseAndSlashAreAlike) {
  for (std::string word : {"-k5", "-K5", "/k5", "/K5"}) {
    RunResult r = yomido({word, "-A"});
    EXPECT_NE(r.out.find("-K/CDKEY = 0x5\n"), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace yomido::test

namespace yomido::test {
namespace {

// Closes the report of an error that ends its command; with 0x00008000 on it must not appear.
const std::string CONTACT = sj(
    "お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
    "・本プログラムのバージョン：1995/07/18\n");

TEST(Errors, AnErrorEndsOnlyItsCommand) {
  TempDir t;
  std::string book = t.write("book", std::string(4096, '\0'));
  // -P without a page: the book opens, seek_page(0) fails; -K3 and -A still run.
  RunResult r = yomido({"-N" + book, "-P", "-K3", "-A"});
  std::string failure = sj("ページ番号が不正です(0)\n") + "error 8.\n" + CONTACT;
  // ASSERT, since the substr below would throw if the output were shorter than the failure text.
  ASSERT_EQ(r.out.substr(0, failure.size()), failure);
  // 22 is the 12 bytes of "-N/CDFILE = " and 10 of the path: the settings report starts right
  // after the failure, -K3 having written nothing.
  EXPECT_EQ(r.out.substr(failure.size(), 22), "-N/CDFILE = " + book.substr(0, 10));
  EXPECT_NE(r.out.find("-K/CDKEY = 0x3\n"), std::string::npos);
  // The commands that ran afterwards do not bring the status back to 0.
  EXPECT_EQ(r.status, 1);
}

TEST(Errors, IgnoredErrorWritesOnlyItsMessageAndNumber) {
  TempDir t;
  std::string book = t.write("book", std::string(4096, '\0'));
  // The failed seek is ignored and the text at position 0 shows nothing.
  RunResult r = yomido({"-N" + book, "-S0x8000", "-P"});
  EXPECT_EQ(r.out, sj("ページ番号が不正です(0)\n") + "error 8.\n");
  // With no drive every step fails in turn and is passed over; the first is
  // error 1 with its two lines, and the command still comes to its end.
  r = yomido({"-S0x8000", "0x800"});
  std::string first = sj("CD-ROM のドライブを設定してください\n（環境変数 CDDRIVE、もしくは -D オプション）\n") + "error 1.\n";
  EXPECT_EQ(r.out.substr(0, first.size()), first);
  // Only the two ends are compared; the errors of the steps in between are left open.
  EXPECT_TRUE(r.out.ends_with(sj("<<End of data>>\n\n<次項目:-1>\n\n")));
  EXPECT_EQ(r.out.find(CONTACT), std::string::npos);
}

TEST(Errors, GaijiTableThatFailsAtStartUpLeavesTheEmptyTable) {
  // The report is written; the run goes on with the empty table.
  for (const char* variable : {"CDGAIJI", "CDHANKAKU"}) {
    RunResult r = yomido({"-A"}, {{variable, "/no/such/table.dmp"}});
    std::string head = sj("外字定義ファイルがみつかりません\n") + "error 11.\n" + CONTACT;
    ASSERT_EQ(r.out.substr(0, head.size()), head) << variable;
    EXPECT_EQ(r.out.find("is defined."), std::string::npos) << variable;
    // The path stands here with no program name before it.
    EXPECT_EQ(r.err, "/no/such/table.dmp: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(Errors, FileTableThatCannotBeOpenedAtStartUpFallsBack) {
  RunResult r = yomido({"-A"}, {{"CDFILES", "/no/such.tbl"}});
  // 10 is the length of this line; no message comes before the number, unlike error 11 above.
  EXPECT_EQ(r.out.substr(0, 10), "error 10.\n");
  EXPECT_EQ(r.out.find("-F/CDFILES is defined."), std::string::npos);
  EXPECT_EQ(r.err, "/no/such.tbl: No such file or directory\n");
}

}  // namespace
}  // namespace yomido::test
