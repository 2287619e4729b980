/*
 * Passes errors to the reader's error_handler when it has one, and otherwise writes them to r.io
 * itself. A detail message comes first, then report_error, which without a handler throws
 * ReaderError to end the command unless errors are ignored.
 */
#include "reader/commands/errors.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/codeconv.h"
#include "reader/commands/usage.h"
#include "reader/state.h"

namespace yomido {

// Callers must be ready for a return: with DF_IGNORE_ERRORS set, the full program writes "error
// 9." for a failed read and goes on with 0.
int report_error(Reader& r, int number) {
  if (r.error_handler) return r.error_handler->raise(number);
  if constexpr (config::lite) throw ReaderError{number};
  r.io.out.printf("error %d.\n", number);
  if (has_flag(r, DF_IGNORE_ERRORS)) return 0;
  r.io.out.write(SJ("お手数ですが、作者に以下の点をご連絡ください\n"));
  r.io.out.write(SJ("・使用しているＣＤ\n"));
  r.io.out.write(SJ("・環境変数、オプション、引数\n"));
  r.io.out.printf(SJ("・本プログラムのバージョン：%s\n").c_str(), VERSION_TEXT);
  throw ReaderError{number};
}

namespace detail {

void write_error_message(Reader& r, const char* utf8_format, ...) {
  // Each format is converted once per reader, keyed by its literal: a
  // damaged book read with errors ignored can give a message per read.
  auto [it, fresh] = r.message_formats.try_emplace(utf8_format);
  if (fresh) it->second = utf8_to_sjis(utf8_format);
  char text[1024];
  va_list args;
  va_start(args, utf8_format);
  int n = std::vsnprintf(text, sizeof text, it->second.c_str(), args);
  va_end(args);
  // vsnprintf returns a negative number on failure and otherwise the length the whole text needs,
  // not what it stored. A message of 1500 bytes is therefore cut to the 1023 that fit before the
  // terminator.
  if (n <= 0) return;
  if (r.error_handler) return r.error_handler->message(std::string_view(text, std::min(static_cast<size_t>(n), sizeof text - 1)));
  r.io.out.write(std::string_view(text, std::min(static_cast<size_t>(n), sizeof text - 1)));
}

}  // namespace detail

void error_system(Reader& r, const std::string& name, int errnum) {
  if (r.error_handler) return r.error_handler->system_error(name, errnum);
  if constexpr (config::full) system_error_report(r.io, name, errnum);
}

void error_path(Reader& r, const std::string& path, int errnum) {
  if (r.error_handler) return r.error_handler->system_error(path, errnum);
  if constexpr (config::full) program_error_report(r.io, PROGRAM_NAME, path, errnum);
}

void error_note(Reader& r, const std::string& what, const std::string& note) {
  // A front end of its own reports what it finds wanting.
  if (r.error_handler) return;
  if constexpr (config::full) {
    r.io.out.flush();
    r.io.err.write(PROGRAM_NAME);
    r.io.err.write(": ");
    r.io.err.write_unconverted(what);
    r.io.err.write(": " + note + "\n");
  }
}

}  // namespace yomido
