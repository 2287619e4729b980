// The library's error handler: the reader's errors as yomido::Error, with
// the library's code and message for each.
#pragma once

#include <string>
#include <string_view>

#include "reader/core/errors.h"
#include "yomido/yomido.h"

namespace yomido {

// The error of a code with its own text, or the code's message where none
// is given; throw_error throws it.
Error make_error(ErrorCode code, const std::string& text = "");
[[noreturn]] void throw_error(ErrorCode code, const std::string& text = "");

// What a Book's reader reports goes here. The console's messages, written
// for its report, are not the library's: an error's text is its code's
// message and, for a file, the file and the system's reason. Every failure
// to open a file is cannot_open ("PATH: REASON"), whatever step of the
// reader found it.
class LibraryErrors final : public ErrorHandler {
 public:
  void message(Reader&, std::string_view) override {}
  [[noreturn]] int raise(Reader&, int number) override;
  void system_error(Reader&, const std::string& name, int errnum) override;
  void path_error(Reader& r, const std::string& path, int errnum) override { system_error(r, path, errnum); }
  // What the console notes on the side (a table's lines it ignores) is the
  // console's.
  void note(Reader&, const std::string&, const std::string&) override {}

 private:
  std::string file_;  // "PATH: REASON" of the last file that could not be opened
};

}  // namespace yomido
