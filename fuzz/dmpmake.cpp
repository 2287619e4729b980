// A replacement list from the fuzzer, for dmpmake: its lines read with
// read_line and parsed with parse_line, and the whole conversion from the
// list file to a .DMP table, which the reader then loads and looks up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "reader/commands/errors.h"
#include "reader/gaiji/gaiji_table.h"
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
  FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!in) return 0;
  std::string line;
  while (dmpmake::read_line(in, line)) {
    if (line.size() > dmpmake::LINE_PIECE || line.find('\n') != std::string::npos) std::abort();
    if (std::optional<dmpmake::Record> record = dmpmake::parse_line(line)) {
      if (record->code == 0 || record->replacement.find('\0') != std::string::npos) std::abort();
    }
  }
  std::fclose(in);

  // The whole program, from a file to a file (the derived name).
  std::ofstream(list_path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const char* argv[] = {"dmpmake", list_path.c_str(), nullptr};
  Streams io;
  int status = dmpmake::run(2, argv, io);
  io.out.flush();
  if (status != dmpmake::EXIT_DONE) return 0;

  // What it wrote ends with the end record, and the reader takes it.
  std::ifstream table_file(table_path, std::ios::binary);
  std::string table((std::istreambuf_iterator<char>(table_file)), std::istreambuf_iterator<char>());
  if (table.size() < 3 || table.compare(table.size() - 3, 3, std::string("\xFF\xFF\0", 3)) != 0) std::abort();
  Reader r;
  try {
    load_gaiji_table(r, table_path, r.gaiji.full_gaiji_table);
  } catch (const ReaderError&) {
    return 0;  // larger than a table may be
  }
  for (uint16_t code : {0x0001, 0x2121, 0xA121, 0xA122, 0xB021, 0xFFFE, 0xFFFF}) gaiji_lookup(r, code);
  return 0;
}
