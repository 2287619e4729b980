// The keys that FreePWING's index writer makes, read back: it leaves some
// characters out of a key and writes a full-width capital letter 0x20
// below its code. The library searches such forms of a word when the word
// as typed finds nothing, and reads such keys as the letters they stand for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace yomido {

// The keywords (Shift-JIS) to search, in order, when the keyword as typed
// finds nothing: without the characters that the writer leaves out of keys
// (space, apostrophe, hyphen-minus, ideographic space, ’, －, ・, ‐); the
// same with its Latin letters as full-width capitals; and with them as the
// codes the writer gives full-width capitals. Forms equal to the keyword or
// to an earlier form are left out. A gaiji code written "[XXXX]" is kept as
// it is.
std::vector<std::string> fallback_keywords(const std::string& sjis);

// A key's `size` bytes of codes (JIS X 0208, two bytes each), in place,
// with the writer's lowered capitals read as the capitals Ａ–Ｚ. Codes
// 0x2321–0x232F and 0x233A are no characters and can only be lowered
// capitals; where a key holds one,
// its codes 0x2330–0x2339 (the digits ０–９) are taken as the capitals
// Ｐ–Ｙ too. A key of lowered Ｐ–Ｙ alone stays digits.
void raise_capitals(char* jis_key, size_t size);

}  // namespace yomido
