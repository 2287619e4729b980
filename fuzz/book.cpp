// A whole book from the fuzzer: the input is written as the book's file and
// as the catalog of a drive, then a fixed set of commands runs over it in
// every error and stop mode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/codeconv.h"
#include "reader/book/file_table.h"
#include "reader/commands/do_command.h"
#include "reader/state.h"

namespace {

std::string drive;

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
}

const std::vector<std::string>& commands() {
  using yomido::utf8_to_sjis;
  static const std::vector<std::string> list = {
      "-C", "-B1", "-C", "-B0", "-N" + drive + "book", "-V", "-M", "-U", "0x800", "-P2", "-L3",
      utf8_to_sjis("かな"), "-R", utf8_to_sjis("かな"), "-J", utf8_to_sjis("漢字"), "-I", "1",
      "-X1", utf8_to_sjis("かな"), "-X2", "abc", "-K0x91", utf8_to_sjis("か"), "-K0x90",
      utf8_to_sjis("ア[2422]"), "-E", "-K", "abc", "-R", "abc", "-E0", "-K", "-T", "-T0x91", "-Q",
      "-Q0x80", "-Q0xA0", "-#", "-#0xF2", "-Y100", "0x800", "-Y0", "-W20", "0x800",
  };
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/yomido-fuzz-XXXXXX";
  drive = std::string(mkdtemp(pattern)) + "/";
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_file(drive + "book", data, size);
  write_file(drive + "catalogs", data, size);
  const uint32_t modes[] = {0, yomido::DF_IGNORE_ERRORS, yomido::DF_NO_STOP,
                            yomido::DF_IGNORE_ERRORS | yomido::DF_NO_STOP,
                            yomido::DF_MARKUP | yomido::DF_IGNORE_ERRORS,
                            yomido::DF_COLOR | yomido::DF_NO_ITEM_BREAK | yomido::DF_MARGIN_BREAK,
                            yomido::DF_DUMP | yomido::DF_DEBUG};
  for (uint32_t mode : modes) {
    yomido::Reader r;
    r.settings.drive_path = drive;
    yomido::load_file_table(r, nullptr);
    r.settings.debug_flags = mode;
    for (const std::string& command : commands()) {
      yomido::do_command(r, command);
      std::clearerr(stdin);
    }
    yomido::close_book_files(r);
  }
  return 0;
}
