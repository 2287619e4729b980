// The end of the output streams: output that could not be written is told
// in one line on standard error and makes the run fail.
#pragma once

namespace yomido {

struct Reader;

// Closes the -O file, if one is open; false, after the line that names the
// file and the system's reason, when writing to it failed.
bool close_output_file(Reader& r);

// Writes out standard output; false, after the line, when writing to it
// failed. A closed pipe is no failure: its reader has stopped reading.
bool finish_standard_output(Reader& r);

}  // namespace yomido
