// Where the gaiji map of a book comes from: the places searched, in order.
#pragma once

#include <optional>
#include <string>

namespace yomido {

// The places that the user names, read once at start.
struct MapPlaces {
  std::string explicit_path;  // the --gaiji-map of the new programs; "": none
  std::string cdgaijimap;     // CDGAIJIMAP: a map file, or a folder of maps; "": unset
  std::string user_maps;      // $XDG_DATA_HOME/yomido/maps; "": neither it nor HOME known
};

// XDG_DATA_HOME defaults to $HOME/.local/share; empty values count as unset.
MapPlaces map_places(const char* cdgaijimap, const char* xdg_data_home, const char* home);
MapPlaces map_places_from_environment();

struct MapFile {
  std::string path;
  bool on_disc = false;  // a book's file: opened through the DOS-style lookup
};

struct MapChoice {
  std::optional<MapFile> file;  // none: the book has no map
  std::string problem;          // a place named by the user that is not there
};

// The map of the book in `directory` (as the catalog names it; "" when the
// book has none) on the disc at `drive_path`, the first of: the explicit
// path; CDGAIJIMAP when it is a file, or the map named after the directory
// in it when it is a folder ("KOJIEN.map" or "kojien.map" for KOJIEN); the
// "<directory>.map" beside the book's directory at the disc's top, in any
// case, also inside a disc image; the map named after the directory in
// the user's maps folder.
MapChoice choose_gaiji_map(const MapPlaces& places, const std::string& drive_path, const std::string& directory);

}  // namespace yomido
