// Placeholders for the gaiji bitmap dump until it is built.
#include "reader/gaiji/gaiji_dump.h"
#include "reader/state.h"

namespace yomido {

void dump_gaiji(Reader&) {}
void dump_gaiji_file(Reader&, const std::string&) {}

}  // namespace yomido
