/*
 * Picks the map file of a book by trying the possible places in a fixed order and stopping at the
 * first that yields one. map_places turns the environment's values into MapPlaces, with empty
 * strings for what is unset, and choose_gaiji_map walks through them. Places outside the disc are
 * tested with stat, the one beside the book through the DOS-style lookup, and on_disc records
 * which of the two ways applies.
 */
#include "reader/gaiji/gaiji_map_location.h"

#include <cstdlib>
#include <sys/stat.h>

#include "platform/files.h"

namespace yomido {
namespace {

bool set(const char* value) { return value && *value; }

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
std::string in_case(std::string name, bool upper) {
  for (char& c : name) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything that exists and is not a folder counts; stat follows links, so a dangling one does not.
bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The map named after the directory in a folder: as the catalog writes the
// name, then in lower and in upper case.
std::optional<std::string> named_map(const std::string& folder, const std::string& directory) {
  // The test for an empty folder must precede folder.back(), which is undefined on an empty
  // string.
  if (directory.empty() || folder.empty()) return std::nullopt;
  std::string base = folder.back() == '/' ? folder : folder + "/";
  // For Kojien this tries Kojien.map, kojien.map, KOJIEN.map and KOJIEN.MAP; other mixtures of
  // case are not found.
  for (const std::string& name : {directory + ".map", in_case(directory, false) + ".map",
                                  in_case(directory, true) + ".map", in_case(directory, true) + ".MAP"}) {
    if (is_file(base + name)) return base + name;
  }
  return std::nullopt;
}

}  // namespace

MapPlaces map_places(const char* cdgaijimap, const char* xdg_data_home, const char* home) {
  MapPlaces places;
  if (set(cdgaijimap)) places.cdgaijimap = cdgaijimap;
  // HOME counts only when XDG_DATA_HOME is unset or empty. Whether the folder exists is not
  // checked here.
  if (set(xdg_data_home)) places.user_maps = std::string(xdg_data_home) + "/yomido/maps";
  else if (set(home)) places.user_maps = std::string(home) + "/.local/share/yomido/maps";
  return places;
}

MapPlaces map_places_from_environment() {
  return map_places(std::getenv("CDGAIJIMAP"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

MapChoice choose_gaiji_map(const MapPlaces& places, const std::string& drive_path, const std::string& directory) {
  MapChoice choice;
  // Taken without a look at the disk: a wrong path does not fall back to the other places, but
  // shows when the file is opened.
  if (!places.explicit_path.empty()) {
    choice.file = MapFile{places.explicit_path, false};
    return choice;
  }
  if (!places.cdgaijimap.empty()) {
    if (is_folder(places.cdgaijimap)) {
      // A folder that lacks this book's map is no problem to report; the search just goes on.
      if (std::optional<std::string> path = named_map(places.cdgaijimap, directory)) {
        choice.file = MapFile{*path, false};
        return choice;
      }
    } else if (is_file(places.cdgaijimap)) {
      choice.file = MapFile{places.cdgaijimap, false};
      return choice;
    } else {
      // The search continues after this, so a choice can carry both a problem and a file from a
      // later place.
      choice.problem = "CDGAIJIMAP=" + places.cdgaijimap + ": no such file or folder";
    }
  }
  if (!directory.empty() && !drive_path.empty()) {
    // Found in any case, as the book's own files are, under the name it
    // has on the disc (inside a disc image, under the name as built).
    std::string path = drive_path + directory + ".map";
    if (std::optional<std::string> found = resolve_dos_path(path)) {
      choice.file = MapFile{*found, true};
      return choice;
    }
    // Opened only to see whether it can be; the result is dropped at once and the path is kept as
    // built.
    if (open_dos_file(path)) {
      choice.file = MapFile{path, true};
      return choice;
    }
  }
  // The last place: if it has no map either, file stays empty, and an earlier problem is still
  // returned.
  if (std::optional<std::string> path = named_map(places.user_maps, directory)) choice.file = MapFile{*path, false};
  return choice;
}

}  // namespace yomido
