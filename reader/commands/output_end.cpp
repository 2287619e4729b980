/*
 * Turns a stream's write error into one reported line and a false result.
 */
#include "reader/commands/output_end.h"

#include "reader/commands/usage.h"
#include "reader/state.h"

namespace yomido {
namespace {

bool written_whole(Reader& r, OutputStream& stream, int error) {
  if (error == 0) return true;
  program_error_report(r.io, PROGRAM_NAME, stream.name(), error);
  return false;
}

}  // namespace

bool close_output_file(Reader& r) {
  if (!r.io.file) return true;
  bool whole = written_whole(r, *r.io.file, r.io.file->close());
  // Dropped even after a failed close, so one failure is not reported twice.
  r.io.file.reset();
  return whole;
}

bool finish_standard_output(Reader& r) {
  // Buffered bytes may fail only when flushed, so the error is read afterwards.
  r.io.out.flush();
  return written_whole(r, r.io.out, r.io.out.write_error());
}

}  // namespace yomido
