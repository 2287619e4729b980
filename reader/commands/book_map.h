// The gaiji map of the book that the settings name, kept current between
// commands, and typed keywords read through it (the full program only).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yomido {

struct Reader;

// Chooses the map again when the drive, the book or the book file changed
// since the last choice, and loads it: its bad lines, a file that cannot
// be read and a CDGAIJIMAP that names nothing are written to standard
// error once per choice.
void update_book_map(Reader& r);

// A keyword as typed, in the user's code, with each character that the map
// gives for a code written as that code in brackets; nullopt when there is
// no map or nothing to replace.
std::optional<std::string> keyword_with_gaiji_codes(Reader& r, std::string_view typed);

}  // namespace yomido
