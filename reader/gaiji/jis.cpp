/*
 * Builds the table from single bytes to full-width JIS codes, and from it the reverse table for
 * ASCII, both while compiling. The reverse is derived from the forward table, so a changed ASCII
 * entry there changes ascii_form as well. The symbol mark exists only in the forward table and is
 * stripped before a code is used as an index.
 */
#include "reader/gaiji/jis.h"

#include <array>

namespace yomido {
namespace {

constexpr uint16_t S = HANKAKU_SYMBOL;

// Entries not set here stay 0, which means the byte has no full-width form.
constexpr std::array<uint16_t, 256> build_hankaku_table() {
  std::array<uint16_t, 256> t{};
  t[0x20] = 0x2121;
  t[0xA0] = 0x2121;
  // The mark is chosen entry by entry, not by a rule: '!', '#', '$', '%', '&', '@' and the
  // backslash go without S, so a caller cannot take an unmarked code for a letter or digit.
  t['!'] = 0x212A;
  t['"'] = 0x2149 | S;
  t['#'] = 0x2174;
  t['$'] = 0x2170;
  t['%'] = 0x2173;
  t['&'] = 0x2175;
  t['\''] = 0x2147 | S;
  t['('] = 0x214A | S;
  t[')'] = 0x214B | S;
  t['*'] = 0x2176 | S;
  t['+'] = 0x215C | S;
  t[','] = 0x2124 | S;
  t['-'] = 0x215D | S;
  t['.'] = 0x2125 | S;
  t['/'] = 0x213F | S;
  // Digits and letters keep their ASCII order within row 0x23, so '7' gives 0x2330 + 7 = 0x2337.
  for (unsigned b = '0'; b <= '9'; ++b) t[b] = static_cast<uint16_t>(0x2330 + (b - '0'));
  t[':'] = 0x2127 | S;
  t[';'] = 0x2128 | S;
  t['<'] = 0x2163 | S;
  t['='] = 0x2161 | S;
  t['>'] = 0x2164 | S;
  t['?'] = 0x2129 | S;
  t['@'] = 0x2177;
  for (unsigned b = 'A'; b <= 'Z'; ++b) t[b] = static_cast<uint16_t>(0x2341 + (b - 'A'));
  t['['] = 0x214E | S;
  t['\\'] = 0x216F;  // the yen sign
  t[']'] = 0x214F | S;
  t['^'] = 0x2130 | S;
  t['_'] = 0x2132 | S;
  t['`'] = 0x2146 | S;
  for (unsigned b = 'a'; b <= 'z'; ++b) t[b] = static_cast<uint16_t>(0x2361 + (b - 'a'));
  t['{'] = 0x2150 | S;
  t['|'] = 0x2143 | S;
  t['}'] = 0x2151 | S;
  t['~'] = 0x2141 | S;

  // JIS X 0201 katakana 0xA1..0xDF: punctuation, small kana, the long-vowel
  // mark, the letters ｱ..ﾝ and the two sound marks.
  constexpr uint16_t kana[] = {
      0x2123, 0x2156, 0x2157, 0x2122, 0x2126,                          // 。「」、・
      0x2572,                                                          // ｦ
      0x2521, 0x2523, 0x2525, 0x2527, 0x2529,                          // ｧ..ｫ
      0x2563, 0x2565, 0x2567,                                          // ｬｭｮ
      0x2543,                                                          // ｯ
      0x213C,                                                          // ｰ
      0x2522, 0x2524, 0x2526, 0x2528, 0x252A,                          // ｱ..ｵ
      0x252B, 0x252D, 0x252F, 0x2531, 0x2533,                          // ｶ..ｺ
      0x2535, 0x2537, 0x2539, 0x253B, 0x253D,                          // ｻ..ｿ
      0x253F, 0x2541, 0x2544, 0x2546, 0x2548,                          // ﾀ..ﾄ
      0x254A, 0x254B, 0x254C, 0x254D, 0x254E,                          // ﾅ..ﾉ
      0x254F, 0x2552, 0x2555, 0x2558, 0x255B,                          // ﾊ..ﾎ
      0x255E, 0x255F, 0x2560, 0x2561, 0x2562,                          // ﾏ..ﾓ
      0x2564, 0x2566, 0x2568,                                          // ﾔﾕﾖ
      0x2569, 0x256A, 0x256B, 0x256C, 0x256D,                          // ﾗ..ﾛ
      0x256F, 0x2573,                                                  // ﾜﾝ
      0x212B, 0x212C,                                                  // ﾞﾟ
  };
  // Position alone ties an entry to its byte, so one left out would shift all those after it; the
  // count of 63 catches that.
  static_assert(sizeof kana / sizeof kana[0] == 0xDF - 0xA1 + 1);
  // Katakana entries carry no S, not even the punctuation and sound marks: 0xA1 gives plain
  // 0x2123.
  for (unsigned i = 0; i < sizeof kana / sizeof kana[0]; ++i) t[0xA1 + i] = kana[i];
  return t;
}

// For the codes of rows 0x21..0x23, where every ASCII entry of the table
// lies, the lowest ASCII byte whose full-width form the code is (0: none).
constexpr unsigned FIRST_ASCII_ROW = 0x21;
constexpr unsigned ASCII_ROWS = 3;

constexpr std::array<uint8_t, ASCII_ROWS * 256> build_ascii_forms() {
  std::array<uint16_t, 256> table = build_hankaku_table();
  std::array<uint8_t, ASCII_ROWS * 256> forms{};
  // Going down lets the lowest byte win if two share a code. Stopping at 0x7E keeps katakana bytes
  // out, so 0x2123 gets no ASCII form.
  for (unsigned b = 0x7E; b >= 0x20; --b) {
    // Without the mask a marked entry such as 0xA149 for '"' would fall outside the rows instead
    // of giving 0x2149.
    unsigned code = table[b] & ~HANKAKU_SYMBOL;
    if (code == 0) continue;
    // Reaching this throw during constant evaluation stops the build, so an ASCII entry outside
    // the three rows cannot go unnoticed.
    if (code >> 8 < FIRST_ASCII_ROW || code >> 8 >= FIRST_ASCII_ROW + ASCII_ROWS) throw "ASCII form outside the rows";
    forms[code - FIRST_ASCII_ROW * 256] = static_cast<uint8_t>(b);
  }
  return forms;
}

constexpr std::array<uint8_t, ASCII_ROWS * 256> ascii_forms = build_ascii_forms();

}  // namespace

// The initialiser is a constant expression, so the table is ready before any start-up code in
// other files reads it.
const std::array<uint16_t, 256> hankaku_jis_table = build_hankaku_table();

uint8_t ascii_form(uint16_t code) {
  // A code below 0x2100 wraps to a huge index and fails the same size test as one from 0x2400 up.
  // 0x2341 gives index 0x241 = 577, which holds 'A'.
  unsigned index = static_cast<unsigned>(code) - FIRST_ASCII_ROW * 256;
  return index < ascii_forms.size() ? ascii_forms[index] : 0;
}

}  // namespace yomido
