// The console's error reports: what the reader writes of an error, and
// what "errors ignored" (DF_IGNORE_ERRORS) means.
#pragma once

#include "reader/core/errors.h"
#include "reader/state.h"

namespace yomido {

// The console's handler, which every reader has unless a front end of its
// own gives it another. It holds nothing: one serves every reader.
ErrorHandler& console_errors();

// A reader whose errors the console reports: what the console programs
// (and the tests, fuzz targets and benchmarks of them) run on.
struct ConsoleReader : Reader {
  ConsoleReader() { error_handler = &console_errors(); }
};

}  // namespace yomido
