// Conversions between UTF-8 and Shift-JIS (CP932, the NEC/Windows form).
#pragma once

#include <string>
#include <string_view>

namespace yomido {

// Converts with iconv; a character that has no counterpart becomes "?".
std::string utf8_to_sjis(std::string_view utf8);
std::string sjis_to_utf8(std::string_view sjis);

}  // namespace yomido

// A program text written in UTF-8 in the source, as the Shift-JIS bytes that
// the program writes. Converted once per call site.
#define SJ(utf8_literal)                                                     \
  ([]() -> const std::string& {                                              \
    static const std::string converted = ::yomido::utf8_to_sjis(utf8_literal); \
    return converted;                                                        \
  }())
