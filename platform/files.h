// The file services that stand in for the DOS ones: opening a book's files
// as the DOS file system found them, and reading them through a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/map_guard.h"

namespace yomido {

// The name on disk that a DOS-style lookup finds for a path: every component
// matches regardless of ASCII case (an exact match is preferred, then the
// lowest in byte order), and a component with a trailing "." also matches
// the name without it, as "CATALOG." named CATALOG on DOS. A component with
// a version suffix (";1", as discs store their names and tblmake writes
// them) that finds nothing is looked up without it, as on a disc mounted
// without versions. Components "." and ".." and empty ones pass through.
// nullopt (errno set) when nothing matches, or when the path leads into a
// disc image (see open_dos_file).
std::optional<std::string> resolve_dos_path(const std::string& path);

// Opens a file read-only, untranslated, under exactly that name. A directory
// is refused (EISDIR), as DOS refused to open one. Returns the descriptor,
// or -1 with errno set.
int open_exact_fd(const std::string& name);

// Why a drive path cannot hold a book's files: 0 when it names a directory
// that can be read (found as the DOS-style lookup finds it), a disc image or
// a place inside one; otherwise the reason, an errno value.
int drive_path_error(const std::string& path);

class ReadFile;

// The blocks that a group of open files may hold together: the files of
// one reader share one budget, so that a book's upper index pages, of all
// its indexes, stay among the pages that searches pass through, however
// many files the book has open. Used by one thread at a time, as the
// reader that owns it.
class BlockBudget {
 public:
  // 1 MB of blocks for all the files of the group together.
  static constexpr size_t LIMIT = 512;

  // Maps of at most `map_limit` bytes together (MAP_WHOLE: every file whole).
  explicit BlockBudget(size_t map_limit = MAP_WHOLE) : map_limit_(map_limit) {}
  BlockBudget(const BlockBudget&) = delete;
  BlockBudget& operator=(const BlockBudget&) = delete;

  bool has_room() const { return held_ < LIMIT; }
  void take() { ++held_; }
  void give_back(size_t blocks) { held_ -= blocks; }
  size_t held() const { return held_; }

  // A book's files are mapped whole: the pages that a search touches are
  // the page cache's, shared and read-only, and a search whose pages are
  // mapped makes no system call. On a 32-bit system the address space
  // holds a few maps of 8 MB at most, and a larger book is read instead.
  static constexpr size_t MAP_WHOLE = sizeof(void*) >= 8 ? SIZE_MAX : size_t{8} << 20;
  // A smaller file is read block by block: it takes a few reads at most,
  // and a map costs two system calls and a fault of its own.
  static constexpr size_t MAP_LEAST = size_t{64} << 10;
  bool may_map(size_t bytes) const { return bytes >= MAP_LEAST && bytes <= map_limit_ - mapped_; }
  void map(size_t bytes) { mapped_ += bytes; }
  void unmap(size_t bytes) { mapped_ -= bytes; }
  size_t mapped() const { return mapped_; }

 private:
  size_t map_limit_;
  size_t held_ = 0;
  size_t mapped_ = 0;
};

// Opens a file of a book through the DOS-style lookup. When a leading part
// of the path is a regular file that holds an ISO 9660 image, the rest is
// looked up inside the image (platform/iso_image.h) and the file is read as
// a window on the image. The file's blocks count against `budget`, which
// must outlive it; without one the file has a budget of its own. nullptr
// with errno set when there is no such file.
std::unique_ptr<ReadFile> open_dos_file(const std::string& path, bool one_call_per_read = false,
                                        BlockBudget* budget = nullptr);

// The part of a file that a ReadFile reads: `length` bytes from byte
// `offset` (a file inside a disc image), or, with length -1, the whole file.
struct FileWindow {
  int64_t offset = 0;
  int64_t length = -1;
};

// A file opened for reading, with a position of its own. In the buffered
// mode a read costs a system call only when it needs a block that is not
// held (a few blocks are kept, so that the pages every search passes
// through, the index directory and the upper index pages, stay); seek and
// tell never cost one. A regular file (or a window of one) is mapped
// read-only as it is when opened, and its bytes within the map are served
// from the map itself, a page at a time, with no copy and no system call
// (a file read front to back, as an export reads, lets the pages behind it
// go, so that they do not stay among the process's resident pages); bytes
// past the map (the file grew) are read. A file cut below its map is read
// from then on, as its bytes are now: a cut is seen when a page is taken
// into use, or when a read copies from one; bytes taken from the page in
// use at the moment of a cut read as zeros (platform/map_guard.h). In the
// one-call-per-read mode every read, seek and tell is one system call (the
// benchmark's point of comparison). Both modes give the same positions and
// results.
//
// On a window, positions count from the window's first byte, the window's
// end is the file's end, and nothing outside the window is ever read.
class ReadFile {
 public:
  // Takes over the descriptor; it is closed with the object. The blocks
  // held count against `budget` (which must outlive the file), or against
  // the file's own budget when none is given.
  explicit ReadFile(int fd, bool one_call_per_read = false, BlockBudget* budget = nullptr);
  ReadFile(int fd, FileWindow window, bool one_call_per_read = false, BlockBudget* budget = nullptr);
  ~ReadFile();
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  // The file's size in bytes: the window's length, or the whole file's.
  // -1 when the system cannot tell it.
  int64_t size() const;

