#include "reader/render/dump.h"

#include "reader/book/disc.h"
#include "reader/state.h"

namespace yomido {

void dump_text(Reader& r) {
  OutputStream& out = r.io.output();
  int32_t count = r.settings.cut_length != 0 ? r.settings.cut_length : 1024;
  for (int32_t i = 0; i < count; ++i) {
    if (i % 8 == 0) {
      int32_t p = cdtell(r);
      // The block and offset print as the 32-bit values they are.
      out.printf("\n%9ld(%06lX %04lX):", static_cast<long>(p),
                 static_cast<unsigned long>(static_cast<uint32_t>(p / 2048)),
                 static_cast<unsigned long>(static_cast<uint32_t>(p % 2048)));
    }
    out.printf(" %04X", cdword(r) & 0xFFFF);
  }
}

}  // namespace yomido
