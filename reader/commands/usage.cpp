/*
 * Writes the usage screen to the reader's output stream: the banner, a contact line, the program's
 * name with its syntax, then the option table, held in UTF-8 and converted to Shift-JIS line by
 * line.
 */
#include "reader/commands/usage.h"

#include "platform/codeconv.h"
#include "platform/project.h"
#include "reader/state.h"

namespace yomido {

std::string program_name(const std::string& path) {
  // A slash anywhere wins, so a backslash counts only in a path without one: bin\yomido gives
  // yomido, but a/b\c gives b\c. A path that ends in its separator gives an empty name.
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void banner(OutputStream& out) { out.printf("YOMIDO: EB/EPWING CD-ROM reader, version %s\n", VERSION_TEXT); }

void usage(Reader& r, const std::string& program_path) {
  OutputStream& out = r.io.out;
  banner(out);
  out.printf("\t\t\t\t\t<InterNet:%s>\n", contact_address);
  // The program's name is a file name: written as the system holds it.
  out.write_unconverted(program_name(program_path));
  out.write(SJ(" [--][-option][keyword][number]…\n"));
  static const char* const lines[] = {
      "\t--\t標準入力からオプションや引数を読み込む（１行にひとつ）",
      "\t-C\tカタログ一覧\t\t: -V\t  検索ファイル等の一覧",
      "\tkeyword\t単語検索\t\t: number  レコード指定",
      "\t-M\tメニュー検索\t\t: -U\t  （Ｃ）表示\n",
      "\t-D[path]ＣＤ－ＲＯＭドライブ設定\t\t[CDDRIVE]",
      "\t-B[n]\t文書番号（-C を試してね）\t\t[CDBOOK]",
      "\t-K[n]\t検索ファイルINDEX（-V を試してね）\t[CDINDEX]",
      "\t-R\t後方一致検索モード\t: -X[n]\t  複合検索モード",
      "\t-J\t条件検索モード\t\t: -I\t  類語インデックスモード",
      "\t-E[n]\t英語モード（-E0 で日本語モード）\n",
      "\t-L[lines]\t１画面の行数(default:20)\t[CDLINES]",
      "\t-W[width]\t１行の文字数(default:∞)\t[CDWIDTH]",
      "\t-Z[chars]\t検索文字列の最大長(default:∞)\t[CDLENGTH]",
      "\t-G[gaiji.dmp]\t外字定義ファイル\t\t[CDGAIJI]",
      "\t-H[hankaku.dmp]\t半角外字定義ファイル\t\t[CDHANKAKU]",
      "\t-F[file.tbl]\tファイル定義テーブル\t\t[CDFILES]",
      "\t-O[outputfile]\t出力ファイル指定",
  };
  for (const char* line : lines) {
    out.write(utf8_to_sjis(line));
    // Ends every line, so an entry with its own trailing newline leaves a blank line after it.
    out.put('\n');
  }
}

}  // namespace yomido
