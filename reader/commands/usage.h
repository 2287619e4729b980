// The usage text of a run without arguments (the full program only).
#pragma once

#include <string>

#include "reader/config.h"

namespace yomido {

struct Reader;

inline constexpr const char* VERSION_TEXT = "1995/07/18";
// The program's own name, which its lines on standard error begin with.
inline constexpr const char* PROGRAM_NAME = config::lite ? "yomido-lite" : "yomido";

// The name shown for a program path: after its last "/", else after its last
// backslash, else the whole path.
std::string program_name(const std::string& path);

class OutputStream;

// The banner line: the program and its version (the full program only).
void banner(OutputStream& out);

// Writes the usage text to standard output. The caller ends the program.
// The compact program has none.
void usage(Reader& r, const std::string& program_path);

// --help: the usage text; the compact program's is a short one of its own.
void help(Reader& r, const std::string& program_path);

// --version: the program and its version, one line.
void version(Reader& r);

}  // namespace yomido
