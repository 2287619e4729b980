#include "web/shelf.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace yomido::web {

namespace fs = std::filesystem;

ShelfBook::ShelfBook(std::string id, std::string disc_path, std::shared_ptr<const Disc> disc, BookInfo info,
                     std::string gaiji_map)
    : id_(std::move(id)),
      disc_path_(std::move(disc_path)),
      disc_(std::move(disc)),
      info_(std::move(info)),
      gaiji_map_(std::move(gaiji_map)) {}

std::unique_ptr<Book> ShelfBook::open_book(std::vector<std::string>* map_problems, std::string* loaded_map) {
  auto book = std::make_unique<Book>(disc_->book(info_.number));
  std::string loaded = book->find_gaiji_map(gaiji_map_, map_problems);
  if (loaded_map) *loaded_map = loaded;
  return book;
}

std::vector<std::string> ShelfBook::prepare() {
  std::vector<std::string> problems;
  give_back(open_book(&problems, &loaded_gaiji_map_));
  return problems;
}

ShelfBook::Lease ShelfBook::lease() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<Book> book = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(book));
    }
  }
  // Every open Book is in use: one more for this thread.
  return Lease(*this, open_book(nullptr));
}

void ShelfBook::give_back(std::unique_ptr<Book> book) {
  if (!book) return;
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(book));
}

namespace {

// A book directory as an id: lower case letters, digits, '_' for the rest.
std::string id_of_directory(const std::string& directory) {
  std::string id;
  for (unsigned char c : directory) {
    if (std::isalnum(c)) id += static_cast<char>(std::tolower(c));
    else id += '_';
  }
  return id.empty() ? "book" : id;
}

// The entries of a folder that may be discs, in name order.
std::vector<std::string> folder_members(const std::string& folder) {
  std::vector<std::string> members;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind_error;
    if (it->is_directory(kind_error) || it->is_regular_file(kind_error)) members.push_back(it->path().string());
  }
  std::sort(members.begin(), members.end());
  return members;
}

// A disc's path as it sorts: absolute and without "." or "..", so that
// "disc" and "./disc" sort alike.
std::string sorting_path(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return (error ? fs::path(path) : absolute).lexically_normal().string();
}

}  // namespace

// The discs' ids: each book's directory, with -2, -3 ... for the second and
// later books of one directory in the order of their discs' paths (and of
// the catalog within a disc), so an id does not depend on the order of the
// drives given.
std::vector<std::vector<std::string>> Shelf::book_ids(const std::vector<OpenedDisc>& discs) {
  std::vector<size_t> order(discs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return sorting_path(discs[a].path) < sorting_path(discs[b].path);
  });
  std::vector<std::vector<std::string>> ids(discs.size());
  std::set<std::string> used;
  for (size_t d : order) {
    for (const BookInfo& info : discs[d].disc->books()) {
      std::string base = id_of_directory(info.directory);
      std::string id = base;
      for (int n = 2; !used.insert(id).second; ++n) id = base + "-" + std::to_string(n);
      ids[d].push_back(id);
    }
  }
  return ids;
}

Shelf Shelf::open(const std::vector<std::string>& drives, const std::string& gaiji_map,
                  std::vector<std::string>& problems) {
  std::vector<OpenedDisc> discs;
  for (const std::string& drive : drives) {
    try {
      discs.push_back({drive, std::make_shared<const Disc>(Disc::open(drive))});
      continue;
    } catch (const std::exception& error) {
      std::error_code kind_error;
      if (!fs::is_directory(drive, kind_error)) {
        problems.push_back(drive + ": " + error.what());
        continue;
      }
      // No disc itself: a folder of discs.
      size_t found = 0;
      for (const std::string& member : folder_members(drive)) {
        try {
          discs.push_back({member, std::make_shared<const Disc>(Disc::open(member))});
          ++found;
        } catch (const std::exception&) {
          // Not a disc: other files of the folder are passed over.
        }
      }
      if (found == 0) problems.push_back(drive + ": " + error.what());
    }
  }
  Shelf shelf;
  std::vector<std::vector<std::string>> ids = book_ids(discs);
  for (size_t d = 0; d < discs.size(); ++d) {
    const std::vector<BookInfo>& infos = discs[d].disc->books();
    for (size_t b = 0; b < infos.size(); ++b) {
      const std::string& id = ids[d][b];
      shelf.books_.push_back(std::make_unique<ShelfBook>(id, discs[d].path, discs[d].disc, infos[b], gaiji_map));
      for (const std::string& problem : shelf.books_.back()->prepare()) problems.push_back(id + ": " + problem);
    }
  }
  return shelf;
}

ShelfBook* Shelf::find(std::string_view id) const {
  for (const auto& book : books_) {
    if (book->id() == id) return book.get();
  }
  return nullptr;
}

}  // namespace yomido::web
