// Placeholders for the gaiji subsystem until it is built. Removed by that work.
#include <cstdio>

#include "reader/gaiji/gaiji_dump.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/gaiji/gaiji_text.h"
#include "reader/gaiji/jis.h"
#include "reader/state.h"

namespace yomido {

void load_gaiji_table(Reader&, const std::string&, std::unique_ptr<GaijiTable>& slot) { slot.reset(); }

// Only the plain forms: JIS X 0208 codes as Shift-JIS, others in brackets.
void gaiji_text(const Reader&, uint16_t code, std::string& out) {
  if (code == 0) return;
  auto signed_code = static_cast<int16_t>(code);
  if (signed_code < 0x2121 || signed_code > 0x7E7E) {
    char text[8];
    std::snprintf(text, sizeof text, "[%04X]", code);
    out += text;
    return;
  }
  uint16_t s = jis_to_sjis(code);
  if (s >> 8) out += static_cast<char>(s >> 8);
  out += static_cast<char>(s & 0xFF);
}

}  // namespace yomido
