// A .DMP replacement table from the fuzzer, loaded as both gaiji tables
// and looked up through gaiji_text for the codes it holds and for the edges
// of the code ranges, in every mode that changes the text of a code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "reader/core/errors.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/gaiji/gaiji_text.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"

namespace {

std::string table_path;

// Codes to look up: the edges of the JIS X 0208 range, and the codes of the
// records the bytes seem to hold (every pair of bytes after a 0 byte).
std::vector<uint16_t> codes_of(const uint8_t* data, size_t size) {
  std::vector<uint16_t> codes = {0x0000, 0x0001, 0x2020, 0x2120, 0x2121, 0x2422, 0x2574, 0x7E7E, 0x7E7F,
                                 0x7F7F, 0x8000, 0xA121, 0xB021, 0xFFFE, 0xFFFF};
  for (size_t i = 0; i + 1 < size && codes.size() < 300; ++i) {
    if (i == 0 || data[i - 1] == 0) {
      auto code = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
      codes.push_back(code);
      codes.push_back(static_cast<uint16_t>(code + 1));
    }
  }
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/yomido-fuzz-gaiji-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  table_path = std::string(pattern) + "/table.dmp";
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(table_path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  using namespace yomido;
  ConsoleReader r;
  try {
    load_gaiji_table(r, table_path, r.gaiji.full_gaiji_table);
    load_gaiji_table(r, table_path, r.gaiji.half_gaiji_table);
  } catch (const ReaderError&) {
    return 0;  // a table too large for the slot
  }
  const std::vector<uint16_t> codes = codes_of(data, size);
  const uint32_t modes[] = {0, DF_NO_ITEM_BREAK, DF_MARKUP, DF_NO_HALFWIDTH_KANA};
  std::string text;
  for (uint32_t mode : modes) {
    r.settings.debug_flags = mode;
    for (uint16_t attributes : {uint16_t{0}, TA_SMALL}) {
      r.render.text_attributes = attributes;
      for (uint16_t code : codes) {
        text.clear();
        gaiji_text(r, code, text);
      }
    }
  }
  // With the half-width table alone.
  r.gaiji.full_gaiji_table.reset();
  r.settings.debug_flags = DF_NO_ITEM_BREAK;
  for (uint16_t code : codes) {
    text.clear();
    gaiji_text(r, code, text);
  }
  return 0;
}
