// yomido-export: a whole book out of the disc, as JSON Lines, a Yomitan
// dictionary archive or plain text.
#include <cstdio>
#include <string>
#include <vector>

#include "export/export_book.h"
#include "export/options.h"
#include "yomido/yomido.h"

int main(int argc, char** argv) {
  using namespace yomido::exporter;
  std::vector<std::string> words(argv + 1, argv + argc);
  Options options;
  try {
    options = parse_options(words);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "yomido-export: %s\nTry 'yomido-export --help' for more information.\n", e.what());
    return 1;
  }
  if (options.help) {
    std::fputs(usage_text().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.version) {
    std::printf("yomido-export %s\n", yomido::version());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return export_book(options, stdout, stderr);
}
