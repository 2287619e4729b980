// The text renderer.
#pragma once

namespace yomido {

struct Reader;

// Renders from the current book position: 0 a whole item, 1 a heading line,
// more that many lines.
void show_text(Reader& r, int lines);

// Empties the list of positions shown during the current command.
void clear_shown_positions(Reader& r);

}  // namespace yomido
