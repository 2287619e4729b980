#include "reader/library/freepwing_keys.h"

#include <algorithm>
#include <cstdint>

namespace yomido {
namespace {

// The characters FreePWING's index writer leaves out of keys, as Shift-JIS.
constexpr uint16_t DROPPED[] = {' ', '\'', '-', 0x8140 /* 　 */, 0x8166 /* ’ */, 0x817C /* － */,
                                0x8145 /* ・ */, 0x815D /* ‐ */};

// Full-width Ａ and ａ in Shift-JIS; the writer's code for a full-width
// capital, JIS X 0208 0x2321 and up, in Shift-JIS.
constexpr uint16_t FULL_CAPITAL_A = 0x8260;
constexpr uint16_t FULL_SMALL_A = 0x8281;
constexpr uint16_t LOWERED_CAPITAL_A = 0x8240;
constexpr int LETTERS = 26;

bool is_sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The letter (0 for A) of a Latin letter in either width and case, or -1.
int latin_letter(uint16_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= FULL_CAPITAL_A && c < FULL_CAPITAL_A + LETTERS) return c - FULL_CAPITAL_A;
  if (c >= FULL_SMALL_A && c < FULL_SMALL_A + LETTERS) return c - FULL_SMALL_A;
  return -1;
}

void append_pair(std::string& out, uint16_t c) {
  out += static_cast<char>(c >> 8);
  out += static_cast<char>(c & 0xFF);
}

// The keyword with each character passed through `form`, which appends it
// to the output (or nothing). A gaiji code "[XXXX]" is copied as it is.
template <class Form>
std::string each_character(const std::string& sjis, Form form) {
  std::string out;
  for (size_t i = 0; i < sjis.size();) {
    auto b = static_cast<uint8_t>(sjis[i]);
    if (b == '[') {
      size_t close = sjis.find(']', i);
      size_t end = close == std::string::npos ? sjis.size() : close + 1;
      out.append(sjis, i, end - i);
      i = end;
    } else if (is_sjis_lead(b) && i + 1 < sjis.size()) {
      form(out, static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(sjis[i + 1])));
      i += 2;
    } else {
      form(out, b);
      ++i;
    }
  }
  return out;
}

void append_character(std::string& out, uint16_t c) {
  if (c > 0xFF) append_pair(out, c);
  else out += static_cast<char>(c);
}

}  // namespace

std::vector<std::string> fallback_keywords(const std::string& sjis) {
  std::string dropped = each_character(sjis, [](std::string& out, uint16_t c) {
    if (std::find(std::begin(DROPPED), std::end(DROPPED), c) == std::end(DROPPED)) append_character(out, c);
  });
  auto letters_as = [&dropped](uint16_t first) {
    return each_character(dropped, [first](std::string& out, uint16_t c) {
      int letter = latin_letter(c);
      if (letter < 0) append_character(out, c);
      else append_pair(out, static_cast<uint16_t>(first + letter));
    });
  };
  std::vector<std::string> forms;
  for (std::string form : {dropped, letters_as(FULL_CAPITAL_A), letters_as(LOWERED_CAPITAL_A)}) {
    if (form != sjis && std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
  }
  return forms;
}

void raise_capitals(char* jis_key, size_t size) {
  constexpr uint8_t ROW = 0x23;  // the row of digits and Latin letters
  constexpr uint8_t FIRST = 0x21, DIGIT_0 = 0x30, DIGIT_9 = 0x39, LAST = 0x3A;
  constexpr uint8_t RAISE = 0x20;
  auto lowered_at = [jis_key](size_t i, bool digits) {
    if (static_cast<uint8_t>(jis_key[i]) != ROW) return false;
    auto low = static_cast<uint8_t>(jis_key[i + 1]);
    bool digit = low >= DIGIT_0 && low <= DIGIT_9;
    return low >= FIRST && low <= LAST && (digits || !digit);
  };
  bool lowered = false;
  for (size_t i = 0; i + 1 < size && !lowered; i += 2) lowered = lowered_at(i, false);
  if (!lowered) return;
  for (size_t i = 0; i + 1 < size; i += 2) {
    if (lowered_at(i, true)) jis_key[i + 1] = static_cast<char>(jis_key[i + 1] + RAISE);
  }
}

}  // namespace yomido
