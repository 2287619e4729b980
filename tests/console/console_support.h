// The user's codes of the console tests: the expected text of a UTF-8 or
// EUC-JP console from the Shift-JIS text that the programs write inside.
#pragma once

#include <map>
#include <string>

#include "platform/codeconv.h"

namespace yomido::test {

// EUC-JP from Shift-JIS by the JIS arithmetic, independent of iconv: JIS X
// 0208 codes with their high bits set, half-width katakana behind 8E.
inline std::string euc_of(const std::string& sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size(); ++i) {
    unsigned s1 = static_cast<unsigned char>(sjis[i]);
    if (s1 < 0x80) {
      out += static_cast<char>(s1);
    } else if (s1 >= 0xA1 && s1 <= 0xDF) {
      out += '\x8E';
      out += static_cast<char>(s1);
    } else if (i + 1 < sjis.size()) {
      unsigned s2 = static_cast<unsigned char>(sjis[++i]);
      unsigned j1 = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) << 1;
      unsigned j2 = s2 - 0x7E;
      if (s2 < 0x9F) {
        j1 -= 1;
        j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
      }
      out += static_cast<char>(j1 | 0x80);
      out += static_cast<char>(j2 | 0x80);
    }
  }
  return out;
}

enum class Code { sjis, utf8, euc };

// A Shift-JIS text as a console in the code shows it, or as a user there
// types it.
inline std::string in_code(Code code, const std::string& sjis) {
  switch (code) {
    case Code::utf8: return sjis_to_utf8(sjis);
    case Code::euc: return euc_of(sjis);
    default: return sjis;
  }
}

// The environment that chooses the code.
inline std::map<std::string, std::string> env_for(Code code) {
  switch (code) {
    case Code::utf8: return {{"CDCODE", "UTF-8"}};
    case Code::euc: return {{"CDCODE", "EUC-JP"}};
    default: return {};
  }
}

inline const char* name_of(Code code) {
  return code == Code::utf8 ? "UTF-8" : code == Code::euc ? "EUC-JP" : "Shift-JIS";
}

}  // namespace yomido::test
