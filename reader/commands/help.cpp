// --help and --version, in both builds: the compact program has no usage
// text, and writes a short help of its own.
#include "platform/output.h"
#include "reader/commands/usage.h"
#include "reader/state.h"

namespace yomido {

void help(Reader& r, const std::string& program_path) {
  if constexpr (config::full) {
    usage(r, program_path);
  } else {
    // Without the full program's usage line, which it leaves out.
    (void)program_path;
    r.io.out.write("yomido-lite: the compact YOMIDO reader. It takes the commands of yomido\n"
                   "except -A, -Q, -T, -V, -# and -$; a failed command writes \"error n\".\n"
                   "See yomido-lite(1).\n");
  }
}

void version(Reader& r) {
  if constexpr (config::lite) r.io.out.printf("yomido-lite, the compact build of YOMIDO %s\n", VERSION_TEXT);
  else banner(r.io.out);
}

}  // namespace yomido
