/*
 * Sorts one command into an option (a leading - or /), a book position (a leading digit) or a
 * search, and runs it on the Reader. Most options only change r.settings or the flags, so what
 * they set holds for the commands after them and the order of commands matters. Failures leave by
 * two ways: a ReaderError thrown below and caught in do_command, or false handed up from
 * run_option for a failure that has no number.
 */
#include "reader/commands/do_command.h"

#include <cctype>
#include <cerrno>

#include "platform/codeconv.h"
#include "reader/book/catalog.h"
#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/book/index_directory.h"
#include "reader/commands/book_map.h"
#include "reader/core/errors.h"
#include "reader/commands/output_end.h"
#include "reader/commands/report.h"
#include "reader/diag/gaiji_dump.h"
#include "reader/diag/index_diagnostics.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/render/show_text.h"
#include "reader/search/search_word.h"
#include "reader/state.h"

namespace yomido {
namespace {

// The fallback stands in only for a missing argument: -L gives 20 lines, while -L0 gives 0.
int32_t number_or(const std::string& arg, int32_t fallback) {
  return arg.empty() ? fallback : parse_number(arg);
}

// Keeps the low 16 bits, so 65535 becomes -1, the index id that a bare -K sets.
int16_t low16(int32_t value) { return static_cast<int16_t>(value); }

// The three values change together, so that a compound number left by an earlier -X cannot outlive
// the choice of another mode. The thesaurus flag also makes run_command search for words that
// begin with a digit.
void set_search_mode(Reader& r, int16_t index_id, bool thesaurus) {
  r.settings.index_id = index_id;
  r.settings.compound_number = 0;
  set_flag(r, DF_THESAURUS, thesaurus);
}

void show_part(Reader& r, int16_t id) {
  seek_page(r, find_index(r, id));
  show_text(r, 0);
}

// False when output did not reach a file: the new one cannot be opened, or
// writing to the one it closes had failed.
bool set_output_file(Reader& r, const std::string& name) {
  // The old file is closed first and its result kept, so a failed write to it still fails this
  // command when the new file opens well. A bare -O stops here, with no file open.
  bool whole = close_output_file(r);
  if (name.empty()) return whole;
  r.io.set_file(open_append(name));
  if (!r.io.file) {
    error_system(r, name, errno);
    return false;
  }
  return whole;
}

void set_drive(Reader& r, const std::string& arg) {
  if (!arg.empty()) {
    r.settings.drive_path = cut_path_text(arg);
    // The flag is read as it stands now: a later -S does not normalise the stored path again.
    normalise_drive_path(r.settings.drive_path, has_flag(r, DF_NO_BACKSLASH));
  }
  // Also done for a bare -D, which keeps the path but closes the files.
  close_book_files(r);
}

// The options that yomido-lite accepts; every other word is error 26 there.
[[maybe_unused]] bool lite_accepts(char letter) {
  static const std::string accepted = "BCDEFGHIJKLMNOPRSUWXYZ";
  return letter != '\0' && accepted.find(letter) != std::string::npos;
}

[[maybe_unused]] void wrong_option(Reader& r, const std::string& word) {
  r.io.out.printf(SJ("%s:オプション指定が間違っています\n").c_str(), word.c_str());
}

// False when the option failed without an error number.
bool run_option(Reader& r, const std::string& word) {
  // Taken as unsigned because toupper is undefined for negative values. Bytes from 0x80 up, such
  // as the lead byte of a Shift-JIS character, and a lone "-" become letter 0, which no case
  // matches.
  unsigned char raw = word.size() > 1 ? static_cast<unsigned char>(word[1]) : 0;
  char letter = raw < 0x80 ? static_cast<char>(std::toupper(raw)) : 0;
  std::string arg = word.size() > 2 ? word.substr(2) : std::string();
  Settings& s = r.settings;
  if constexpr (config::lite) {
    if (!lite_accepts(letter)) report_error(r, ERR_LITE_OPTION);
  }
  switch (letter) {
    // The compact program refuses -#, -$, -A, -Q and -T above and has none
    // of their code.
    case '#':
      if constexpr (config::full) {
        int32_t page = find_index(r, low16(number_or(arg, 0xF1)));
        if (page != 0) {
          seek_page(r, page);
          dump_gaiji(r);
        }
      }
      break;
    case '$':
      if constexpr (config::full) {
        if (!arg.empty()) dump_gaiji_file(r, arg);
      }
      break;
    case 'A':
      if constexpr (config::full) settings_report(r);
      break;
    case 'B': s.book_number = low16(parse_number(arg)); close_book_files(r); break;
    case 'C': select_book(r, -1); break;
    case 'D': set_drive(r, arg); break;
    case 'E':
      // -E and -E1 turn English on; only an argument that reads as zero, as in -E0, turns it off.
      set_flag(r, DF_ENGLISH, true);
      if (!arg.empty() && parse_number(arg) == 0) set_flag(r, DF_ENGLISH, false);
      break;
    // A missing argument goes on as null, just as an unset CDFILES does at startup.
    case 'F': load_file_table(r, arg.empty() ? nullptr : arg.c_str()); break;
    case 'G': load_gaiji_table(r, arg, r.gaiji.full_gaiji_table); break;
    case 'H': load_gaiji_table(r, arg, r.gaiji.half_gaiji_table); break;
    case 'I': set_search_mode(r, 0xA0, true); break;
    case 'J': set_search_mode(r, 0x80, false); break;
    case 'K': set_search_mode(r, low16(number_or(arg, -1)), false); break;
    case 'L': s.lines_per_screen = low16(number_or(arg, 20)); break;
    case 'M': show_part(r, 1); break;
    case 'N': s.book_file = cut_path_text(arg); break;
    // A failure here comes back as false, not as an exception, and do_command makes COMMAND_FAILED
    // of it.
    case 'O': return set_output_file(r, arg);
    case 'P':
      find_index(r, -1);
      seek_page(r, parse_number(arg));
      show_text(r, 0);
      break;
    case 'Q':
      if constexpr (config::full) dump_index(r, number_or(arg, 0x91));
      break;
    case 'R': set_search_mode(r, -2, false); break;
    case 'S': set_debug_word(r, static_cast<uint32_t>(parse_number(arg))); break;
    case 'T':
      if constexpr (config::full) survey_text_codes(r, parse_number(arg));
      break;
    case 'U': show_part(r, 2); break;
    case 'V': list_indexes(r); break;
    case 'W': s.line_width = low16(parse_number(arg)); break;
    case 'X':
      // index_id stays as it was, so -K before -X keeps both values, while -K after -X sets the
      // compound number back to 0.
      s.compound_number = low16(parse_number(arg));
      set_flag(r, DF_THESAURUS, false);
      break;
    case 'Y': s.cut_length = parse_number(arg); break;
    case 'Z': s.max_search_length = low16(parse_number(arg)); break;
    default:
      if constexpr (config::full) wrong_option(r, word);
      return false;
  }
  return true;
}

// The map is brought up to date before the command runs, so a drive or book changed by this
// command reaches the map at the next update.
bool run_command(Reader& r, const std::string& text) {
  clear_shown_positions(r);
  if constexpr (config::full) {
    r.io.recycle_private_characters();
    update_book_map(r);
  }
  // "123" is a position to show, but after -I, which sets DF_THESAURUS, it is a word to search
  // for.
  char first = text.empty() ? '\0' : text[0];
  if (first == '-' || first == '/') {
    return run_option(r, text);
  } else if (first >= '0' && first <= '9' && !(all_flags(r) & DF_THESAURUS)) {
    find_index(r, -1);
    cdseek(r, parse_number(text), 0);
    show_text(r, 0);
  } else {
    search_word(r, text);
  }
  return true;
}

}  // namespace

// Error numbers start at 1, so they cannot be confused with 0 or COMMAND_FAILED. Only ReaderError
// is caught; other exceptions pass through to the caller.
int do_command(Reader& r, const std::string& text) {
  try {
    if (!run_command(r, text)) return COMMAND_FAILED;
  } catch (const ReaderError& e) {
    if constexpr (config::lite) r.io.out.printf("error %d\n", e.number);
    return e.number;
  }
  return 0;
}

}  // namespace yomido
