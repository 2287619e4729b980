/*
 * Turns UTF-8 text into the folded form that the index stores and searches, and cuts a query into
 * terms of that same form, so that both can be compared byte by byte. The fold walks the text
 * once: pairs of ASCII take a short way, other characters are decoded, gathered with the marks
 * after them and then copied or normalized as a group. The folder's table and work buffer change
 * during a fold, so threads need a folder each.
 */
#include "reader/library/text_fold.h"

#include <utf8proc.h>

#include "yomido/text_index.h"

namespace yomido {
namespace {

constexpr utf8proc_option_t DECOMPOSE =
    static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD);
constexpr utf8proc_option_t COMPOSE = static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE);
constexpr int32_t REPLACEMENT = 0xFFFD;
constexpr size_t PLANE = 0x10000;

void append_code(int32_t code, std::string& out) {
  utf8proc_uint8_t bytes[4];
  utf8proc_ssize_t size = utf8proc_encode_char(code, bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

// The character at text[at] and its length; an invalid byte is one
// REPLACEMENT character of length 1.
int32_t decode(std::string_view text, size_t at, size_t& length) {
  int32_t code = 0;
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at);
  utf8proc_ssize_t size = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - at), &code);
  if (size <= 0) {
    length = 1;
    return REPLACEMENT;
  }
  length = static_cast<size_t>(size);
  return code;
}

}  // namespace

TextFolder::TextFolder() : kinds_(PLANE, unknown) {}

// Codes outside the first plane are worked out at every call, as the table has no place for them.
// A failed or overlong decomposition counts as a starter.
TextFolder::Kind TextFolder::kind(int32_t code) {
  if (code >= 0 && static_cast<size_t>(code) < PLANE && kinds_[code] != unknown) return kinds_[code];
  int32_t decomposed[32];
  int boundclass = 0;
  utf8proc_ssize_t n = utf8proc_decompose_char(code, decomposed, 32, DECOMPOSE, &boundclass);
  Kind k = starter;
  // The decomposed form decides, so half-width U+FF9E, which decomposes to the combining U+3099,
  // counts as a mark and joins the kana before it.
  if (n >= 1 && n <= 32 && utf8proc_get_property(decomposed[0])->combining_class != 0) k = mark;
  else if (n == 1 && decomposed[0] == code) k = plain;
  if (code >= 0 && static_cast<size_t>(code) < PLANE) kinds_[code] = k;
  return k;
}

void TextFolder::fold_group(std::string_view group, std::string& out) {
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(group.data());
  auto size = static_cast<utf8proc_ssize_t>(group.size());
  for (;;) {
    utf8proc_ssize_t n =
        utf8proc_decompose(bytes, size, buffer_.data(), static_cast<utf8proc_ssize_t>(buffer_.size()), DECOMPOSE);
    if (n < 0) {  // not reached: the group was decoded before
      append_code(REPLACEMENT, out);
      return;
    }
    // When the buffer is too small, utf8proc returns the length it needs, and the second pass
    // fits.
    if (static_cast<size_t>(n) > buffer_.size()) {
      buffer_.resize(static_cast<size_t>(n));
      continue;
    }
    n = utf8proc_normalize_utf32(buffer_.data(), n, COMPOSE);
    for (utf8proc_ssize_t i = 0; i < n; ++i) append_code(buffer_[static_cast<size_t>(i)], out);
    return;
  }
}

void TextFolder::fold(std::string_view utf8, std::string& out, std::vector<SourceSpan>* spans) {
  if (buffer_.empty()) buffer_.resize(64);
  size_t at = 0;
  while (at < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[at]);
    size_t begin = at;
    if (c < 0x80 && (at + 1 == utf8.size() || static_cast<unsigned char>(utf8[at + 1]) < 0x80)) {
      // ASCII followed by ASCII: nothing combines with it.
      out += c == 0 ? ' ' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++at;
    } else {
      size_t length = 0;
      int32_t code = decode(utf8, at, length);
      at += length;
      // The length tells an invalid byte (1) from a U+FFFD really written in the text (3 bytes).
      bool alone = code == REPLACEMENT && length == 1;
      size_t end = at;
      // The marks that follow the character fold with it.
      while (!alone && end < utf8.size()) {
        size_t next_length = 0;
        int32_t next = decode(utf8, end, next_length);
        if ((next == REPLACEMENT && next_length == 1) || kind(next) != mark) break;
        end += next_length;
      }
      if (alone) {
        append_code(REPLACEMENT, out);
      } else if (end == at && kind(code) == plain) {
        out.append(utf8.substr(begin, at - begin));
      } else if (code == 0 && end == at) {
        out += ' ';
      } else {
        fold_group(utf8.substr(begin, end - begin), out);
      }
      at = end;
    }
    // Only the bytes just added get this span, so `spans` must be as long as `out` on entry.
    // Half-width カ with its voicing mark, 6 bytes, folds to 3 bytes that each carry {0, 6}.
    if (spans) spans->resize(out.size(), SourceSpan{static_cast<uint32_t>(begin), static_cast<uint32_t>(at)});
  }
}

std::string fold_text(std::string_view utf8) {
  TextFolder folder;
  std::string out;
  folder.fold(utf8, out);
  return out;
}

std::vector<std::string> query_terms(std::string_view query) {
  // Folding comes before splitting, so the ideographic space U+3000 and the full-width quote
  // U+FF02 also separate and quote.
  std::string folded = fold_text(query);
  std::vector<std::string> terms;
  std::string term;
  bool quoted = false;
  auto finish = [&] {
    if (!term.empty()) terms.push_back(std::move(term));
    term.clear();
  };
  for (char c : folded) {
    if (c == '"') {
      finish();
      // A quote also ends a term: ab"c d" gives "ab" and "c d". Without a closing quote, the rest
      // is one term.
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      finish();
    } else {
      term += c;
    }
  }
  finish();
  return terms;
}

}  // namespace yomido
