// Gaiji replacement tables (.DMP) and the text of one character code.
#pragma once

#include <memory>
#include <string>

#include "reader/gaiji/gaiji_state.h"

namespace yomido {

struct Reader;

// Loads a table into the slot; an empty name gives the empty gaiji table.
// A failed load leaves the empty gaiji table there and raises 11, 12 or 13.
void load_gaiji_table(Reader& r, const std::string& name, std::unique_ptr<GaijiTable>& slot);

}  // namespace yomido
