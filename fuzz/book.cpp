// A whole book from the fuzzer: catalog, directory, index pages, text and
// gaiji areas are all the input's bytes after the first. The first byte
// chooses one of the runs below: a layout (one file named by -N; the book
// spread over three files of a loaded file-definition table; the Heibonsha
// disc with its built-in table) and the flags of an error, stop and output
// mode. Each run is a fresh Reader under a fixed set of commands.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/codeconv.h"
#include "platform/console_code.h"
#include "reader/book/book_state.h"
#include "reader/book/file_table.h"
#include "reader/commands/do_command.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"

namespace {

using yomido::utf8_to_sjis;

std::string root;  // the temporary directory of the drives
std::string single_drive, table_drive, heibonsha_drive;

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void write_file(const std::string& path, const std::string& bytes) {
  write_file(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Bytes [from, to) of the input, as far as it reaches.
void write_piece(const std::string& path, const uint8_t* data, size_t size, size_t from, size_t to) {
  from = std::min(from, size);
  to = std::min(to, size);
  write_file(path, data + from, to - from);
}

enum class Layout { single, table, heibonsha };

// The commands after the book is set up: every kind of command, each
// search mode, and positions and pages that the book's parts point near.
const std::vector<std::string>& body() {
  static const std::vector<std::string> list = {
      // Parts, listings and positions.
      "-V", "-M", "-U", "0x800", "2050", "-P2", "-P3", "-A",
      // Prefix searches with the automatic index: kana, kanji, Latin.
      "-L3", utf8_to_sjis("かな"), utf8_to_sjis("漢字"), "ab", utf8_to_sjis("ア[2422]"),
      // Suffix, conditional, thesaurus, compound searches.
      "-R", utf8_to_sjis("かな"), "-J", utf8_to_sjis("漢字"), "-I", "1", utf8_to_sjis("か"),
      "-X1", utf8_to_sjis("かな"), "-X2", "abc", "-X0",
      // Explicit indexes.
      "-K0x91", utf8_to_sjis("か"), "-K0x90", utf8_to_sjis("ア[2422]"), "-K0x71", utf8_to_sjis("ん"),
      "-K0x80", utf8_to_sjis("あ"), "-K0xA1", "z",
      // English mode: prefix, suffix, explicit.
      "-E", "-K", "abc", "-R", "abc", "-K0x92", "A", "-E0", "-K", "-A",
      // Diagnostics and the gaiji bitmap dumps.
      "-T", "-T0x91", "-T1", "-Q", "-Q0x80", "-Q0x90", "-Q0xA0", "-#", "-#0xF2", "-#0xF3",
      "-$" + single_drive + "book",
      // The raw copy, the line width, the key length, the lines.
      "-Y100", "0x800", "-Y0", "-W20", "0x800", "-Z1", utf8_to_sjis("かな"), "-Z0", "-L1", "-W0",
  };
  return list;
}

std::vector<std::string> commands(Layout layout) {
  std::vector<std::string> list;
  switch (layout) {
    case Layout::single:
      // The catalog (the input's bytes again) is listed and chosen from,
      // then the book file is named.
      list = {"-D" + single_drive, "-C", "-B1", "-C", "-B0", "-N" + single_drive + "book"};
      break;
    case Layout::table:
      list = {"-D" + table_drive, "-F" + table_drive + "table", "-C"};
      break;
    case Layout::heibonsha:
      list = {"-D" + heibonsha_drive, "-C", "-B0"};
      break;
  }
  list.push_back("-G" + root + "full.dmp");
  list.push_back("-H" + root + "half.dmp");
  const std::vector<std::string>& rest = body();
  list.insert(list.end(), rest.begin(), rest.end());
  return list;
}

struct Run {
  Layout layout;
  uint32_t flags;
  const char* code = "";  // the console's code: "" is Shift-JIS, written as it is
};

using namespace yomido;

// Sixteen runs, so that every value of the first byte is as likely. Some
// write in the console codes that the output is converted to.
const Run runs[] = {
    {Layout::single, 0},
    {Layout::single, DF_IGNORE_ERRORS},
    {Layout::single, DF_NO_STOP, "UTF-8"},
    {Layout::single, DF_IGNORE_ERRORS | DF_NO_STOP},
    {Layout::single, DF_MARKUP | DF_IGNORE_ERRORS | DF_NO_STOP | DF_NO_LINK_INFO, "UTF-8"},
    {Layout::single, DF_MARKUP | DF_NO_ITEM_BREAK},
    {Layout::single, DF_COLOR | DF_NO_ITEM_BREAK | DF_MARGIN_BREAK | DF_KATA_TO_HIRA | DF_1F41_BREAK},
    {Layout::single, DF_COLOR | DF_IGNORE_ERRORS | DF_NO_STOP | DF_MARGIN_BREAK, "EUC-JP-MS"},
    {Layout::single, DF_DUMP},
    {Layout::single, DF_DUMP | DF_DEBUG | DF_IGNORE_ERRORS, "UTF-8"},
    {Layout::single, DF_NO_SYMBOLS | DF_NO_HALFWIDTH_KANA | DF_ADD_DOT | DF_T_NO_DEFAULTS | DF_NO_BACKSLASH},
    {Layout::table, 0},
    {Layout::table, DF_IGNORE_ERRORS | DF_NO_STOP | DF_DEBUG, "UTF-8"},
    {Layout::table, DF_MARKUP | DF_COLOR | DF_IGNORE_ERRORS},
    {Layout::heibonsha, DF_IGNORE_ERRORS | DF_NO_STOP, "EUC-JP-MS"},
    {Layout::heibonsha, DF_COLOR | DF_MARKUP | DF_DEBUG},
};
static_assert(sizeof runs / sizeof runs[0] == 16);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/yomido-fuzz-book-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  root = std::string(pattern) + "/";
  single_drive = root + "single/";
  table_drive = root + "table/";
  heibonsha_drive = root + "heibonsha/";
  for (const std::string& dir : {single_drive, table_drive, heibonsha_drive, heibonsha_drive + "catalog/"})
    mkdir(dir.c_str(), 0700);
  for (const FileEntry& entry : BookState().builtin_table) {
    size_t slash = entry.name.find('/');
    if (slash != std::string::npos) mkdir((heibonsha_drive + entry.name.substr(0, slash)).c_str(), 0700);
  }
  // The book spread over three files: block 0, blocks 1 and 2, the rest.
  write_file(table_drive + "table", "# the book in three pieces\n0,\tt0\n1 t1\n3,t2\n");
  // Replacement tables for a few gaiji codes, full- and half-width.
  static const char full[] = "\x21\xA1[a]\0\x22\xA1\0\x21\xB0\x81\x40\0\xFF\xFF";
  static const char half[] = "\x21\xA1h\0\xFF\xFF";
  write_file(root + "full.dmp", std::string(full, sizeof full));
  write_file(root + "half.dmp", std::string(half, sizeof half));
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Run& run = runs[data[0] % (sizeof runs / sizeof runs[0])];
  ++data;
  --size;
  write_file(single_drive + "book", data, size);
  write_file(single_drive + "catalogs", data, size);
  write_piece(table_drive + "t0", data, size, 0, 2048);
  write_piece(table_drive + "t1", data, size, 2048, 3 * 2048);
  write_piece(table_drive + "t2", data, size, 3 * 2048, size);
  write_file(heibonsha_drive + "catalog/catalog1", data, size);
  // Every file of the Heibonsha disc is there, with the blocks of the input
  // that its entry covers (most are empty), as the disc's files are: a file
  // that cannot be opened costs a directory search at every read, which
  // the file-table target tries enough.
  static const std::vector<FileEntry> heibonsha_files = BookState().builtin_table;
  for (size_t i = 0; i < heibonsha_files.size(); ++i) {
    size_t from = static_cast<size_t>(heibonsha_files[i].start) * 2048;
    size_t to = i + 1 < heibonsha_files.size() ? static_cast<size_t>(heibonsha_files[i + 1].start) * 2048 : size;
    write_piece(heibonsha_drive + heibonsha_files[i].name, data, size, from, std::max(from, to));
  }
  set_console_code(run.code);
  ConsoleReader r;
  r.settings.debug_flags = run.flags;
  for (const std::string& command : commands(run.layout)) {
    do_command(r, command);
    std::clearerr(stdin);
  }
  return 0;
}
