// State of book access: the file-definition tables and the disc reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

// The benchmark builds a copy of the reader in which every read is one
// system call, as its point of comparison; the programs never set this.
#ifndef YOMIDO_ONE_CALL_PER_READ
#define YOMIDO_ONE_CALL_PER_READ 0
#endif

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
  // The layout found (DF_EB, DF_HEIBONSHA) and the table mode (DF_TABLE).
  uint32_t layout_bits = 0;
  int32_t index_page_count = 0;
  // Reads that found no data (error 9, ignored): see DataEnd.
  uint32_t failed_reads = 0;

  // The blocks that the reader's open files hold together. Declared before
  // open_files, which count against it, so that it outlives them.
  BlockBudget block_budget;
  // Every file the reader has open, by handle: the reader's own numbers,
  // from 3 up, not the system's descriptors. Slot i holds handle 3 + i
  // (null when that handle is free), so that finding the file of a handle,
  // which every read does, costs no search.
  std::vector<std::unique_ptr<ReadFile>> open_files;
  // Reads with one system call each, as the benchmark's point of
  // comparison. Never set by the reader itself.
  bool one_call_per_read = YOMIDO_ONE_CALL_PER_READ != 0;

  std::vector<FileEntry>& file_table() { return loaded_in_use ? loaded_table : builtin_table; }

  // Handles are the reader's own numbers, the lowest free one from 3 up.
  static constexpr int16_t FIRST_HANDLE = 3;
  // The file of a handle; null when it is not open.
  ReadFile* file(int16_t handle) const {
    if (handle < FIRST_HANDLE) return nullptr;
    auto slot = static_cast<size_t>(handle - FIRST_HANDLE);
    return slot < open_files.size() ? open_files[slot].get() : nullptr;
  }
};

}  // namespace yomido