  // Reads up to n bytes at the position and moves past them; returns the
  // count that came (fewer at the end of the file or on a read error).
  size_t read(unsigned char* dst, size_t n);
  // The same for a long run of bytes read once (a sound, a picture): read
  // straight into dst, past the held blocks, which it neither fills nor
  // displaces, nor takes from the map.
  size_t read_once(unsigned char* dst, size_t n);

  // The next n bytes, moved past, when the block held already has them all;
  // null otherwise (and always in the one-call-per-read mode), when read()
  // is the way. *position, when given, receives their position. The
  // pointer is good until the next call on this file.
  const unsigned char* take(size_t n, int64_t* position = nullptr) {
    int64_t at = pos_ - block_start_;
    if (!block_ || at < 0 || static_cast<uint64_t>(at) + n > block_len_) return nullptr;
    if (position) *position = pos_;
    pos_ += static_cast<int64_t>(n);
    return block_ + at;
  }

  // Where the position lies in the map but outside the block in use, makes
  // the page of the map that holds it the block in use, as a read there
  // does first, so that take() may serve what comes there: whether it did
  // (never in the one-call-per-read mode). Otherwise nothing is done: a read
  // does what is to be done there.
  bool refill() {
    if (one_call_ || !map_ || pos_ >= mapped_) return false;
    if (block_ && pos_ >= block_start_ && pos_ - block_start_ < static_cast<int64_t>(block_len_)) return false;
    return use_map(pos_);
  }

  // The bytes that the block in use holds from the position on, not moved
  // past; *available receives their count, *position, when given, the
  // position. Null when it holds none (and always in the one-call-per-read
  // mode).
  const unsigned char* held(size_t* available, int64_t* position = nullptr) const {
    int64_t at = pos_ - block_start_;
    if (!block_ || at < 0 || static_cast<uint64_t>(at) >= block_len_) return nullptr;
    *available = block_len_ - static_cast<size_t>(at);
    if (position) *position = pos_;
    return block_ + at;
  }

  // Positions by offset from the start (origin 0), the current position (1)
  // or the end (2). A position past the end is allowed; a negative one, one
  // beyond 32 bits or an unknown origin is refused. Returns the new
  // position, or -1 when refused (the position is then unchanged).
  int64_t seek(int64_t offset, int origin);

  int64_t tell() const;

  // A block is a page of the book: most reads of a search land on pages
  // of their own (an index leaf, an item, its headings), and a smaller
  // read costs less.
  static constexpr size_t BLOCK = 2048;
  // Blocks held at most by the files of one budget together; each file
  // may hold a few more whatever the others hold.
  static constexpr size_t HELD_BLOCKS = BlockBudget::LIMIT;
  static constexpr size_t OWN_BLOCKS = 16;

 private:
  struct Block {
    int64_t start = -1;  // file position of bytes[0]; -1: empty
    size_t len = 0;      // bytes that hold file data
    bool used = false;   // used since the clock hand last passed
    unsigned char bytes[BLOCK];
  };

