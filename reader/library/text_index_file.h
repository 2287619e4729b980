// The text index's file: its layout, its checksums, writing it whole under
// a temporary name, and reading it back through a memory map with every
// field checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yomido {

// An entry of the index: where it is in the book, where its folded text
// begins in the index's text and where its heading's folded text ends.
struct IndexedEntry {
  int32_t position = 0;
  int32_t heading_position = 0;
  uint32_t text_begin = 0;
  uint32_t heading_end = 0;
};
static_assert(sizeof(IndexedEntry) == 16);

// The parts of an index, in memory or in a mapped file. The text is each
// entry's folded text followed by a NUL; the suffixes are the offsets of
// the text's suffixes that begin a character, in runs: the text is cut at
// entries into pieces sorted apart (by threads of their own), and each run
// holds the suffixes of one piece in the order of the suffixes. run_ends
// gives where each run ends in the suffixes.
struct IndexParts {
  std::string_view identity;
  const IndexedEntry* entries = nullptr;
  size_t entry_count = 0;
  const uint32_t* run_ends = nullptr;
  size_t run_count = 0;
  std::string_view text;
  const uint32_t* suffixes = nullptr;
  size_t suffix_count = 0;
};

// Writes the parts to `path` through a temporary file beside it, made
// durable and renamed over `path`. Throws Error when it cannot.
void write_index_file(const std::string& path, const IndexParts& parts);

// The parts of a file's bytes when they are a whole index of this format;
// else nullopt with the reason (missing / damaged: ...) in *refusal. Every
// offset the parts hold lies inside the text.
std::optional<IndexParts> read_index_bytes(std::string_view bytes, std::string* refusal);

// The file mapped read-only; empty when it cannot be opened.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool is_open() const { return data_ != nullptr || opened_empty_; }
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  bool opened_empty_ = false;
};

// Recomputes the checksums of an index file's bytes after a change, so
// that tests and the fuzz target reach the checks behind them.
void reseal_index_bytes(std::string& bytes);

}  // namespace yomido
