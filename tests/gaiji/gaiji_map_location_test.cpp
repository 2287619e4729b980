// Where a book's gaiji map is found: each place in its order, the names
// looked for in each, and the places that the environment gives.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "reader/gaiji/gaiji_map_location.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

// Every place holds a map for the book in KOJIEN.
struct Places {
  TempDir dir;
  std::string explicit_map = dir.write("given.map", "");
  std::string env_file = dir.write("env.map", "");
  std::string env_folder_map = dir.write("env/KOJIEN.map", "");
  std::string disc = dir.file("disc") + "/";
  std::string disc_map = dir.write("disc/Kojien.MAP", "");
  std::string user_map = dir.write("xdg/yomido/maps/kojien.map", "");

  MapPlaces all() const {
    MapPlaces p = map_places(env_file.c_str(), dir.file("xdg").c_str(), "/nowhere");
    p.explicit_path = explicit_map;
    return p;
  }
};

std::string chosen(const MapPlaces& places, const std::string& drive, const std::string& directory) {
  MapChoice c = choose_gaiji_map(places, drive, directory);
  EXPECT_EQ(c.problem, "");
  return c.file ? c.file->path : "(none)";
}

TEST(GaijiMapLocation, EachPlaceInItsOrder) {
  Places p;
  MapPlaces places = p.all();
  EXPECT_EQ(chosen(places, p.disc, "KOJIEN"), p.explicit_map);
  places.explicit_path.clear();
  EXPECT_EQ(chosen(places, p.disc, "KOJIEN"), p.env_file);
  places.cdgaijimap = p.dir.file("env");
  EXPECT_EQ(chosen(places, p.disc, "KOJIEN"), p.env_folder_map);
  // A folder without the book's map: the places after it.
  places.cdgaijimap = p.dir.file("xdg");
  MapChoice beside = choose_gaiji_map(places, p.disc, "KOJIEN");
  ASSERT_TRUE(beside.file);
  EXPECT_TRUE(beside.file->on_disc);
  // The disc's files are named in lower case and found in any case.
  EXPECT_EQ(resolve_dos_path(beside.file->path), p.disc_map);
  places.cdgaijimap.clear();
  EXPECT_EQ(chosen(places, p.dir.file("elsewhere/"), "KOJIEN"), p.user_map);
  EXPECT_EQ(chosen(places, p.disc, "DAIJIRIN"), "(none)");
  // A book without a directory (a book file, the Heibonsha layout) has only
  // a map that is named whole.
  EXPECT_EQ(chosen(places, p.disc, ""), "(none)");
  places.cdgaijimap = p.env_file;
  EXPECT_EQ(chosen(places, p.disc, ""), p.env_file);
}

TEST(GaijiMapLocation, NamesInAFolder) {
  struct Case {
    const char* file;
    const char* directory;
    bool found;
  } cases[] = {
      {"KOJIEN.map", "KOJIEN", true},
      {"kojien.map", "KOJIEN", true},
      {"KOJIEN.MAP", "kojien", true},
      {"Kojien.map", "KOJIEN", false},  // a folder of the user's is not the disc: no other cases
      {"KOJIEN", "KOJIEN", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(std::string("maps/") + c.file, "");
    MapPlaces places = map_places(dir.file("maps").c_str(), nullptr, nullptr);
    MapChoice choice = choose_gaiji_map(places, "", c.directory);
    EXPECT_EQ(choice.file.has_value(), c.found) << c.file;
  }
}

// The map at the disc's top is found in any case, in a drive path of any
// case, and named as it is on disk: the path given back opens it.
TEST(GaijiMapLocation, TheDiscsMapKeepsItsName) {
  struct Case {
    const char* file;
    const char* drive;
    const char* directory;
  } cases[] = {
      {"Books/Sample/SAMPLE.map", "Books/Sample/", "SAMPLE"},
      {"Books/Sample/sample.MAP", "Books/Sample/", "SAMPLE"},
      {"Books/Sample/Sample.map", "books/sample/", "sample"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string map = dir.write(c.file, "");
    MapChoice choice = choose_gaiji_map(MapPlaces{}, dir.file(c.drive), c.directory);
    ASSERT_TRUE(choice.file) << c.file;
    EXPECT_EQ(choice.file->path, map) << c.file;
    EXPECT_TRUE(choice.file->on_disc) << c.file;
  }
}

TEST(GaijiMapLocation, PlacesFromTheEnvironment) {
  MapPlaces xdg = map_places("", "/data", "/home/ann");
  EXPECT_EQ(xdg.cdgaijimap, "");
  EXPECT_EQ(xdg.user_maps, "/data/yomido/maps");
  EXPECT_EQ(map_places(nullptr, "", "/home/ann").user_maps, "/home/ann/.local/share/yomido/maps");
  EXPECT_EQ(map_places(nullptr, nullptr, nullptr).user_maps, "");
  EXPECT_EQ(map_places("/m/a.map", nullptr, nullptr).cdgaijimap, "/m/a.map");
}

TEST(GaijiMapLocation, ANamedPlaceThatIsNotThereIsTold) {
  Places p;
  MapPlaces places = map_places(p.dir.file("typo.map").c_str(), p.dir.file("xdg").c_str(), nullptr);
  MapChoice c = choose_gaiji_map(places, p.disc, "KOJIEN");
  EXPECT_EQ(c.problem, "CDGAIJIMAP=" + p.dir.file("typo.map") + ": no such file or folder");
  // ... and the search goes on.
  ASSERT_TRUE(c.file);
  EXPECT_EQ(resolve_dos_path(c.file->path), p.disc_map);
}

}  // namespace
}  // namespace yomido::test
