// The command interpreter: one argument, or one line of "--" mode.
#pragma once

#include <string>

namespace yomido {

struct Reader;

// Runs the command; returns the number of the error that ended it, else 0.
int do_command(Reader& r, const std::string& text);

}  // namespace yomido