  // Makes the block that holds `at` the block in use: false when the file
  // gives nothing there.
  bool fill(int64_t at);
  // The same from the map: the page of the map that holds `at`, when the
  // file still holds it; otherwise the map is let go and false returned.
  bool use_map(int64_t at);
  // The same from a held block, read when it is not held.
  bool use_held(int64_t at);
  // Up to `want` bytes of the window from `start` by a read: the count, -1
  // on error.
  ssize_t read_at(unsigned char* dst, int64_t start, size_t want);

  // Maps the file when the budget has room for it whole.
  void map_file();
  void unmap();
  // Lets the mapped pages behind a long forward run of pages go.
  void drop_behind(uint64_t start);
  // Lets the whole pages of the map within [from, to) go (window positions).
  void let_go(int64_t from, int64_t to);
  // The slot that the block at `start` goes into: the one that holds it
  // already, a new one, or the first the clock hand finds unused.
  Block& slot_for(int64_t start);

  // Bytes of the window from `at` on that a read may take, at most n.
  size_t readable(int64_t at, size_t n) const;

  int fd_;
  bool one_call_;
  FileWindow window_;
  int64_t pos_ = 0;
  int64_t block_start_ = 0;  // file position of block_[0]
  size_t block_len_ = 0;     // bytes of block_ that hold file data
  const unsigned char* block_ = nullptr;  // the bytes of the block in use
  bool block_in_map_ = false;             // block_ points into the map
  // The map: map_[0] is the window's first byte, mapped_ bytes of the
  // window are in it; map_base_ and map_length_ are what was mapped (from a
  // page boundary). Null when the file is not mapped.
  const unsigned char* map_ = nullptr;
  int64_t mapped_ = 0;
  void* map_base_ = nullptr;
  size_t map_length_ = 0;
  size_t page_ = page_size();
  MapGuard guard_;
  // Forward runs of pages taken from the map (a pass over the entries reads
  // their texts and their headings, two runs at once; searches in the
  // order of the book go on runs of index pages, headings and texts of
  // their own): where each began and the start of its last page. A run
  // goes on while each page starts at most RUN_GAP bytes past its last; the
  // pages of a run longer than DROP_AFTER are let go behind it. A page that
  // goes on no run starts one in place of the first that the clock hand
  // finds not gone on since it last passed (a run that never went on is
  // the first to go: most pages of a search start no run).
  // The runs are found by the RUN_GAP stretch of the map that their last
  // page lies in, so that a page looks only at those of its own stretch
  // and the one before.
  struct Run {
    // Unsigned, so that a page goes on a run when start - last <= RUN_GAP;
    // NONE as the last page of no run is never less than RUN_GAP behind.
    uint64_t from = 0;
    uint64_t last = NONE;
    bool used = false;  // gone on since the clock hand last passed
  };
  static constexpr uint64_t NONE = uint64_t{1} << 63;
  static constexpr size_t RUNS = 16;
  static constexpr uint64_t RUN_GAP = uint64_t{64} << 10;
  static constexpr uint64_t DROP_AFTER = uint64_t{256} << 10;
  Run runs_[RUNS];
  size_t run_hand_ = 0;
  // For each stretch (by its hash) the runs whose last page lies there, a
  // bit each.
  static constexpr size_t STRETCHES = 64;
  uint16_t runs_in_[STRETCHES] = {};
  static_assert(RUNS <= 16, "a bit for each run");
  // The run that a page at `start` goes on, else the one to start afresh.
  Run& run_for(uint64_t start);
  std::vector<std::unique_ptr<Block>> held_;
  size_t hand_ = 0;
  // The budget that held_ counts against: the one given, or own_budget_.
  BlockBudget own_budget_;
  BlockBudget* budget_;

  // Which slot of held_ holds the block that starts at a position: open
  // addressing with linear probing, never more than half full.
  struct Placed {
    int64_t start = -1;  // -1: free
    uint16_t slot = 0;
  };
  static constexpr unsigned PLACE_BITS = 10;
  static constexpr size_t PLACES = size_t{1} << PLACE_BITS;
  static_assert(PLACES >= 2 * HELD_BLOCKS, "at most half full");
  Placed places_[PLACES];
  static size_t home_of(int64_t start);
  // The index in places_ of a block, or PLACES when it is not held.
  size_t find_place(int64_t start) const;
  void place(int64_t start, uint16_t slot);
  void unplace(int64_t start);
};

}  // namespace yomido
