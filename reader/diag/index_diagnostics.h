// Index diagnostics: -T and -Q (the full program only).
#pragma once

#include <cstdint>

namespace yomido {

struct Reader;

void survey_text_codes(Reader& r, int32_t id);
void dump_index(Reader& r, int32_t id);

}  // namespace yomido
