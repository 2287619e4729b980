// A disc image from the fuzzer for tblmake's directory walk: the input is
// the image from sector 16 (the volume descriptor) on, read through the
// sector cache from memory. Sectors below 16 read as zeros; sectors past
// the input's end fail as a drive's read errors do.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/tblmake/directory_walk.h"
#include "tools/tblmake/sector_reader.h"

namespace {

using namespace yomido::tblmake;

class MemorySource : public SectorSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool read(int32_t sector, uint8_t* buffer) override {
    if (sector < 16) {
      std::memset(buffer, 0, sector_bytes);
      return true;
    }
    size_t at = static_cast<size_t>(sector - 16) * sector_bytes;
    if (at >= size_ || size_ - at < sector_bytes) return false;
    std::memcpy(buffer, data_ + at, sector_bytes);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source(data, size);
  size_t errors = 0;
  std::string table;
  SectorCache cache([&](std::string_view text) { errors += text.size(); }, [](unsigned) {});
  cache.init_sector_cache();
  cache.set_drive(&source, 0);
  list_disc(cache, [&](std::string_view text) { table += text; }, [&](std::string_view text) { errors += text.size(); });
  // One line per file, never more than the walk keeps.
  size_t lines = 0;
  for (char c : table) lines += c == '\n';
  if (lines > max_files) __builtin_trap();
  return 0;
}
