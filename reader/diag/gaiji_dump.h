// The dump of a book's gaiji bitmaps (the full program only).
#pragma once

#include <string>

namespace yomido {

struct Reader;

// Dumps gaiji bitmaps from the current position of current_handle.
void dump_gaiji(Reader& r);

// -$: dumps the gaiji bitmaps of a file opened exactly as named, from its
// beginning; raises error 25 when it cannot be opened.
void dump_gaiji_file(Reader& r, const std::string& name);

}  // namespace yomido
