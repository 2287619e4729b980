// State of the gaiji subsystem: the two replacement tables and the map of
// the current book.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reader/gaiji/gaiji_map.h"
#include "reader/gaiji/gaiji_map_location.h"
#include "reader/gaiji/gaiji_map_text.h"

namespace yomido {

// A loaded .DMP table: its bytes as read.
struct GaijiTable {
  std::vector<uint8_t> bytes;
};

struct GaijiState {
  // Null is the empty gaiji table (the end record alone).
  std::unique_ptr<GaijiTable> full_gaiji_table;
  std::unique_ptr<GaijiTable> half_gaiji_table;

  // The gaiji map of the book that the settings name (never in the compact
  // program): the map, its text for the console, and where it came from.
  std::unique_ptr<GaijiMap> map;
  std::unique_ptr<GaijiMapText> map_text;
  std::string map_path;
  MapPlaces map_places;  // read at start
  // The settings that the map was chosen for.
  struct MapFor {
    std::string drive_path;
    int16_t book_number = 0;
    std::string book_file;
    bool table = false;
    bool chosen = false;  // false until the first choice
  } map_for;
};

}  // namespace yomido
