/*
 * Splits a heading into its reading and written forms, and tells kanji and kana apart by code
 * point. split_heading cuts the text inside the first bracket pair at the separator, then asks
 * has_kanji whether that cut may stand. has_kanji and is_kana both step through the UTF-8 bytes
 * with decode, which sets a length of at least 1, so their loops end even on malformed text.
 */
#include "export/heading.h"

#include <algorithm>

namespace yomido::exporter {
namespace {

const std::string kOpen = "【";
const std::string kClose = "】";
const std::string kSeparator = "・";

std::string trimmed(const std::string& s) {
  size_t begin = 0, end = s.size();
  // Wide and ASCII spaces may be mixed, so passes repeat until neither end changes; each drops at
  // most one space per end.
  for (bool changed = true; changed;) {
    changed = false;
    // The ideographic space is three bytes in UTF-8; the length check keeps the two ends from
    // crossing.
    if (s.compare(begin, 3, "　") == 0 && end - begin >= 3) { begin += 3; changed = true; }
    else if (begin < end && (s[begin] == ' ' || s[begin] == '\t' || s[begin] == '\n')) { ++begin; changed = true; }
    if (end - begin >= 3 && s.compare(end - 3, 3, "　") == 0) { end -= 3; changed = true; }
    else if (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\n')) { --end; changed = true; }
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string> split(const std::string& s, const std::string& separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    size_t at = s.find(separator, from);
    std::string part = trimmed(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (!part.empty()) parts.push_back(part);
    if (at == std::string::npos) return parts;
    from = at + separator.size();
  }
}

// The code point of the UTF-8 sequence at s[i], and its length.
char32_t decode(const std::string& s, size_t i, size_t& length) {
  auto c = static_cast<unsigned char>(s[i]);
  int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  length = static_cast<size_t>(extra) + 1;
  // A sequence cut off by the end of the string counts as one byte of U+FFFD, which is neither
  // kanji nor kana here.
  if (i + length > s.size()) {
    length = 1;
    return 0xFFFD;
  }
  char32_t value = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  // Each following byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042 (あ).
  for (int k = 1; k <= extra; ++k) value = value << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return value;
}

}  // namespace

HeadingForms split_heading(const std::string& heading) {
  HeadingForms result;
  std::string text = trimmed(heading);
  size_t open = text.find(kOpen);
  size_t close = open == std::string::npos ? std::string::npos : text.find(kClose, open);
  // Without a complete pair, or with no reading before it, the whole heading becomes the one form
  // and the reading stays empty.
  if (open == std::string::npos || close == std::string::npos || open == 0) {
    if (!text.empty()) result.forms.push_back(text);
    return result;
  }
  result.reading = trimmed(text.substr(0, open));
  std::string written = text.substr(open + kOpen.size(), close - open - kOpen.size());
  result.forms = split(written, kSeparator);
  // ・ separates spellings (会う・逢う) only where each part is one, holding
  // a kanji; elsewhere it belongs to the word (アーツ・アンド・クラフツ運動).
  if (!std::all_of(result.forms.begin(), result.forms.end(), has_kanji)) {
    result.forms.clear();
    if (std::string whole = trimmed(written); !whole.empty()) result.forms.push_back(whole);
  }
  // Empty brackets leave no form, so the reading stands in: かな【】 gives the form かな. The reading
  // cannot be empty here, as the trimmed text starts before the bracket.
  if (result.forms.empty()) result.forms.push_back(result.reading);
  return result;
}

bool has_kanji(const std::string& utf8) {
  for (size_t i = 0, length = 0; i < utf8.size(); i += length) {
    char32_t c = decode(utf8, i, length);
    bool kanji = (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
                 (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3005 || c == 0x3006;  // 々 〆
    if (kanji) return true;
  }
  return false;
}

bool is_kana(const std::string& utf8) {
  // Without this check the loop would accept empty text as kana.
  if (utf8.empty()) return false;
  for (size_t i = 0, length = 0; i < utf8.size(); i += length) {
    char32_t c = decode(utf8, i, length);
    bool kana = (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC;
    if (!kana) return false;
  }
  return true;
}

}  // namespace yomido::exporter
