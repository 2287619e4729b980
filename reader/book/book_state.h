// State of book access: the file-definition tables and the disc reader.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace yomido {

struct FileEntry {
  int32_t start = 0;  // 2048-byte block of the book where the file begins
  std::string name;   // relative to drive_path
  int16_t handle = -1;
};

// The loaded file table holds at most this many entries.
inline constexpr size_t MAX_LOADED_ENTRIES = 30;

struct BookState {
  BookState();

  std::vector<FileEntry> builtin_table;  // the Heibonsha disc's files
  std::vector<FileEntry> loaded_table;   // from CDFILES or -F
  bool loaded_in_use = false;            // file_table refers to loaded_table
  int16_t current_handle = -1;
  int32_t index_page_count = 0;
  // Reads that found no data (error 9, ignored): see DataEnd.
  uint32_t failed_reads = 0;

  // Every file the reader has open, by handle: the reader's own numbers,
  // from 3 up, not the system's descriptors.
  std::map<int16_t, std::unique_ptr<ReadFile>> open_files;
  // Reads with one system call each, as the benchmark's point of
  // comparison. Never set by the reader itself.
  bool one_call_per_read = false;

  std::vector<FileEntry>& file_table() { return loaded_in_use ? loaded_table : builtin_table; }
};

}  // namespace yomido
