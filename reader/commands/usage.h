// The usage text of a run without arguments (the full program only).
#pragma once

#include <string>

namespace yomido {

struct Reader;

inline constexpr const char* VERSION_TEXT = "1995/07/18";

// The name shown for a program path: after its last "/", else after its last
// backslash, else the whole path.
std::string program_name(const std::string& path);

// Writes the usage text to standard output. The caller ends the program.
void usage(Reader& r, const std::string& program_path);

}  // namespace yomido
