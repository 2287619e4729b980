// A dictzip file: one gzip member whose header's extra field "RA" lists the
// compressed size of each chunk of the data, every chunk ended by a full
// flush, so that a reader inflates only the chunk it wants. Chunks are
// deflated each on its own (as independent as the format makes them), a
// batch of them at once by several threads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace yomido::exporter {

class DictzipWriter {
 public:
  // Uncompressed bytes per chunk: dictzip's own, whose compressed size
  // stays below the 16 bits that the header holds for it.
  static constexpr size_t CHUNK = 58315;

  // Writes into `out` (open for writing and seeking, at its start) data of
  // exactly `total` bytes. Throws std::runtime_error when it cannot.
  DictzipWriter(FILE* out, uint64_t total);
  DictzipWriter(const DictzipWriter&) = delete;
  DictzipWriter& operator=(const DictzipWriter&) = delete;

  void write(std::string_view data);
  // Ends the member and fills in the chunks' sizes.
  void finish();

 private:
  // Deflates the chunks held and writes them; the last one ends the data.
  void flush_batch(bool last);

  FILE* out_;
  uint64_t total_;
  uint64_t written_ = 0;
  uLong crc_ = 0;
  size_t batch_size_;              // chunks deflated at once
  std::vector<std::string> batch_;  // chunks not yet deflated, the last one filling
  std::vector<uint16_t> sizes_;
  long sizes_at_ = 0;  // where the sizes stand in the header
};

}  // namespace yomido::exporter
