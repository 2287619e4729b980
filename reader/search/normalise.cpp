#include "reader/search/normalise.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/codeconv.h"
#include "reader/core/errors.h"
#include "reader/gaiji/gaiji_text.h"
#include "reader/gaiji/jis.h"
#include "reader/state.h"

namespace yomido {
namespace {

// Kana tables cover the low bytes 0x21..0x76 that the hiragana and katakana
// rows share (ぁ 0x21 .. ん 0x73, then the katakana-only ヴ ヵ ヶ).
constexpr unsigned KANA_FIRST = 0x21;
constexpr unsigned KANA_LAST = 0x76;
using KanaTable = std::array<uint8_t, KANA_LAST - KANA_FIRST + 1>;

struct Fold {
  uint8_t from, to;
};

// Small and voiced kana, and the katakana-only letters, fold to the plain
// full-size hiragana; every other letter is its own fold.
constexpr Fold FOLDS[] = {
    {0x21, 0x22}, {0x23, 0x24}, {0x25, 0x26}, {0x27, 0x28}, {0x29, 0x2A},  // ぁぃぅぇぉ
    {0x2C, 0x2B}, {0x2E, 0x2D}, {0x30, 0x2F}, {0x32, 0x31}, {0x34, 0x33},  // がぎぐげご
    {0x36, 0x35}, {0x38, 0x37}, {0x3A, 0x39}, {0x3C, 0x3B}, {0x3E, 0x3D},  // ざじずぜぞ
    {0x40, 0x3F}, {0x42, 0x41}, {0x43, 0x44}, {0x45, 0x44}, {0x47, 0x46},  // だぢっづで
    {0x49, 0x48},                                                          // ど
    {0x50, 0x4F}, {0x51, 0x4F}, {0x53, 0x52}, {0x54, 0x52}, {0x56, 0x55},  // ばぱびぴぶ
    {0x57, 0x55}, {0x59, 0x58}, {0x5A, 0x58}, {0x5C, 0x5B}, {0x5D, 0x5B},  // ぷべぺぼぽ
    {0x63, 0x64}, {0x65, 0x66}, {0x67, 0x68}, {0x6E, 0x6F},                // ゃゅょゎ
    {0x74, 0x26}, {0x75, 0x2B}, {0x76, 0x31},                              // ヴヵヶ
};

constexpr KanaTable build_fold_table() {
  KanaTable t{};
  for (unsigned b = KANA_FIRST; b <= KANA_LAST; ++b) t[b - KANA_FIRST] = static_cast<uint8_t>(b);
  for (const Fold& f : FOLDS) t[f.from - KANA_FIRST] = f.to;
  return t;
}

// The vowel of each kana's syllable, by the low byte; ん is its own.
constexpr uint8_t A = 0x22, I = 0x24, U = 0x26, E = 0x28, O = 0x2A, N = 0x73;
constexpr uint8_t kana_vowel_table[] = {
    A, A, I, I, U, U, E, E, O, O,  // ぁあぃいぅうぇえぉお
    A, A, I, I, U, U, E, E, O, O,  // かがきぎくぐけげこご
    A, A, I, I, U, U, E, E, O, O,  // さざしじすずせぜそぞ
    A, A, I, I, U, U, U, E, E, O, O,  // ただちぢっつづてでとど
    A, I, U, E, O,                 // なにぬねの
    A, A, A, I, I, I, U, U, U, E, E, E, O, O, O,  // はばぱひびぴふぶぷへべぺほぼぽ
    A, I, U, E, O,                 // まみむめも
    A, A, U, U, O, O,              // ゃやゅゆょよ
    A, I, U, E, O,                 // らりるれろ
    A, A, I, E, O, N,              // ゎわゐゑをん
    U, A, E,                       // ヴヵヶ
};
static_assert(sizeof kana_vowel_table == KANA_LAST - KANA_FIRST + 1);

constexpr KanaTable kana_fold_table = build_fold_table();

constexpr uint16_t LONG_VOWEL_MARK = 0x213C;
constexpr uint8_t HIRAGANA_ROW = 0x24;
constexpr uint8_t KATAKANA_ROW = 0x25;
constexpr uint8_t LATIN_ROW = 0x23;

bool is_sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A Shift-JIS pair as its JIS X 0208 code; 0 for a pair outside the rule.
uint16_t sjis_pair_to_jis(uint8_t lead, uint8_t trail) {
  if (lead >= 0xF0 || trail < 0x40 || trail == 0x7F || trail > 0xFC) return 0;
  unsigned row = (lead <= 0x9F ? lead - 0x70u : lead - 0xB0u) * 2;
  unsigned cell;
  if (trail >= 0x9F) {
    cell = trail - 0x7Eu;
  } else {
    row -= 1;
    cell = trail - (trail >= 0x80 ? 0x20u : 0x1Fu);
  }
  return static_cast<uint16_t>(row << 8 | cell);
}

int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

uint8_t ascii_upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }

// The two-byte characters of a key in the opposite order.
void reverse_characters(std::string& key) {
  for (size_t front = 0, back = key.size(); front + 2 < back; front += 2, back -= 2) {
    std::swap(key[front], key[back - 2]);
    std::swap(key[front + 1], key[back - 1]);
  }
}

// A key ends at its first NUL byte, as the index comparison reads it.
void end_at_nul(std::string& key) { key.resize(std::min(key.size(), key.find('\0'))); }

std::optional<std::string> bad_character(Reader& r, int number) {
  error_message(r, "検索文字列に不当な文字があります\n");
  report_error(r, number);
  return std::nullopt;
}

std::string english_key(const Reader& r, const std::string& word) {
  std::string key = word.substr(0, std::min(word.find('\0'), MAX_KEY_BYTES));
  for (char& c : key) c = static_cast<char>(ascii_upper(static_cast<uint8_t>(c)));
  if (index_class(r) == index::SUFFIX_CLASS) std::reverse(key.begin(), key.end());
  else if (index_class(r) == index::PREFIX_CLASS) key += ' ';
  return key;
}

}  // namespace

