#include "reader/commands/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reader/book/file_table.h"
#include "reader/commands/do_command.h"
#include "reader/commands/errors.h"
#include "reader/commands/usage.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/state.h"

namespace yomido {
namespace {

// A 16-bit setting from the environment keeps the low 16 bits.
void read_short(const char* variable, int16_t& setting) {
  if (const char* value = std::getenv(variable)) setting = static_cast<int16_t>(parse_number(value));
}

// A table named by CDGAIJI or CDHANKAKU is loaded before there is a command
// to end: a failed load has written its report and the run goes on with the
// empty gaiji table that the loader left in the setting.
void load_startup_gaiji(Reader& r, const char* variable, std::unique_ptr<GaijiTable>& slot) {
  const char* name = std::getenv(variable);
  if (!name) return;
  try {
    load_gaiji_table(r, name, slot);
  } catch (const ReaderError&) {
  }
}

void install_file_table(Reader& r) {
  try {
    load_file_table(r, std::getenv("CDFILES"));
  } catch (const ReaderError&) {
    // Only error 10 comes back here: the table file cannot be opened.
    load_file_table(r, nullptr);
  }
}

void end_of_run(Reader& r) {
  close_book_files(r);
  r.io.file.reset();
  r.io.out.flush();
}

}  // namespace

void read_environment(Reader& r) {
  Settings& s = r.settings;
  if (const char* drive = std::getenv("CDDRIVE")) {
    s.drive_path = cut_path_text(drive);
    normalise_drive_path(s.drive_path, has_flag(r, DF_NO_BACKSLASH));
  }
  if (const char* file = std::getenv("CDFILE")) s.book_file = cut_path_text(file);
  if (const char* debug = std::getenv("CDDEBUG")) s.debug_flags = static_cast<uint32_t>(parse_number(debug));
  read_short("CDBOOK", s.book_number);
  read_short("CDKEY", s.index_id);
  read_short("CDLINES", s.lines_per_screen);
  read_short("CDWIDTH", s.line_width);
  read_short("CDLENGTH", s.max_search_length);
  load_startup_gaiji(r, "CDGAIJI", r.gaiji.full_gaiji_table);
  load_startup_gaiji(r, "CDHANKAKU", r.gaiji.half_gaiji_table);
  s.cut_length = 0;
  s.compound_number = 0;
  install_file_table(r);
}

void command_mode(Reader& r) {
  char line[512];
  for (;;) {
    r.io.out.write("\nYOMIDO> ");
    r.io.out.flush();
    if (!std::fgets(line, sizeof line, stdin)) return;
    line[std::strcspn(line, "\n")] = '\0';
    if (line[0] == '\0') continue;
    do_command(r, line);
  }
}

int run_reader(int argc, char** argv) {
  Reader r;
  read_environment(r);
  if (argc < 2) {
    usage(r, argv[0] ? argv[0] : "");
    r.io.out.flush();
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) command_mode(r);
    else do_command(r, argv[i]);
  }
  end_of_run(r);
  return 0;
}

}  // namespace yomido
