// Placeholders for the search until it is built. Removed by that work.
#include "reader/search/diagnostics.h"
#include "reader/search/search_word.h"
#include "reader/state.h"

namespace yomido {

void search_word(Reader&, const std::string&) {}
void survey_text_codes(Reader&, int32_t) {}
void dump_index(Reader&, int32_t) {}

}  // namespace yomido
