// Conversions between UTF-8 and Shift-JIS (CP932, the NEC/Windows form).
#pragma once

#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

namespace yomido {

// U+FFFD in UTF-8.
inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Converts with iconv; a character that has no counterpart becomes "?".
std::string utf8_to_sjis(std::string_view utf8);
// A code that is no character (one byte, or a lead byte and the byte after
// it) becomes one U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);
// The same, appended to `out`.
void append_sjis_as_utf8(std::string& out, std::string_view sjis);
// Every control character of utf8 from byte `from` on (U+0000..U+001F,
// U+007F..U+009F) becomes U+FFFD: text of a book holds none.
void replace_control_characters(std::string& utf8, size_t from = 0);
// Two-byte codes (lead byte high) appended as UTF-8 for as long as each
// converts to one character, as iconv converts it; the count converted.
size_t append_sjis_codes_as_utf8(std::string& out, const uint16_t* codes, size_t count);

// A book's text. JIS X 0208 is read as EUC-JP (and the JIS standard) reads
// it, not as CP932: 0x2141 is U+301C WAVE DASH, not U+FF5E, and so for the
// five other characters where the two differ (‖ − ¢ £ ¬); everything
// else as CP932. A word to search is taken in either reading.
std::string book_sjis_to_utf8(std::string_view sjis);
void append_book_sjis_as_utf8(std::string& out, std::string_view sjis);
size_t append_book_codes_as_utf8(std::string& out, const uint16_t* codes, size_t count);
// append_book_sjis_as_utf8 and replace_control_characters in one pass.
void append_book_text_as_utf8(std::string& out, std::string_view sjis);

namespace codeconv_detail {
inline constexpr uint16_t FIRST_TWO_BYTE = 0x8000;
extern const std::array<uint32_t, 0x10000 - FIRST_TWO_BYTE> BOOK_UTF8_OF;
extern const std::array<uint32_t, 0x100> BOOK_BYTE_UTF8_OF;
}  // namespace codeconv_detail

// A code as append_book_codes_as_utf8 converts it, for a loop of the
// caller's own: its UTF-8 bytes from the low byte up and their count in
// the top byte; 0 for a code that it does not convert.
inline uint32_t book_code_utf8(uint16_t code) {
  using namespace codeconv_detail;
  return code >= FIRST_TWO_BYTE ? BOOK_UTF8_OF[code - FIRST_TWO_BYTE] : 0;
}
// The same for a one-byte code that append_book_text_as_utf8 converts to a
// character other than a control character; 0 for any other (a lead
// byte alone among them).
inline uint32_t book_byte_utf8(uint8_t code) { return codeconv_detail::BOOK_BYTE_UTF8_OF[code]; }
// Writes a code's UTF-8 from book_code_utf8 or book_byte_utf8 (nonzero):
// three bytes at `to`, of which the code's own count.
inline char* write_book_code_utf8(char* to, uint32_t utf8) {
  to[0] = static_cast<char>(utf8);
  to[1] = static_cast<char>(utf8 >> 8);
  to[2] = static_cast<char>(utf8 >> 16);
  return to + (utf8 >> 24);
}
std::string utf8_to_book_sjis(std::string_view utf8);

// Converts whole texts from one iconv code to another, all or nothing: a
// text with any byte that is not valid, or any character that the target
// lacks, gives nullopt. One descriptor serves many short texts.
class ExactConverter {
 public:
  ExactConverter(const std::string& to, const std::string& from);
  ~ExactConverter();
  ExactConverter(const ExactConverter&) = delete;
  ExactConverter& operator=(const ExactConverter&) = delete;

  std::optional<std::string> convert(std::string_view text);

 private:
  iconv_t cd_;
};

}  // namespace yomido

// A program text written in UTF-8 in the source, as the Shift-JIS bytes that
// the program writes. Converted once per call site.
#define SJ(utf8_literal)                                                     \
  ([]() -> const std::string& {                                              \
    static const std::string converted = ::yomido::utf8_to_sjis(utf8_literal); \
    return converted;                                                        \
  }())
