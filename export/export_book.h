// One export from the options to the finished output: the book opened, its
// entries listed and read, each handed to the chosen format's writer.
#pragma once

#include <cstdio>

#include "export/options.h"

namespace yomido::exporter {

// Writes the export; messages go to `err`, the output of the formats that
// write to a stream and have no --output to `out`. Returns the exit status:
// 0 when the book was written whole (damaged entries skipped and counted on
// the last line of `err`), 1 with the reason otherwise.
int export_book(const Options& options, FILE* out, FILE* err);

}  // namespace yomido::exporter
