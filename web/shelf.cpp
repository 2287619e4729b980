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

std::unique_ptr<Book> ShelfBook::open_book(std::vector<std::string>* map_problems) {
  auto book = std::make_unique<Book>(disc_->book(info_.number));
  book->find_gaiji_map(gaiji_map_, map_problems);
  return book;
}

std::vector<std::string> ShelfBook::prepare() {
  std::vector<std::string> problems;
  give_back(open_book(&problems));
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

// A book directory as a piece of an id: lower case letters, digits, '_'.
std::string id_piece(const std::string& directory) {
  std::string piece;
  for (unsigned char c : directory) {
    if (std::isalnum(c)) piece += static_cast<char>(std::tolower(c));
    else piece += '_';
  }
  return piece.empty() ? "book" : piece;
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

}  // namespace

void Shelf::add_disc(const std::string& path, const std::string& id_prefix, const std::string& gaiji_map,
                     std::vector<std::string>& problems) {
  auto disc = std::make_shared<const Disc>(Disc::open(path));
  std::set<std::string> used;
  for (const BookInfo& info : disc->books()) {
    std::string id = id_prefix + "-" + id_piece(info.directory);
    if (!used.insert(id).second) id += "-" + std::to_string(info.number);
    books_.push_back(std::make_unique<ShelfBook>(id, path, disc, info, gaiji_map));
    if (!info.damage.empty()) problems.push_back(id + ": the book cannot be read: " + info.damage);
    for (const std::string& problem : books_.back()->prepare()) problems.push_back(id + ": " + problem);
  }
}

Shelf Shelf::open(const std::vector<std::string>& drives, const std::string& gaiji_map,
                  std::vector<std::string>& problems) {
  Shelf shelf;
  for (size_t i = 0; i < drives.size(); ++i) {
    const std::string& drive = drives[i];
    std::string prefix = std::to_string(i + 1);
    try {
      shelf.add_disc(drive, prefix, gaiji_map, problems);
      continue;
    } catch (const std::exception& error) {
      std::error_code kind_error;
      if (!fs::is_directory(drive, kind_error)) {
        problems.push_back(drive + ": " + error.what());
        continue;
      }
      // No disc itself: a folder of discs, each numbered in name order.
      size_t found = 0;
      for (const std::string& member : folder_members(drive)) {
        try {
          shelf.add_disc(member, prefix + "." + std::to_string(found + 1), gaiji_map, problems);
          ++found;
        } catch (const std::exception&) {
          // Not a disc: other files of the folder are passed over.
        }
      }
      if (found == 0) problems.push_back(drive + ": " + error.what());
    }
  }
  return shelf;
}

size_t Shelf::readable_books() const {
  return static_cast<size_t>(
      std::count_if(books_.begin(), books_.end(), [](const auto& book) { return book->info().damage.empty(); }));
}

ShelfBook* Shelf::find(std::string_view id) const {
  for (const auto& book : books_) {
    if (book->id() == id) return book.get();
  }
  return nullptr;
}

}  // namespace yomido::web
