// The walk of a disc's directories and the file-definition table it gives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tblmake/sector_reader.h"

namespace yomido::tblmake {

inline constexpr size_t max_files = 512;
// A path and its terminator fit in 512 bytes.
inline constexpr size_t max_path_length = 511;
// The disc sector that is block 0 of a book in the table.
inline constexpr int32_t first_book_sector = 1427;

struct FileEntry {
  int32_t start;     // first sector − 1427
  std::string path;  // below the root: directories lower-cased, the name as stored
};

class DirectoryWalk {
 public:
  DirectoryWalk(SectorCache& cache, Sink errors) : cache_(cache), errors_(std::move(errors)) {}

  // Adds every file of the directory at `sector` (data_length bytes long) and
  // of its subdirectories to the file list; `prefix` is its path ending in
  // "/", or empty for the root. A directory met a second time (a loop in a
  // damaged disc) is not walked again.
  void walk_directory(int32_t sector, uint32_t data_length, const std::string& prefix);

  std::vector<FileEntry>& file_list() { return file_list_; }

 private:
  void add_record(std::string_view name, uint32_t extent, uint32_t data_length, bool directory,
                  const std::string& prefix);

  // Marks sectors first.. of count as walked, up to the first one already
  // walked; returns how many it marked.
  int64_t claim(int64_t first, int64_t count);

  SectorCache& cache_;
  Sink errors_;
  std::vector<FileEntry> file_list_;
  std::map<int64_t, int64_t> claimed_;  // sectors walked: first → one past the last
};

// The exchange sort by start: entry i is exchanged with each later entry j
// whose start is smaller, which fixes the order of equal starts.
void sort_file_list(std::vector<FileEntry>& list);

// One "%6ld,\t%s\n" line per entry.
std::string format_table(const std::vector<FileEntry>& list);

// What sector 16 of the drive holds.
enum class Volume {
  iso,         // a volume descriptor ("CD001")
  unreadable,  // the sector cannot be read (its read errors are written)
  not_iso,     // anything else, or a file that ends before it (not read then)
};
Volume check_volume(SectorCache& cache);

// The program after the drive is found: the volume descriptor, the walk from
// the root, the sorted table to `out`. Returns the exit status: 0, or 1 when
// the volume descriptor cannot be read (nothing is printed then). Files
// whose start comes out below 0 (they begin before sector 1427, where the
// book begins on the discs the table is made for) are told in one line on
// `warnings`, which names the first of them.
int list_disc(SectorCache& cache, const Sink& out, const Sink& errors, const Sink& warnings = {});

}  // namespace yomido::tblmake
