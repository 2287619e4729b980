#include "reader/commands/book_map.h"

#include "platform/codeconv.h"
#include "platform/console_code.h"
#include "platform/files.h"
#include "reader/book/catalog.h"
#include "reader/gaiji/gaiji_map_text.h"
#include "reader/state.h"

namespace yomido {
namespace {

// Whether the settings that the choice of a map depends on are those it was
// made for; they are taken as made for now when not. Compared in place:
// this runs before every command.
bool map_chosen_for_settings(Reader& r) {
  const Settings& s = r.settings;
  GaijiState::MapFor& f = r.gaiji.map_for;
  bool table = has_flag(r, DF_TABLE);
  if (f.chosen && f.book_number == s.book_number && f.table == table && f.drive_path == s.drive_path &&
      f.book_file == s.book_file) {
    return true;
  }
  f = {s.drive_path, s.book_number, s.book_file, table, true};
  return false;
}

void report(Reader& r, const std::string& path, const std::string& message) {
  r.io.out.flush();
  r.io.err.write("yomido: ");
  r.io.err.write_unconverted(path);
  r.io.err.write(": " + message + "\n");
}

// The console's code as iconv names it.
std::string user_code() { return console_code().empty() ? std::string(INSIDE_CODE) : console_code(); }

}  // namespace

void update_book_map(Reader& r) {
  GaijiState& g = r.gaiji;
  if (map_chosen_for_settings(r)) return;
  MapChoice choice = choose_gaiji_map(g.map_places, r.settings.drive_path, book_directory(r).value_or(""));
  if (!choice.problem.empty()) {
    r.io.out.flush();
    r.io.err.write("yomido: ");
    r.io.err.write_unconverted(choice.problem);
    r.io.err.write("\n");
  }
  std::string path;
  if (choice.file) path = choice.file->on_disc ? resolve_dos_path(choice.file->path).value_or(choice.file->path)
                                              : choice.file->path;
  if (path == g.map_path) return;
  g.map.reset();
  g.map_text.reset();
  g.map_path.clear();
  if (!choice.file) return;
  MapLoad load = load_gaiji_map(choice.file->path, choice.file->on_disc);
  if (!load.map) {
    report(r, path, "cannot read the gaiji map: " + load.error);
    return;
  }
  for (const MapDiagnostic& d : load.diagnostics) report(r, path + ":" + std::to_string(d.line), d.message);
  g.map = std::make_unique<GaijiMap>(std::move(*load.map));
  g.map_text = std::make_unique<GaijiMapText>(*g.map, console_code());
  g.map_path = path;
}

std::optional<std::string> keyword_with_gaiji_codes(Reader& r, std::string_view typed) {
  if (!r.gaiji.map) return std::nullopt;
  const std::string code = user_code();
  ExactConverter to_utf8("UTF-8", code);
  std::optional<std::string> utf8 = to_utf8.convert(typed);
  if (!utf8) return std::nullopt;
  std::optional<std::string> coded = with_gaiji_codes(*r.gaiji.map, *utf8);
  if (!coded) return std::nullopt;
  // Back in the user's code, as the rest of the command is read; what that
  // code cannot hold stays as typed for the conversion to refuse.
  ExactConverter back(code, "UTF-8");
  return back.convert(*coded);
}

}  // namespace yomido
