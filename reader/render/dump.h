// The word dump of DF_DUMP: the text stream as hexadecimal words with their
// book positions, in place of the rendering (the full program only).
#pragma once

namespace yomido {

struct Reader;

// Dumps cut_length words (1024 when it is 0; nothing when it is negative)
// from the current position, eight to a line.
void dump_text(Reader& r);

}  // namespace yomido
