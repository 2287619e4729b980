#include "reader/commands/console_errors.h"

#include "platform/codeconv.h"
#include "reader/commands/usage.h"
#include "reader/state.h"

namespace yomido {
namespace {

class ConsoleErrors final : public ErrorHandler {
 public:
  // Messages go to standard output, before the report.
  void message(Reader& r, std::string_view sjis) override { r.io.out.write(sjis); }

  // "error N." and, unless errors are ignored, the request to tell the
  // author; then the command ends. The compact program writes nothing here:
  // its command loop writes "error N".
  int raise(Reader& r, int number) override {
    if constexpr (config::lite) throw ReaderError{number};
    r.io.out.printf("error %d.\n", number);
    if (has_flag(r, DF_IGNORE_ERRORS)) return 0;
    r.io.out.write(SJ("お手数ですが、作者に以下の点をご連絡ください\n"));
    r.io.out.write(SJ("・使用しているＣＤ\n"));
    r.io.out.write(SJ("・環境変数、オプション、引数\n"));
    r.io.out.printf(SJ("・本プログラムのバージョン：%s\n").c_str(), VERSION_TEXT);
    throw ReaderError{number};
  }

  void system_error(Reader& r, const std::string& name, int errnum) override {
    if constexpr (config::full) system_error_report(r.io, name, errnum);
  }

  void path_error(Reader& r, const std::string& path, int errnum) override {
    if constexpr (config::full) program_error_report(r.io, PROGRAM_NAME, path, errnum);
  }

  // Named once on standard error; the command ends there, without the
  // report of the first read from no file, unless errors are ignored.
  void missing_book_file(Reader& r, const std::string& path, int errnum) override {
    if constexpr (config::full) {
      program_error_report(r.io, PROGRAM_NAME, path, errnum);
      if (!has_flag(r, DF_IGNORE_ERRORS)) throw ReaderError{ERR_TELL_NOT_OPEN};
    }
  }

  void note(Reader& r, const std::string& what, const std::string& note) override {
    if constexpr (config::full) {
      r.io.out.flush();
      r.io.err.write(PROGRAM_NAME);
      r.io.err.write(": ");
      r.io.err.write_unconverted(what);
      r.io.err.write(": " + note + "\n");
    }
  }
};

}  // namespace

ErrorHandler& console_errors() {
  static ConsoleErrors handler;
  return handler;
}

}  // namespace yomido
