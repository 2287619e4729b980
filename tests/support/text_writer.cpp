/*
 * Builds text streams by appending codes, numbers and raw bytes to one buffer, and builds
 * replacement tables as plain strings. The stream methods return the stream itself, so calls can
 * be chained.
 */
#include "tests/support/text_writer.h"

#include <stdexcept>

namespace yomido::test {

Text& Text::chars(const std::string& utf8) {
  b_.jis(utf8);
  return *this;
}
Text& Text::ascii(const std::string& bytes) {
  b_.raw(bytes);
  return *this;
}
Text& Text::word(unsigned w) {
  b_.u16(w);
  return *this;
}
Text& Text::byte(unsigned v) {
  b_.u8(v);
  return *this;
}
Text& Text::code(unsigned c, std::initializer_list<unsigned> operands) {
  b_.u16(c);
  for (unsigned w : operands) b_.u16(w);
  return *this;
}

unsigned bcd4_word(unsigned n) {
  if (n > 9999) throw std::invalid_argument("bcd4_word: more than four digits");
  // Each decimal digit takes four bits: 1234 becomes 0x1234.
  return (n / 1000) << 12 | (n / 100 % 10) << 8 | (n / 10 % 10) << 4 | (n % 10);
}

Text& Text::bcd8(uint32_t n) {
  if (n > 99999999) throw std::invalid_argument("bcd8: more than eight digits");
  // High half first: 12345678 gives the words 0x1234 and 0x5678.
  return word(bcd4_word(n / 10000)).word(bcd4_word(n % 10000));
}

Text& Text::bcd_ref(uint32_t page, unsigned offset) { return bcd8(page).word(bcd4_word(offset)); }

std::string dmp_table(const std::vector<DmpRecord>& records, bool end_record) {
  std::string out;
  for (const DmpRecord& r : records) {
    // Low byte first, unlike the stream's words: 0xA121 is stored as 21 A1.
    out += static_cast<char>(r.code & 0xFF);
    out += static_cast<char>(r.code >> 8);
    out += r.text;
    out += '\0';
  }
  if (end_record) out += std::string("\xFF\xFF\0", 3);
  return out;
}

}  // namespace yomido::test
