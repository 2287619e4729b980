// State of book access: the file-definition table and the disc reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yomido {

struct FileEntry {
  int32_t start = 0;  // 2048-byte block of the book where the file begins
  std::string name;   // relative to drive_path
  int16_t handle = -1;
};

struct BookState {
  std::vector<FileEntry> builtin_table;  // the Heibonsha disc's files
  std::vector<FileEntry> loaded_table;   // from CDFILES or -F, at most 30
  bool loaded_in_use = false;            // file_table refers to loaded_table
  int16_t current_handle = -1;
  int32_t index_page_count = 0;
};

}  // namespace yomido
