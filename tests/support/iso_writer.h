// A small ISO 9660 image writer for the tests of the lister and of books
// read from images: images laid out sector by sector, so that a test can
// also make what the image tools refuse to (loops, bad record lengths, a
// root extent in one copy only).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/tblmake/sector_reader.h"

namespace yomido::test {

struct IsoRecord {
  std::string name;          // identifier bytes as stored
  uint32_t extent = 0;       // both copies
  uint32_t data_length = 0;  // both copies
  uint8_t flags = 0;
  std::string system_use;    // bytes after the name (Rock Ridge and the like)
  int length_byte = -1;      // the record length byte as written; -1: the right one
};

inline IsoRecord iso_file(std::string name, uint32_t extent, uint32_t length = 1) {
  return {std::move(name), extent, length, 0, "", -1};
}
inline IsoRecord iso_dir(std::string name, uint32_t extent, uint32_t length = 2048) {
  return {std::move(name), extent, length, 0x02, "", -1};
}

// The bytes of one directory record: 33 + n, made even, then the system-use
// bytes; the length byte as given when it is not -1.
std::string iso_record(const IsoRecord& record);

class IsoImage {
 public:
  // Sector 16: a primary volume descriptor whose root record holds the
  // extent's little- and big-endian copies as given; sector 17 ends the set.
  void volume(uint32_t root_le, uint32_t root_be, uint32_t root_length = 2048);
  // A directory from `sector` on: its own record and its parent's, then
  // `records`, none crossing a sector boundary. Its data length (in its own
  // record) is the sectors it fills. Returns that length.
  uint32_t directory(uint32_t sector, uint32_t parent, const std::vector<IsoRecord>& records);
  // Bytes at a sector and offset (may run over several sectors).
  void put(uint32_t sector, size_t offset, const std::string& bytes);
  // The 2048 bytes of a sector (zeros where nothing was put); false past the image.
  bool sector(uint32_t n, uint8_t* out) const;
  // The whole image: every sector up to the last one written.
  std::string bytes() const;

 private:
  std::map<uint32_t, std::string> sectors_;
};

// Sectors read from an image in memory, with every attempt logged and
// failures chosen by the test.
class MemorySource : public tblmake::SectorSource {
 public:
  explicit MemorySource(const IsoImage& image) : image_(image) {}
  bool read(int32_t sector, uint8_t* buffer) override;

  std::vector<int32_t> attempts;  // every sector asked for, in order
  // Whether the attempt fails; `earlier` is the count of earlier attempts at
  // that sector.
  std::function<bool(int32_t sector, int earlier)> fail;

 private:
  const IsoImage& image_;
  std::map<int32_t, int> counts_;
};

}  // namespace yomido::test