int index_class(const Reader& r) { return r.settings.index_id & 0xF0; }

uint8_t kana_fold(uint8_t low) {
  return (low >= KANA_FIRST && low <= KANA_LAST) ? kana_fold_table[low - KANA_FIRST] : low;
}

uint8_t kana_vowel(uint8_t low) {
  return (low >= KANA_FIRST && low <= KANA_LAST) ? kana_vowel_table[low - KANA_FIRST] : low;
}

std::optional<std::string> normalise_word(Reader& r, const std::string& word) {
  if (has_flag(r, DF_ENGLISH)) return english_key(r, word);
  bool suffix = index_class(r) == index::SUFFIX_CLASS;
  const auto* p = reinterpret_cast<const uint8_t*>(word.c_str());
  // A key holds at most 255 characters: the word's first ones up to a 0
  // character, or for a suffix index its last ones after the last 0
  // character, reversed. The whole word is converted (and checked) even
  // where a 0 character ends the key.
  std::string key;
  bool ended = false;
  auto add = [&](uint16_t c) {
    if (suffix && c == 0) {
      key.clear();
    } else if (suffix || (!ended && c != 0 && key.size() < MAX_KEY_BYTES)) {
      key += static_cast<char>(c >> 8);
      key += static_cast<char>(c & 0xFF);
    } else {
      ended = true;
    }
  };
  while (*p) {
    uint8_t b = *p++;
    if (is_sjis_lead(b)) {
      if (!*p) return bad_character(r, suffix ? ERR_SUFFIX_SPLIT_CHAR : ERR_SPLIT_CHAR);
      add(sjis_pair_to_jis(b, *p++));
    } else if (b == '[') {
      uint16_t value = 0;
      for (int digit; (digit = hex_value(*p)) >= 0; ++p) value = static_cast<uint16_t>(value * 16 + digit);
      if (*p != ']') return bad_character(r, suffix ? ERR_SUFFIX_OPEN_CODE : ERR_OPEN_CODE);
      ++p;
      add(value);
    } else {
      uint16_t entry = hankaku_jis_table[ascii_upper(b)];
      if ((entry & HANKAKU_SYMBOL) && has_flag(r, DF_NO_SYMBOLS)) continue;
      add(entry & ~HANKAKU_SYMBOL);
    }
  }
  if (suffix) {
    if (key.size() > MAX_KEY_BYTES) key.erase(0, key.size() - MAX_KEY_BYTES);
    reverse_characters(key);
  }
  end_at_nul(key);
  return key;
}

