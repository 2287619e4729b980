// A file-definition table from the fuzzer, loaded with -F over a drive that
// holds a small book in pieces, then read through: the directory, the
// parts, positions on both sides of every file boundary, and word reads
// that straddle them, with errors reported and ignored.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/commands/do_command.h"
#include "reader/core/errors.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"

namespace {

std::string drive, table_path;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

std::string page(std::string bytes) {
  bytes.resize(2048, '\0');
  return bytes;
}

// Page 1: the directory (text at page 2, menu at page 3); page 2: the text;
// page 3: the menu. Each page is a file of its own, under the names the
// seeds use, and the first two also as one file.
void write_book() {
  std::string directory = be16(2) + std::string(14, '\0');
  directory += std::string("\x00\x00", 2) + be32(2) + be32(1) + std::string(6, '\0');
  directory += std::string("\x01\x00", 2) + be32(3) + be32(1) + std::string(6, '\0');
  // Text: a JIS word, a line end, the end of the item.
  std::string text = std::string("\x1F\x02\x24\x22\x1F\x0A\x1F\x03", 8);
  // The menu ends with a word that straddles the end of its file.
  std::string menu = page(std::string("\x24\x24\x1F\x0A", 4));
  menu.back() = '\x24';
  const std::string pages[] = {page(directory), page(text), menu};
  mkdir((drive + "dir").c_str(), 0700);
  mkdir((drive + "index").c_str(), 0700);
  for (const auto& [name, k] : std::vector<std::pair<std::string, int>>{
           {"t0", 0}, {"t1", 1}, {"t2", 2}, {"start", 0}, {"index/kana.idx", 1}, {"dir/t2", 2}})
    write_file(drive + name, pages[k]);
  write_file(drive + "t01", pages[0] + pages[1]);
}

const char* const commands[] = {"-V", "-M", "-U", "0", "2047", "2048", "4095", "4096", "6143", "-P1", "-P4", "-A",
                                "\x82\xA9", "-C"};

// Reads a few units on both sides of every 2048-byte boundary up to 8192,
// and one far position.
void read_around(yomido::Reader& r) {
  using namespace yomido;
  for (int32_t at : {0, 2046, 2047, 4095, 6143, 8191, 0x7FFFF000}) {
    try {
      cdseek(r, at, 0);
      cdword(r);
      cdbyte(r);
      cddword(r);
      cdtell(r);
      cdseek(r, -2, 1);
      cdseek(r, 0, 2);
      cdword(r);
    } catch (const ReaderError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/yomido-fuzz-table-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  drive = std::string(pattern) + "/drive/";
  table_path = std::string(pattern) + "/table";
  mkdir(drive.c_str(), 0700);
  write_book();
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(table_path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  using namespace yomido;
  const uint32_t modes[] = {0, DF_IGNORE_ERRORS, DF_IGNORE_ERRORS | DF_NO_STOP | DF_DEBUG, DF_HEIBONSHA};
  for (uint32_t mode : modes) {
    ConsoleReader r;
    r.settings.drive_path = drive;
    set_debug_word(r, mode);
    do_command(r, "-F" + table_path);
    for (const char* command : commands) do_command(r, command);
    do_command(r, "-F" + table_path);
    read_around(r);
    // The table given up for the built-in one, and loaded again.
    do_command(r, "-F");
    do_command(r, "-F" + table_path);
    do_command(r, "-V");
    close_book_files(r);
  }
  return 0;
}
