/*
 * Lists the files of an ISO 9660 disc with their start sectors, counted from first_book_sector.
 * list_disc() takes the root directory from the volume descriptor and starts the walk;
 * walk_directory() and add_record() then call each other down the tree, filling one file list.
 * That list is sorted, checked for starts below 0 and put out as text in one go. Blocks come from
 * a shared sector cache, so a block pointer must not be used after another sector has been
 * fetched.
 */
#include "tools/tblmake/directory_walk.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstdio>

#include "platform/iso9660.h"

namespace yomido::tblmake {

namespace {

iso9660::Sector as_sector(const uint8_t* block) { return iso9660::Sector(block, iso9660::sector_size); }

}  // namespace

// claimed_ maps the first sector of each claimed run to the sector after its last. The result is
// how many sectors from first on were still free. With 20 to 22 claimed, claim(21, 1) gives 0, and
// claim(18, 5) is cut at 20 and gives 2.
int64_t DirectoryWalk::claim(int64_t first, int64_t count) {
  auto next = claimed_.upper_bound(first);
  if (next != claimed_.begin() && std::prev(next)->second > first) return 0;
  int64_t end = first + count;
  if (next != claimed_.end() && next->first < end) end = next->first;
  claimed_.emplace(first, end);
  return end - first;
}

void DirectoryWalk::walk_directory(int32_t sector, uint32_t data_length, const std::string& prefix) {
  // Each sector belongs to one directory, walked once: a loop, or
  // directories that overlap on a damaged disc, would otherwise walk
  // without end.
  int64_t wanted = std::min<int64_t>(iso9660::directory_sectors(data_length), int64_t{INT32_MAX} - sector + 1);
  // wanted is capped so that the last sector number is at most INT32_MAX, which keeps the cast in
  // the loop exact.
  int64_t count = claim(sector, wanted);
  if (count == 0) {
    errors_("tblmake: directory met again, not walked again: " + prefix + "\n");
    return;
  }
  if (count < wanted) errors_("tblmake: directory runs into another, read in part: " + prefix + "\n");
  for (int64_t k = 0; k < count; ++k) {
    auto s = static_cast<int32_t>(sector + k);
    const uint8_t* block = cache_.get_sector(s);
    // An unreadable sector ends this directory only: entries already added stay, and the
    // directories above go on.
    if (!block) return;
    size_t offset = k == 0 ? iso9660::after_self_and_parent(as_sector(block)) : 0;
    while (auto record = iso9660::record_at(as_sector(block), offset)) {
      offset += record->length;
      // The name as stored, up to a zero byte; copied before the block can change.
      std::string_view stored = record->name.substr(0, record->name.find('\0'));
      add_record(std::string(stored), record->extent, record->data_length, record->is_directory(), prefix);
      if (record->is_directory()) {
        // The walk below fetched other sectors; get this one back.
        block = cache_.get_sector(s);
        if (!block) return;
      }
    }
  }
}

// A directory's path gets a "/" and is put in lower case; a file's own name keeps its case. Under
// "data/", the directory "SUB" becomes "data/sub/" and the file "HONMON" becomes "data/HONMON".
void DirectoryWalk::add_record(std::string_view name, uint32_t extent, uint32_t data_length, bool directory,
                               const std::string& prefix) {
  std::string path = prefix;
  path += name;
  if (directory) {
    path += '/';
    for (char& c : path)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // This also bounds the recursion, since each level makes the path longer by at least its "/".
  if (path.size() > max_path_length) {
    errors_("tblmake: path over 511 characters, left out: " + path + "\n");
    return;
  }
  if (directory) {
    walk_directory(static_cast<int32_t>(extent), data_length, path);
    return;
  }
  if (file_list_.size() >= max_files) {
    errors_("tblmake: more than 512 files, left out: " + path + "\n");
    return;
  }
  // The unsigned difference wraps for a file before first_book_sector, and the cast turns it into
  // a negative start: 5 sectors before gives -5.
  auto start = static_cast<int32_t>(extent - static_cast<uint32_t>(first_book_sector));
  file_list_.push_back({start, std::move(path)});
}

// Files with equal starts can change places: starts 2 (a), 2 (b), 1 end as 1, 2 (b), 2 (a).
// Another sorting method could therefore change the order of the table's lines.
void sort_file_list(std::vector<FileEntry>& list) {
  for (size_t i = 0; i + 1 < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (list[i].start > list[j].start) std::swap(list[i], list[j]);
}

std::string format_table(const std::vector<FileEntry>& list) {
  std::string table;
  for (const FileEntry& entry : list) {
    char number[24];
    int n = std::snprintf(number, sizeof number, "%6ld,\t", static_cast<long>(entry.start));
    table.append(number, static_cast<size_t>(n));
    table += entry.path;
    table += '\n';
  }
  return table;
}

Volume check_volume(SectorCache& cache) {
  // Asked before reading, so that a disc too short to have this sector counts as not ISO and not
  // as unreadable.
  if (!cache.drive_may_hold(iso9660::volume_descriptor_sector)) return Volume::not_iso;
  const uint8_t* block = cache.get_sector(iso9660::volume_descriptor_sector);
  if (!block) return Volume::unreadable;
  return iso9660::is_volume_descriptor(as_sector(block)) ? Volume::iso : Volume::not_iso;
}

namespace {

// One line, naming the first such file of the table: a disc laid out
// otherwise may have all its files there.
void warn_starts_below_zero(const std::vector<FileEntry>& list, const Sink& warnings) {
  auto below = [](const FileEntry& entry) { return entry.start < 0; };
  auto first = std::find_if(list.begin(), list.end(), below);
  if (first == list.end()) return;
  // The first file is named by itself, so it is taken off the count: three such files give "and 2
  // other files".
  auto others = std::count_if(list.begin(), list.end(), below) - 1;
  std::string sector = std::to_string(first_book_sector);
  if (others == 0) {
    warnings("tblmake: " + first->path + " begins before sector " + sector + ": its start is below 0\n");
    return;
  }
  warnings("tblmake: " + first->path + " and " + std::to_string(others) + (others == 1 ? " other file" : " other files") +
           " begin before sector " + sector + ": their starts are below 0\n");
}

}  // namespace

// Returns 1 only when the volume descriptor cannot be read. Trouble inside the directories still
// gives a table of what was found, and 0.
int list_disc(SectorCache& cache, const Sink& out, const Sink& errors, const Sink& warnings) {
  const uint8_t* block = cache.get_sector(iso9660::volume_descriptor_sector);
  if (!block) return 1;
  // Both values are taken out before the walk, whose reads may replace the block.
  uint32_t root = iso9660::root_extent(as_sector(block));
  uint32_t length = iso9660::root_data_length(as_sector(block));
  if (root == 0) {
    errors("ROOT assume to 20\n");
    root = 20;
  }
  DirectoryWalk walk(cache, errors);
  walk.walk_directory(static_cast<int32_t>(root), length, "");
  sort_file_list(walk.file_list());
  // Runs after sorting, so the file it names is the first such line of the table. An empty sink
  // turns the check off.
  if (warnings) warn_starts_below_zero(walk.file_list(), warnings);
  out(format_table(walk.file_list()));
  return 0;
}

}  // namespace yomido::tblmake