std::string normalise_kana(Reader& r, std::string& key) {
  if (has_flag(r, DF_ENGLISH)) return key;
  bool suffix = index_class(r) == index::SUFFIX_CLASS;
  bool keep_voicing = has_flag(r, DF_CONDITIONAL);
  bool heibonsha = has_flag(r, DF_HEIBONSHA);
  auto byte_at = [&](size_t i) -> uint8_t { return i < key.size() ? static_cast<uint8_t>(key[i]) : 0; };
  std::string folded;
  for (size_t i = 0; i < key.size(); i += 2) {
    uint8_t row = byte_at(i), low = byte_at(i + 1);
    if (row == LATIN_ROW) {
      folded += static_cast<char>(row);
      folded += static_cast<char>(low >= 0x61 && low <= 0x7A ? low - 0x20 : low);
    } else if (row == HIRAGANA_ROW || row == KATAKANA_ROW) {
      folded += static_cast<char>(HIRAGANA_ROW);
      folded += static_cast<char>(keep_voicing ? low : kana_fold(low));
      if (heibonsha) key[i] = static_cast<char>(HIRAGANA_ROW);
    } else if ((row << 8 | low) == LONG_VOWEL_MARK) {
      // The vowel of the character before the mark in the word: in a
      // reversed key that is the next one. Without one in the kana range the
      // mark is left out like any other non-kana.
      std::optional<size_t> before;
      if (suffix && i + 3 < key.size()) before = i + 3;
      if (!suffix && i >= 2) before = i - 1;
      if (before) {
        uint8_t x = byte_at(*before);
        if (x >= KANA_FIRST && x <= KANA_LAST) {
          folded += static_cast<char>(HIRAGANA_ROW);
          folded += static_cast<char>(kana_vowel(x));
        }
      }
    }
  }
  end_at_nul(folded);
  return folded;
}

void print_key(Reader& r, OutputStream& stream, const std::string& key) {
  if (has_flag(r, DF_ENGLISH)) {
    stream.write(key.substr(0, std::min(key.find('\0'), MAX_PRINTED_KEY)));
    return;
  }
  std::string text;
  for (size_t i = 0; i < key.size() && key[i] != '\0'; i += 2) {
    uint8_t low = i + 1 < key.size() ? static_cast<uint8_t>(key[i + 1]) : 0;
    std::string piece;
    gaiji_text(r, static_cast<uint16_t>(static_cast<uint8_t>(key[i]) << 8 | low), piece);
    if (text.size() + piece.size() > MAX_PRINTED_KEY) break;
    text += piece;
  }
  stream.write(text);
}

void drop_trailing_long_vowel(Reader& r, const std::string& word, std::string& search_key) {
  if (!has_flag(r, DF_HEIBONSHA) || has_flag(r, DF_ENGLISH)) return;
  if (word.size() < 2 || word.compare(word.size() - 2, 2, "\x81\x5B") != 0) return;
  if (search_key.size() < 2) return;
  if (index_class(r) == index::SUFFIX_CLASS) search_key.erase(0, 2);
  else if (index_class(r) == index::PREFIX_CLASS) search_key.resize(search_key.size() - 2);
}

void cut_key_length(const Reader& r, std::string& key) {
  int length = r.settings.max_search_length;
  if (length > 0 && key.size() > 2 * static_cast<size_t>(length)) key.resize(2 * static_cast<size_t>(length));
}

}  // namespace yomido
