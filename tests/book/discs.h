// The discs of the book-access tests: small books of each layout, made
// with the book writer, and the listings the reader gives for them.
#pragma once

#include <string>

#include "tests/support/book_writer.h"
#include "tests/support/run.h"

namespace yomido::test {

// 国語辞典: text, menu, rights notice, two kana/main indexes and a 0xFF part
// of two definitions (three sub-records; then 0x05 and 0x91).
inline std::string kokugo_book() {
  BookImage img;
  img.add_part(0x00, Bytes().jis("本文").data);      // page 2
  img.add_part(0x01, Bytes().jis("メニュー").data);  // page 3
  img.add_part(0x02, Bytes().jis("著作権").data);    // page 4
  img.add_part(0x90, "", 2);                         // page 5, two pages listed
  img.add_part(0x91, "");                            // page 6
  img.add_part(0xFF, compound_part({
                         {"人名検索", {{0x0C, 2, 1}, {0x05, 3, 1}, {0x06, 4, 1}}},
                         {"地名検索", {{0x05, 4, 1}, {0x91, 6, 3}}},
                     }));  // page 7
  return img.bytes();
}

inline std::string kokugo_listing() {
  return sj("INDEX:START -  END\t内容（*:未対応）\n"
            " 0x00:     2-    2\t本文\n"
            " 0x01:     3-    3\tメニュー\n"
            " 0x02:     4-    4\t著作権表示\n"
            " 0x90:     5-    6\t前方一致（かな）インデックス\n"
            " 0x91:     6-    6\t前方一致インデックス\n"
            " 0xFF:     7-    7\t複合検索定義\n"
            "+\t\t  -X1:\t人名検索") + std::string(22, ' ') + "\n" +
         sj("|0x0C:     2-    2\t複合検索見出し\n"
            "|0x05:     3-    3\t前方一致見出し\n"
            "|0x06:     4-    4\t後方一致（かな）見出し\n"
            "+\t\t  -X2:\t地名検索") + std::string(22, ' ') + "\n" +
         sj("|0x05:     4-    4\t前方一致見出し\n"
            "|0x91:     6-    8\t前方一致インデックス\n");
}

// 英和辞典: text and a Latin prefix index.
inline std::string eiwa_book() {
  BookImage img;
  img.add_part(0x00, Bytes().jis("text").data);  // page 2
  img.add_part(0x92, "", 3);                     // page 3
  return img.bytes();
}

inline std::string eiwa_listing() {
  return sj("INDEX:START -  END\t内容（*:未対応）\n"
            " 0x00:     2-    2\t本文\n"
            " 0x92:     3-    5\t前方一致（英字）インデックス\n");
}

// A title field as the listing writes it: a zero code is two blanks.
inline std::string padded_title(const std::string& utf8, size_t codes) {
  return sj(utf8) + std::string(2 * (codes - jis_codes(utf8).size()), ' ');
}

inline Disc epwing_disc() {
  return {Layout::epwing, {{{"国語辞典", "KOKUGO"}, kokugo_book()}, {{"英和辞典", "EIWA"}, eiwa_book()}}};
}

inline std::string epwing_catalog_listing() {
  return "-B0 ; " + padded_title("国語辞典", 40) + " : KOKUGO\n" + "-B1 ; " + padded_title("英和辞典", 40) +
         " : EIWA\n";
}

// The EB disc's second book lives under JITEN.
inline Disc eb_disc() {
  return {Layout::eb, {{{"英和辞典", "EIWA"}, eiwa_book()}, {{"国語辞典", "JITEN"}, kokugo_book()}}};
}

inline std::string eb_catalog_listing() {
  return "-B0 ; " + padded_title("英和辞典", 15) + " : EIWA\n" + "-B1 ; " + padded_title("国語辞典", 15) +
         " : JITEN\n";
}

// The Heibonsha disc: one book over the built-in table's files; page 1 is
// "start", pages 2 on are "index/kana.idx".
inline Disc heibonsha_disc() { return {Layout::heibonsha, {{{"世界大百科事典", ""}, kokugo_book()}}}; }

inline std::string contact_lines() {
  return sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
            "・本プログラムのバージョン：1995/07/18\n");
}

}  // namespace yomido::test
