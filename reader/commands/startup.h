// The reader program: start-up, the command loop and the end of the run.
#pragma once

namespace yomido {

struct Reader;

int run_reader(int argc, char** argv);

// Fills the settings from the environment and installs the gaiji and
// file-definition tables, in the order of start-up.
void read_environment(Reader& r);

// "--": commands read line by line from standard input behind the prompt.
void command_mode(Reader& r);

}  // namespace yomido
