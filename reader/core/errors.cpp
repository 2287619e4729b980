#include "reader/core/errors.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/codeconv.h"
#include "reader/state.h"

namespace yomido {

int report_error(Reader& r, int number) {
  if (!r.error_handler) throw ReaderError{number};
  return r.error_handler->raise(r, number);
}

namespace detail {

void write_error_message(Reader& r, const char* utf8_format, ...) {
  if (!r.error_handler) return;
  // Each format is converted once per reader, keyed by its literal: a
  // damaged book read with errors ignored can give a message per read.
  auto [it, fresh] = r.message_formats.try_emplace(utf8_format);
  if (fresh) it->second = utf8_to_sjis(utf8_format);
  char text[1024];
  va_list args;
  va_start(args, utf8_format);
  int n = std::vsnprintf(text, sizeof text, it->second.c_str(), args);
  va_end(args);
  if (n > 0) r.error_handler->message(r, std::string_view(text, std::min(static_cast<size_t>(n), sizeof text - 1)));
}

}  // namespace detail

void error_system(Reader& r, const std::string& name, int errnum) {
  if (r.error_handler) r.error_handler->system_error(r, name, errnum);
}

void error_path(Reader& r, const std::string& path, int errnum) {
  if (r.error_handler) r.error_handler->path_error(r, path, errnum);
}

void error_note(Reader& r, const std::string& what, const std::string& note) {
  if (r.error_handler) r.error_handler->note(r, what, note);
}

}  // namespace yomido
