// What names a book's text index: the book's identity (its disc, catalog
// entry and the sizes and times of its files) and the index's place in the
// user's cache.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "yomido/text_index.h"

namespace yomido {
namespace fs = std::filesystem;
namespace {

// Files of a disc folder looked at: enough for any disc, bounded for a
// folder that is none.
constexpr size_t MOST_FILES = 4096;

std::string absolute_path(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path : absolute.string();
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string file_line(const fs::path& path, const std::string& name) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  if (error) return name + " unreadable\n";
  auto time = fs::last_write_time(path, error).time_since_epoch().count();
  return name + " " + std::to_string(size) + " " + std::to_string(time) + "\n";
}

// The regular files under a folder (all levels when `deep`), as lines of
// name, size and time in name order.
std::string folder_lines(const fs::path& folder, bool deep) {
  std::vector<std::string> lines;
  std::error_code error;
  auto take = [&](const fs::directory_entry& entry) {
    std::error_code kind_error;
    if (entry.is_regular_file(kind_error)) {
      lines.push_back(file_line(entry.path(), entry.path().lexically_relative(folder).string()));
    }
  };
  if (deep) {
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end && lines.size() < MOST_FILES;
         it.increment(error)) {
      take(*it);
    }
  } else {
    for (fs::directory_iterator it(folder, error), end; !error && it != end && lines.size() < MOST_FILES;
         it.increment(error)) {
      take(*it);
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

// The files a book is read from: an image or book file itself, else the
// files at the disc's top (its catalog) and those of the book's folder
// (found regardless of case), or of the whole disc when it has none.
std::string book_files(const std::string& disc_path, const std::string& directory) {
  // A path inside an image: the image is the leading part that exists.
  fs::path path(disc_path);
  std::error_code error;
  while (!path.empty() && !fs::exists(path, error) && path.has_parent_path() && path.parent_path() != path) {
    path = path.parent_path();
  }
  if (fs::is_regular_file(path, error)) return file_line(path, path.filename().string());
  std::string lines = folder_lines(path, false);
  if (!directory.empty()) {
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      std::error_code kind_error;
      if (it->is_directory(kind_error) && lower(it->path().filename().string()) == lower(directory)) {
        return lines + folder_lines(it->path(), true);
      }
    }
  }
  return lines + folder_lines(path, true);
}

}  // namespace

std::string book_identity(const Disc& disc, int number, const std::string& gaiji_map) {
  const BookInfo& info = disc.books().at(static_cast<size_t>(number));
  std::string disc_path = absolute_path(disc.path());
  std::string identity = "disc " + disc_path + "\nbook " + std::to_string(number) + "\ntitle " + info.title +
                         "\ndirectory " + info.directory + "\nlayout " + layout_name(info.layout) + "\n";
  identity += book_files(disc_path, info.directory);
  if (!gaiji_map.empty()) identity += "map " + file_line(gaiji_map, absolute_path(gaiji_map));
  return identity;
}

std::string default_index_directory() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache == '/') return std::string(cache) + "/yomido/index";
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return "";
  return std::string(home) + "/.cache/yomido/index";
}

std::string index_file_path(const std::string& directory, const Disc& disc, int number) {
  // FNV-1a of the disc's absolute path: one name per disc and book.
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : absolute_path(disc.path())) h = (h ^ c) * 0x100000001B3ull;
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%d.index", static_cast<unsigned long long>(h), number);
  return (fs::path(directory) / name).string();
}

}  // namespace yomido
