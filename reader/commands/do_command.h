// The command interpreter: one argument, or one line of "--" mode.
#pragma once

#include <string>

namespace yomido {

struct Reader;

// What do_command returns for a command that failed without an error
// number: an option that does not exist, an output file that cannot be
// opened or was not written whole.
inline constexpr int COMMAND_FAILED = -1;

// Runs the command; returns the number of the error that ended it,
// COMMAND_FAILED, or 0 when it ran without an error.
int do_command(Reader& r, const std::string& text);

}  // namespace yomido
