#include "reader/gaiji/gaiji_text.h"

#include <array>
#include <cstdio>

#include "reader/gaiji/gaiji_table.h"
#include "reader/gaiji/jis.h"
#include "reader/state.h"

namespace yomido {
namespace {

// Half-width forms of the kana 0x21..0x74 of rows 0x24 and 0x25: JIS X 0201
// katakana, voiced kana with ﾞ (0xDE), semi-voiced with ﾟ (0xDF). ヮ, ヰ and
// ヱ have no half-width form and stay full-width katakana.
constexpr uint16_t HALFWIDTH_KANA[0x74 - 0x21 + 1] = {
    0x00A7, 0x00B1, 0x00A8, 0x00B2, 0x00A9, 0x00B3, 0x00AA, 0x00B4, 0x00AB, 0x00B5,  // ァア..ォオ
    0x00B6, 0xB6DE, 0x00B7, 0xB7DE, 0x00B8, 0xB8DE, 0x00B9, 0xB9DE, 0x00BA, 0xBADE,  // カガ..コゴ
    0x00BB, 0xBBDE, 0x00BC, 0xBCDE, 0x00BD, 0xBDDE, 0x00BE, 0xBEDE, 0x00BF, 0xBFDE,  // サザ..ソゾ
    0x00C0, 0xC0DE, 0x00C1, 0xC1DE, 0x00AF, 0x00C2, 0xC2DE, 0x00C3, 0xC3DE, 0x00C4,  // タダ..ト
    0xC4DE,                                                                          // ド
    0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9,                                          // ナ..ノ
    0x00CA, 0xCADE, 0xCADF, 0x00CB, 0xCBDE, 0xCBDF, 0x00CC, 0xCCDE, 0xCCDF,          // ハバパ..フブプ
    0x00CD, 0xCDDE, 0xCDDF, 0x00CE, 0xCEDE, 0xCEDF,                                  // ヘベペ ホボポ
    0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,                                          // マ..モ
    0x00AC, 0x00D4, 0x00AD, 0x00D5, 0x00AE, 0x00D6,                                  // ャヤュユョヨ
    0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB,                                          // ラ..ロ
    0x838E, 0x00DC, 0x8390, 0x8391, 0x00A6, 0x00DD, 0xB3DE,                          // ヮワヰヱヲンヴ
};
static_assert(sizeof HALFWIDTH_KANA / sizeof HALFWIDTH_KANA[0] == 84);

struct Punctuation {
  uint16_t code;
  uint8_t byte;
};
constexpr Punctuation HALFWIDTH_PUNCTUATION[] = {
    {0x2122, 0xA4}, {0x2123, 0xA1}, {0x2126, 0xA5}, {0x212B, 0xDE}, {0x212C, 0xDF},
    {0x213C, 0xB0}, {0x213E, 0x2D}, {0x2156, 0xA2}, {0x2157, 0xA3},
};
// The row that all of them are in.
constexpr unsigned PUNCTUATION_ROW = 0x21;
static_assert([] {
  for (const Punctuation& p : HALFWIDTH_PUNCTUATION) {
    if (p.code >> 8 != PUNCTUATION_ROW) return false;
  }
  return true;
}());

uint16_t halfwidth_kana(uint16_t code) { return HALFWIDTH_KANA[(code & 0xFF) - 0x21]; }

bool is_kana(uint16_t code) {
  return (code >= 0x2421 && code <= 0x2474) || (code >= 0x2521 && code <= 0x2574);
}

// The text that the book's map gives a code: in narrow text its half-width
// code first, elsewhere its full-width one.
bool mapped_text(const Reader& r, uint16_t code, std::string& out) {
  if constexpr (config::full) {
    if (!r.gaiji.map_text) return false;
    bool narrow = (r.render.text_attributes & TA_SMALL) != 0;
    GaijiWidth first = narrow ? GaijiWidth::half : GaijiWidth::full;
    GaijiWidth second = narrow ? GaijiWidth::full : GaijiWidth::half;
    return r.gaiji.map_text->append(first, code, r.io.private_characters, out) ||
           r.gaiji.map_text->append(second, code, r.io.private_characters, out);
  }
  return false;
}

// The narrow form of a code in half-width text: its ASCII form, its
// half-width kana or punctuation, else its own Shift-JIS.
uint16_t halfwidth_form(uint16_t code) {
  if (uint8_t ascii = ascii_form(code)) return ascii;
  if (is_kana(code)) return halfwidth_kana(code);
  if (code >> 8 == PUNCTUATION_ROW) {
    for (const Punctuation& p : HALFWIDTH_PUNCTUATION) {
      if (p.code == code) return p.byte;
    }
  }
  return jis_to_sjis(code);
}

static_assert(PUNCTUATION_ROW << 8 >= HALFWIDTH_FIRST && 0x2574 < HALFWIDTH_END);

}  // namespace

// Looked up when narrow text first comes, not at every start of a program.
const HalfwidthForms& halfwidth_forms() {
  static const HalfwidthForms forms = [] {
    HalfwidthForms made{};
    for (unsigned i = 0; i < made.size(); ++i) made[i] = halfwidth_form(static_cast<uint16_t>(HALFWIDTH_FIRST + i));
    return made;
  }();
  return forms;
}

uint16_t narrow_character(const Reader& r, uint16_t code) {
  unsigned index = static_cast<unsigned>(code) - HALFWIDTH_FIRST;
  if (index >= HALFWIDTH_END - HALFWIDTH_FIRST) return jis_to_sjis(code);
  if (!has_flag(r, DF_NO_HALFWIDTH_KANA)) return halfwidth_forms()[index];
  if (uint8_t ascii = ascii_form(code)) return ascii;
  return jis_to_sjis(code);
}

size_t narrow_run(const Reader& r, const unsigned char* from, size_t most, char* to, size_t& written) {
  // Without the half-width kana every form is narrow_character's own.
  const HalfwidthForms* forms = has_flag(r, DF_NO_HALFWIDTH_KANA) ? nullptr : &halfwidth_forms();
  char* out = to;
  size_t count = 0;
  for (; count < most; ++count, from += 2) {
    auto code = static_cast<uint16_t>(from[0] << 8 | from[1]);
    if (!is_jis_character(code)) break;
    unsigned index = static_cast<unsigned>(code) - HALFWIDTH_FIRST;
    uint16_t sjis = forms && index < forms->size() ? (*forms)[index] : narrow_character(r, code);
    if (sjis >> 8) *out++ = static_cast<char>(sjis >> 8);
    *out++ = static_cast<char>(sjis & 0xFF);
  }
  written = static_cast<size_t>(out - to);
  return count;
}

void gaiji_text(const Reader& r, uint16_t code, std::string& out) {
  if (code == 0) return;
  if (!is_jis_character(code)) {
    if (auto replacement = gaiji_lookup(r, code)) {
      out += *replacement;
    } else if (!mapped_text(r, code, out)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "[%04X]", code);
      out += hex;
    }
    return;
  }
  uint16_t s = narrow_text(r) ? narrow_character(r, code) : jis_to_sjis(code);
  if (s >> 8) out += static_cast<char>(s >> 8);
  out += static_cast<char>(s & 0xFF);
}

}  // namespace yomido
