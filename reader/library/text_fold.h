// Folding of text for the full-text index: NFKC and full case folding,
// with the place in the source text that each folded byte came from, so
// that matches found in folded text can be shown in the text as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yomido {

// The bytes of the source that one folded byte stands for: the whole
// sequence of characters folded together with it.
struct SourceSpan {
  uint32_t begin = 0;
  uint32_t end = 0;
};

// Folds text piece by piece: a starter character with the combining marks
// after it (NFKC composes nothing across starters in the scripts the books
// hold, and never a half-width kana with a following voicing mark but
// through this grouping). Keeps a table of the characters that fold to
// themselves, so reuse one Folder for many texts.
class TextFolder {
 public:
  TextFolder();
  // Appends the fold of `utf8` to `out`. With `spans`, appends one span
  // per folded byte, as offsets into `utf8`. A NUL becomes a blank: the
  // index keeps NUL between entries.
  void fold(std::string_view utf8, std::string& out, std::vector<SourceSpan>* spans = nullptr);

 private:
  enum Kind : uint8_t { unknown, plain, starter, mark };
  Kind kind(int32_t code);
  void fold_group(std::string_view group, std::string& out);

  std::vector<Kind> kinds_;  // of the characters of the first plane
  std::vector<int32_t> buffer_;
};

}  // namespace yomido
