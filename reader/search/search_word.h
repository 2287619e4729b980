// Keyword searches.
#pragma once

#include <string>

namespace yomido {

struct Reader;

void search_word(Reader& r, const std::string& word);

}  // namespace yomido
