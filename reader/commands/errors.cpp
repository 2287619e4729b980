#include "reader/commands/errors.h"

#include "platform/codeconv.h"
#include "reader/commands/usage.h"
#include "reader/state.h"

namespace yomido {


int report_error(Reader& r, int number) {
  if constexpr (config::lite) throw ReaderError{number};
  r.io.out.printf("error %d.\n", number);
  if (has_flag(r, DF_IGNORE_ERRORS)) return 0;
  r.io.out.write(SJ("お手数ですが、作者に以下の点をご連絡ください\n"));
  r.io.out.write(SJ("・使用しているＣＤ\n"));
  r.io.out.write(SJ("・環境変数、オプション、引数\n"));
  r.io.out.printf(SJ("・本プログラムのバージョン：%s\n").c_str(), VERSION_TEXT);
  throw ReaderError{number};
}

void error_line(Reader& r, std::string_view sjis) {
  if constexpr (config::full) {
    r.io.out.write(sjis);
    r.io.out.put('\n');
  }
}

void error_text(Reader& r, std::string_view sjis) {
  if constexpr (config::full) r.io.out.write(sjis);
}

void error_system(Reader& r, const std::string& name, int errnum) {
  if constexpr (config::full) system_error_report(r.io, name, errnum);
}

}  // namespace yomido
