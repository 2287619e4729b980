// A replacement list from the fuzzer, for dmpmake: its lines read with
// read_line and parsed with parse_line (as Shift-JIS, and from UTF-8 and
// EUC-JP consoles), and the whole conversion from the list file to a .DMP
// table, in a Shift-JIS and a UTF-8 console, which the reader then loads
// and looks up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/console_code.h"
#include "reader/core/errors.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"
#include "tools/dmpmake/dmpmake.h"

namespace {

std::string list_path, table_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/yomido-fuzz-dmpmake-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  list_path = std::string(pattern) + "/list.txt";
  table_path = std::string(pattern) + "/list.DMP";
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace yomido;
  // The lines, from memory.
  static InConverter from_utf8("UTF-8"), from_euc(iconv_name("EUC-JP"));
  FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!in) return 0;
  std::string line;
  while (dmpmake::read_line(in, line)) {
    if (line.size() > dmpmake::LINE_PIECE || line.find('\n') != std::string::npos) std::abort();
    for (InConverter* converter : {static_cast<InConverter*>(nullptr), &from_utf8, &from_euc}) {
      std::optional<dmpmake::Record> record = dmpmake::parse_line(line, converter);
      if (record && (record->code == 0 || record->replacement.find('\0') != std::string::npos)) std::abort();
    }
  }
  std::fclose(in);

  // The whole program, from a file to a file (the derived name).
  std::ofstream(list_path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  for (const char* code : {"", "UTF-8"}) {
    set_console_code(code);
    const char* argv[] = {"dmpmake", list_path.c_str(), nullptr};
    Streams io;
    int status = dmpmake::run(2, argv, io);
    io.out.flush();
    if (status != dmpmake::EXIT_DONE) continue;

    // What it wrote ends with the end record, and the reader takes it.
    std::ifstream table_file(table_path, std::ios::binary);
    std::string table((std::istreambuf_iterator<char>(table_file)), std::istreambuf_iterator<char>());
    if (table.size() < 3 || table.compare(table.size() - 3, 3, std::string("\xFF\xFF\0", 3)) != 0) std::abort();
    ConsoleReader r;
    try {
      load_gaiji_table(r, table_path, r.gaiji.full_gaiji_table);
    } catch (const ReaderError&) {
      continue;  // larger than a table may be
    }
    for (uint16_t c : {0x0001, 0x2121, 0xA121, 0xA122, 0xB021, 0xFFFE, 0xFFFF}) gaiji_lookup(r, c);
  }
  return 0;
}
