// A gaiji map from the fuzzer: parsed, its text made for each console code,
// every code it holds written, and its own characters (and pieces of the
// input) read back as keywords.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/private_characters.h"
#include "reader/gaiji/gaiji_map.h"
#include "reader/gaiji/gaiji_map_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace yomido;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<MapDiagnostic> diagnostics;
  GaijiMap map = GaijiMap::parse(bytes, diagnostics);
  std::vector<std::string> texts;
  map.for_each([&](GaijiWidth, uint16_t, const GaijiMapEntry& e) {
    if (texts.size() < 64) texts.push_back(e.text + e.replacement);
  });
  for (const char* code : {"", "UTF-8", "EUC-JP-MS"}) {
    GaijiMapText text(map, code);
    PrivateCharacters characters;
    std::string out;
    map.for_each([&](GaijiWidth width, uint16_t c, const GaijiMapEntry&) {
      out.clear();
      text.append(width, c, characters, out);
      text.append(width == GaijiWidth::half ? GaijiWidth::full : GaijiWidth::half, c, characters, out);
    });
  }
  if (is_valid_utf8(bytes)) texts.emplace_back(bytes.substr(0, 512));
  for (const std::string& t : texts) {
    if (is_valid_utf8(t)) with_gaiji_codes(map, t);
  }
  return 0;
}
