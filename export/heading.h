// A heading's common form よみ【表記】: the reading and its written forms.
#pragma once

#include <string>
#include <vector>

namespace yomido::exporter {

struct HeadingForms {
  std::string reading;             // よみ; empty when the heading has no 【】
  std::vector<std::string> forms;  // 表記, split at ・ where each part holds a kanji; the whole heading without 【】
};

// Splits a heading's UTF-8 text. Surrounding spaces are dropped; a form
// that is empty after the split is left out.
HeadingForms split_heading(const std::string& heading);

// True when the UTF-8 text holds a kanji (an ideograph, 々 or 〆).
bool has_kanji(const std::string& utf8);

// True when the UTF-8 text holds only kana (hiragana, katakana and the long
// vowel mark): a word that can stand as a reading.
bool is_kana(const std::string& utf8);

}  // namespace yomido::exporter
