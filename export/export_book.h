// One export from the options to the finished output: the book opened, its
// entries listed and read, each handed to the chosen format's writer.
#pragma once

#include <cstdio>
#include <string>

#include "export/options.h"

namespace yomido::exporter {

// Writes the export; messages go to `err`, the output of the formats that
// write to a stream and have no --output to `out`. Returns the exit status:
// 0 when the book was written whole (damaged entries skipped and counted on
// the last line of `err`), 1 with the reason otherwise.
int export_book(const Options& options, FILE* out, FILE* err);

// The archive's name when --output gives none: <DIRECTORY>.zip in the
// current folder, "book.zip" for a directory name that is no plain name.
std::string archive_name(const std::string& directory);

}  // namespace yomido::exporter
