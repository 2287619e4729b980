// Placeholders for the index diagnostics until they are built.
#include "reader/search/diagnostics.h"
#include "reader/state.h"

namespace yomido {

void survey_text_codes(Reader&, int32_t) {}
void dump_index(Reader&, int32_t) {}

}  // namespace yomido
