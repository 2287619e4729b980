// Placeholders for the gaiji subsystem until it is built. Removed by that work.
#include "reader/gaiji/gaiji_dump.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/state.h"

namespace yomido {

void load_gaiji_table(Reader&, const std::string&, std::unique_ptr<GaijiTable>& slot) { slot.reset(); }

}  // namespace yomido
