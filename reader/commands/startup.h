// The reader program: start-up, the command loop and the end of the run.
#pragma once

namespace yomido {

struct Reader;

// The whole program. Its exit status: 0 when the start-up's tables loaded,
// every command ran without an error and all output was written; 1
// otherwise. The usage text, --help and --version end with 0 (1 only when
// they could not be written).
int run_reader(int argc, char** argv);

// Fills the settings from the environment and installs the gaiji and
// file-definition tables, in the order of start-up. False when a table
// named there could not be loaded.
bool read_environment(Reader& r);

// "--": commands read line by line from standard input behind the prompt.
// False when a command failed.
bool command_mode(Reader& r);

}  // namespace yomido
