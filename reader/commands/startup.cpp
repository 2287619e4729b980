#include "reader/commands/startup.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_code.h"
#include "platform/line_editor.h"
#include "reader/book/file_table.h"
#include "reader/commands/book_map.h"
#include "reader/commands/do_command.h"
#include "reader/core/errors.h"
#include "reader/commands/output_end.h"
#include "reader/commands/usage.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"

namespace yomido {
namespace {

// A 16-bit setting from the environment keeps the low 16 bits.
void read_short(const char* variable, int16_t& setting) {
  if (const char* value = std::getenv(variable)) setting = static_cast<int16_t>(parse_number(value));
}

// A table named by CDGAIJI or CDHANKAKU is loaded before there is a command
// to end: a failed load has written its report and the run goes on with the
// empty gaiji table that the loader left in the setting. False then.
bool load_startup_gaiji(Reader& r, const char* variable, std::unique_ptr<GaijiTable>& slot) {
  const char* name = std::getenv(variable);
  if (!name) return true;
  try {
    load_gaiji_table(r, name, slot);
  } catch (const ReaderError&) {
    return false;
  }
  return true;
}

bool install_file_table(Reader& r) {
  try {
    load_file_table(r, std::getenv("CDFILES"));
  } catch (const ReaderError&) {
    // Only error 10 comes back here: the table file cannot be opened.
    load_file_table(r, nullptr);
    return false;
  }
  return true;
}

// The options whose argument names a file or a path: their words stay as
// typed, so that file names in any code are found.
bool names_a_file(std::string_view word) {
  if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) return false;
  switch (word[1]) {
    case 'D': case 'd': case 'N': case 'n': case 'O': case 'o':
    case 'F': case 'f': case 'G': case 'g': case 'H': case 'h': case '$':
      return true;
    default:
      return false;
  }
}

// A command as typed, in the user's code, as the Shift-JIS text that
// do_command works with. A keyword (a whole one, not a piece of a long
// line) finds the characters of the book's gaiji map as their codes.
std::string inside_command(Reader& r, InConverter& in, std::string_view typed, std::string* tail = nullptr) {
  if (tail) tail->clear();
  if (names_a_file(typed)) return std::string(typed);
  if constexpr (config::full) {
    if (!tail && !typed.empty() && typed[0] != '-' && typed[0] != '/') {
      update_book_map(r);
      if (std::optional<std::string> coded = keyword_with_gaiji_codes(r, typed)) return in.convert(*coded);
    }
  }
  return in.convert(typed, tail);
}

// Reads one piece of a line, as fgets does: up to the line feed (kept) or
// up to max bytes. False at the end of input with nothing read. (Standard
// input is read by this thread alone: no lock per byte.)
bool read_piece(std::string& piece, size_t max) {
  piece.clear();
  while (piece.size() < max) {
    int c = getc_unlocked(stdin);
    if (c == EOF) break;
    piece += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !piece.empty();
}

// False when output was lost.
bool end_of_run(Reader& r) {
  close_book_files(r);
  bool file_whole = close_output_file(r);
  return finish_standard_output(r) && file_whole;
}

}  // namespace

bool read_environment(Reader& r) {
  Settings& s = r.settings;
  if (const char* drive = std::getenv("CDDRIVE")) {
    s.drive_path = cut_path_text(drive);
    normalise_drive_path(s.drive_path, has_flag(r, DF_NO_BACKSLASH));
  }
  if (const char* file = std::getenv("CDFILE")) s.book_file = cut_path_text(file);
  if (const char* debug = std::getenv("CDDEBUG")) set_debug_word(r, static_cast<uint32_t>(parse_number(debug)));
  read_short("CDBOOK", s.book_number);
  read_short("CDKEY", s.index_id);
  read_short("CDLINES", s.lines_per_screen);
  read_short("CDWIDTH", s.line_width);
  read_short("CDLENGTH", s.max_search_length);
  bool loaded = load_startup_gaiji(r, "CDGAIJI", r.gaiji.full_gaiji_table);
  loaded = load_startup_gaiji(r, "CDHANKAKU", r.gaiji.half_gaiji_table) && loaded;
  s.cut_length = 0;
  s.compound_number = 0;
  bool table = install_file_table(r);
  if constexpr (config::full) r.gaiji.map_places = map_places_from_environment();
  return table && loaded;
}

namespace {

constexpr size_t LINE_BYTES = 511;  // a 512-byte buffer with its terminator

// The command loop of "--" over a source of pieces: next_piece(piece, max)
// writes the prompt and reads at most max bytes; false at the end of input.
// False when a command failed.
template <typename NextPiece>
bool run_lines(Reader& r, NextPiece next_piece) {
  InConverter in(console_code());
  // The bytes of a character that the last piece cut: they begin this one.
  std::string carried;
  std::string piece;
  bool all_ran = true;
  for (;;) {
    bool got = next_piece(piece, LINE_BYTES - carried.size());
    if (!got && carried.empty()) return all_ran;
    piece.insert(0, carried);
    carried.clear();
    // The line ends at its first line feed; like a C string, also at a NUL.
    std::string line = piece.substr(0, std::min(piece.find('\n'), piece.find('\0')));
    if (line.empty()) continue;
    bool cut_short = line.size() == LINE_BYTES;
    std::string tail;
    std::string command = inside_command(r, in, line, cut_short ? &tail : nullptr);
    carried = tail;
    if (command.empty()) continue;
    if (do_command(r, command) != 0) all_ran = false;
  }
}

// Whether the next read of standard input is served by what stdio holds
// already, without waiting.
bool input_waiting() {
#if defined(__GLIBC__)
  return stdin->_IO_read_ptr < stdin->_IO_read_end;
#else
  return false;
#endif
}

// The prompt and all before it are written out before the program waits
// for a command. When the next command has come already (several sent at
// once through a file or a pipe), they wait for a later write instead,
// which saves a system call per command; standard error still comes after
// them.
void write_prompt(Reader& r, const char* text) {
  r.io.out.write(text);
  if (input_waiting()) r.io.out.flush_later();
  else r.io.out.flush();
}

// On a terminal: each line is typed through the line editor behind the
// prompt's line feed and "YOMIDO> ", then taken in the same pieces.
// (The compact program never calls it.)
[[maybe_unused]] bool edited_lines(Reader& r, LineEditor& editor) {
  std::string rest;  // what is left of the edited line
  return run_lines(r, [&](std::string& piece, size_t max) {
    if (rest.empty()) {
      write_prompt(r, "\n");
      std::optional<std::string> line = editor.read_line("YOMIDO> ");
      if (!line) return false;
      rest = std::move(*line);
    } else {
      write_prompt(r, "\nYOMIDO> ");
    }
    size_t feed = rest.find('\n');
    size_t end = std::min(max, feed == std::string::npos ? rest.size() : feed + 1);
    piece = rest.substr(0, end);
    rest.erase(0, end);
    return true;
  });
}

}  // namespace

bool command_mode(Reader& r) {
  if constexpr (config::full) {
    if (line_editing_wanted()) {
      if (auto editor = LineEditor::open(PROGRAM_NAME, console_code(), history_file_path()))
        return edited_lines(r, *editor);
    }
  }
  return run_lines(r, [&](std::string& piece, size_t max) {
    write_prompt(r, "\nYOMIDO> ");
    return read_piece(piece, max);
  });
}

int run_reader(int argc, char** argv) {
  setup_console_code(PROGRAM_NAME);
  ConsoleReader r;
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    if (argv[1][2] == 'h') help(r, argv[0] ? argv[0] : "");
    else version(r);
    return finish_standard_output(r) ? EXIT_SUCCESS : EXIT_FAILURE;
  }
  bool all_ran = read_environment(r);
  if (argc < 2) {
    if constexpr (config::full) usage(r, argv[0] ? argv[0] : "");
    return finish_standard_output(r) ? EXIT_SUCCESS : EXIT_FAILURE;
  }
  InConverter in(console_code());
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      if (!command_mode(r)) all_ran = false;
    } else if (do_command(r, inside_command(r, in, argv[i])) != 0) {
      all_ran = false;
    }
  }
  bool output_whole = end_of_run(r);
  return all_ran && output_whole ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace yomido
