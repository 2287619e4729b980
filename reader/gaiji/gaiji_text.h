// The text of one character code.
#pragma once

#include <cstdint>
#include <string>

namespace yomido {

struct Reader;

// Appends the text of a code to out: a JIS X 0208 code as its Shift-JIS
// character (in narrow text without mark-up its half-width form where there
// is one), any other code as its replacement from the gaiji tables or as
// "[%04X]". Code 0 appends nothing.
void gaiji_text(const Reader& r, uint16_t code, std::string& out);

}  // namespace yomido
