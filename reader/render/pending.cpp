// Placeholders for the renderer until it is built. Removed by that work.
#include "reader/render/show_text.h"
#include "reader/state.h"

namespace yomido {

void show_text(Reader&, int) {}
void clear_shown_positions(Reader& r) { r.render.shown.clear(); }

}  // namespace yomido
