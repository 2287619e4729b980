// Running yomido-export on the freepwing books, and reading its output.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "tests/support/run.h"

namespace yomido::test {

inline const std::string kDisc = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";

inline RunResult exporter(const std::vector<std::string>& args, const std::string& cwd = "") {
  return run({program_path("yomido-export"), args, {}, "", "", cwd});
}

// The JSON values of JSON Lines, one per line.
inline std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    out.push_back(nlohmann::json::parse(text.substr(from, end - from)));
    from = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

// The names in a folder.
inline std::vector<std::string> folder_names(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(path)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A copy of the freepwing disc to damage.
inline std::string copy_disc(const TempDir& dir) {
  std::string copy = dir.file("disc");
  std::filesystem::copy(kDisc, copy, std::filesystem::copy_options::recursive);
  return copy;
}

// Sends the prefix index's entry for みず (keys 245F 243A) of the copy's
// kokugo book far beyond the end of the book (block 0x7F02); the position
// it now points at.
inline int32_t send_entry_outside(const std::string& disc) {
  std::string honmon = disc + "/kokugo/data/honmon";
  std::string bytes = read_file(honmon);
  const std::string key("\x04\x24\x5F\x24\x3A\x00\x00\x00\x02", 9);
  size_t at = bytes.find(key, 10240);
  if (at == std::string::npos) return -1;
  bytes[at + 7] = '\x7F';
  std::ofstream(honmon, std::ios::binary) << bytes;
  return (0x7F02 - 1) * 2048 + 0x0164;
}

// Zeroes the bytes from `from` to `to` of the copy's kokugo book.
inline void zero_kokugo_bytes(const std::string& disc, size_t from, size_t to) {
  std::string honmon = disc + "/kokugo/data/honmon";
  std::string bytes = read_file(honmon);
  std::fill(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to), '\0');
  std::ofstream(honmon, std::ios::binary) << bytes;
}

// The kokugo book's entry たいさく【対策】 and where the next one, あい【愛】, starts.
inline constexpr int32_t kTaisakuPosition = 2118;
inline constexpr int32_t kAiPosition = 2206;

// The files of a zip archive by name.
inline std::map<std::string, std::string> unzip(const std::string& path) {
  std::map<std::string, std::string> files;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) throw std::runtime_error(path + ": not a zip archive");
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    std::string data(stat.size, '\0');
    zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    files[stat.name] = data;
  }
  zip_close(archive);
  return files;
}

// The last line of a text, without its line end.
inline std::string last_line(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  size_t at = t.rfind('\n');
  return at == std::string::npos ? t : t.substr(at + 1);
}

}  // namespace yomido::test
