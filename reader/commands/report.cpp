/*
 * Writes the current settings as text, one after another, and changes none of them. The search
 * mode and the book layout each get a line chosen by a chain of tests, and the switches at the end
 * come from a table with one row per flag bit.
 */
#include "reader/commands/report.h"

#include "platform/codeconv.h"
#include "reader/book/file_table.h"
#include "reader/state.h"

namespace yomido {
namespace {

// The label and one of the two endings are written with nothing between them, so together they
// must read as one phrase. Some labels stop in the middle of a word that the ending completes.
struct SwitchLine {
  uint32_t bit;
  const char* label;  // UTF-8; empty for the dump switch, which has none
  const char* when_set;
  const char* when_clear;
};

// Rows are written in this order. Flags that forbid something have the negative ending in
// when_set: DF_NO_HALFWIDTH_KANA set gives しない, clear gives する.
constexpr SwitchLine switch_lines[] = {
    {DF_NO_ITEM_BREAK, "項目区切り抑制", "する", "しない"},
    {DF_NO_HALFWIDTH_KANA, "仮名を半角に", "しない", "する"},
    {DF_NO_SYMBOLS, "検索文字列に記号を許", "さない", "す"},
    {DF_NO_LINK_INFO, "リンク情報などを表示", "しない", "する"},
    {DF_MARGIN_BREAK, "左端指定を項目区切とみな", "す", "さない"},
    {DF_1F41_BREAK, "[1F41]を項目区切とみな", "す", "さない"},
    {DF_KATA_TO_HIRA, "インデックス中のカタカナをひらがなに変換", "する", "しない"},
    {DF_ADD_DOT, "ファイル名に . を追加", "する", "しない"},
    {DF_COLOR, "属性を色で表示", "する", "しない"},
    {DF_MARKUP, "いろいろ表示", "する", "しない"},
    {DF_NO_STOP, "止", "らない", "る"},
    {DF_DUMP, "", "ダンプ", "文章"},
    {DF_DEBUG, "デバッグ情報表示", "する", "しない"},
    {DF_IGNORE_ERRORS, "エラーを無視", "する", "しない"},
    {DF_T_NO_DEFAULTS, "-T で、初期値を設定", "しない", "する"},
    {DF_NO_BACKSLASH, "パス区切に \\ を許", "さない", "す"},
};

// The compound number is tested first because -X leaves index_id alone: -X3 after an index id of
// 0x90 shows both, as (0x90). A negative id is a search mode and not an index, so it is left out
// there.
void search_mode_line(Reader& r, OutputStream& out) {
  const Settings& s = r.settings;
  if (s.compound_number > 0) {
    out.printf(SJ("-X%d: 複合検索").c_str(), s.compound_number);
    if (s.index_id < 0) out.put('\n');
    else out.printf("(0x%X)\n", static_cast<unsigned>(s.index_id));
  } else if (s.index_id == -1) {
    out.write(SJ("-K: 前方一致検索\n"));
  } else if (s.index_id == -2) {
    out.write(SJ("-R: 後方一致検索\n"));
  } else if (s.index_id == 0x80) {
    out.write(SJ("-J: 条件検索\n"));
  } else if (s.index_id == 0xA0) {
    out.write(SJ("-I: 類語インデックス\n"));
  } else {
    // The step through uint16_t stops sign extension: an id of -3 shows as 0xFFFD, not 0xFFFFFFFD.
    out.printf("-K/CDKEY = 0x%X\n", static_cast<unsigned>(static_cast<uint16_t>(s.index_id)));
  }
}

// The EB flag wins if both are set; EPWING is what remains when neither is.
void layout_line(Reader& r, OutputStream& out) {
  if (all_flags(r) & DF_EB) out.write(SJ("\t電子ブック\n"));
  else if (all_flags(r) & DF_HEIBONSHA) out.write(SJ("\t平凡社世界大百科\n"));
  else out.write(SJ("\tＥＰＷＩＮＧ（12cmＣＤ）\n"));
}

// The pointer leads into the key's own string and holds only until that key changes.
const char* key_text(const std::optional<std::string>& key) {
  return key ? key->c_str() : "(null)";
}

}  // namespace

void settings_report(Reader& r) {
  const Settings& s = r.settings;
  OutputStream& out = r.io.output();
  // The paths are shown as they were typed, in the user's code.
  if (!s.book_file.empty()) {
    // A book file takes the place of both the drive and the book number, so those two lines appear
    // only without one.
    out.write("-N/CDFILE = ");
    out.write_unconverted(s.book_file);
    out.put('\n');
  } else {
    out.write("-D/CDDRIVE = ");
    out.write_unconverted(s.drive_path);
    out.put('\n');
    out.printf("-B/CDBOOK  = %d\n", s.book_number);
  }
  search_mode_line(r, out);
  out.printf("-L/CDLINES = %d\n", s.lines_per_screen);
  out.printf("-W/CDWIDTH = %d\n", s.line_width);
  out.printf("-Z/CDLENGTH = %d\n", s.max_search_length);
  if (r.gaiji.full_gaiji_table) out.write("-G/CDGAIJI is defined.\n");
  if (r.gaiji.half_gaiji_table) out.write("-H/CDHGAIJI is defined.\n");
  if (!file_table_is_builtin(r)) out.write("-F/CDFILES is defined.\n");
  if (r.gaiji.map) {
    out.write("Gaiji map: ");
    out.write_unconverted(r.gaiji.map_path);
    out.put('\n');
  }
  // The converted strings are temporaries that live to the end of this statement, long enough for
  // printf to read them.
  out.printf(SJ("-E: %sモード\n").c_str(),
             (all_flags(r) & DF_ENGLISH) ? SJ("英語").c_str() : SJ("日本語").c_str());
  out.printf(SJ("検索文字列=%s\n").c_str(), key_text(r.search.search_key));
  out.printf(SJ("正規化文字列=%s\n").c_str(), key_text(r.search.normal_key));
  // The casts make the arguments match %ld and %lX, whatever the width of long.
  out.printf("Index Pages=%ld\n", static_cast<long>(r.book.index_page_count));
  out.printf(SJ("切出し長=%ld\n").c_str(), static_cast<long>(s.cut_length));
  out.printf("-S/CDDEBUG=0x%08lX\n", static_cast<unsigned long>(all_flags(r)));
  layout_line(r, out);
  for (const SwitchLine& line : switch_lines) {
    bool on = (all_flags(r) & line.bit) != 0;
    out.printf("\t0x%08lX:", static_cast<unsigned long>(line.bit));
    out.write(utf8_to_sjis(line.label));
    out.write(utf8_to_sjis(on ? line.when_set : line.when_clear));
    out.put('\n');
  }
}

}  // namespace yomido
