// The book writer's text streams and gaiji replacement tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/book_writer.h"

namespace yomido::test {

// A text stream. Japanese mode: words (JIS codes, gaiji codes, control codes
// with their operand words). English mode: bytes of ASCII text with the
// control codes as two bytes; their operands are words in both modes.
class Text {
 public:
  // JIS X 0208 codes of a UTF-8 text (ASCII as full-width forms).
  Text& chars(const std::string& utf8);
  // Bytes as they are (English-mode text).
  Text& ascii(const std::string& bytes);
  Text& word(unsigned w);
  Text& byte(unsigned b);
  // Another stream's bytes.
  Text& append(const Text& other) { return ascii(other.bytes()); }
  // A code and its operand words.
  Text& code(unsigned c, std::initializer_list<unsigned> operands = {});
  Text& line() { return code(0x1F0A); }
  Text& margin(unsigned operand) { return code(0x1F09, {operand}); }
  Text& begin() { return code(0x1F02); }
  Text& end_text() { return code(0x1F03); }
  Text& end_of_data() { return word(0); }
  // A 6-byte packed-decimal reference: page as eight digits, offset as four.
  Text& bcd_ref(uint32_t page, unsigned offset);
  // An 8-digit packed-decimal number in two words.
  Text& bcd8(uint32_t n);

  const std::string& bytes() const { return b_.data; }
  size_t size() const { return b_.size(); }

 private:
  Bytes b_;
};

// The packed-decimal form of a number of up to four digits.
unsigned bcd4_word(unsigned n);

// A .DMP record: its code and the replacement text (Shift-JIS bytes).
struct DmpRecord {
  uint16_t code;
  std::string text;
};

// The bytes of a .DMP table: each record's code low byte first, the text
// and a 0 byte; then the end record FF FF 00 unless told otherwise.
std::string dmp_table(const std::vector<DmpRecord>& records, bool end_record = true);

}  // namespace yomido::test
