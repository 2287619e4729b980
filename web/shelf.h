// The books being served: the discs opened from the drives given, each book
// with an id that stays the same from one start to the next, its gaiji map,
// and a pool of open Book objects, one per concurrent user.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "yomido/yomido.h"

namespace yomido::web {

class ShelfBook {
 public:
  ShelfBook(std::string id, std::string disc_path, std::shared_ptr<const Disc> disc, BookInfo info,
            std::string gaiji_map);
  ShelfBook(const ShelfBook&) = delete;
  ShelfBook& operator=(const ShelfBook&) = delete;

  const std::string& id() const { return id_; }
  const std::string& disc_path() const { return disc_path_; }
  const BookInfo& info() const { return info_; }
  const Disc& disc() const { return *disc_; }
  // The gaiji map the book's text is read with ("" for none), once prepared.
  const std::string& loaded_gaiji_map() const { return loaded_gaiji_map_; }

  // A Book of this shelf book held for one thread; it goes back to the
  // pool when the lease ends.
  class Lease {
   public:
    Lease(ShelfBook& owner, std::unique_ptr<Book> book) : owner_(owner), book_(std::move(book)) {}
    ~Lease() { owner_.give_back(std::move(book_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Book& operator*() { return *book_; }
    Book* operator->() { return book_.get(); }

   private:
    ShelfBook& owner_;
    std::unique_ptr<Book> book_;
  };
  Lease lease();
  // Opens the first Book and its gaiji map: the problems of the map.
  std::vector<std::string> prepare();

 private:
  std::unique_ptr<Book> open_book(std::vector<std::string>* map_problems, std::string* loaded_map = nullptr);
  void give_back(std::unique_ptr<Book> book);

  std::string id_;
  std::string disc_path_;
  std::shared_ptr<const Disc> disc_;
  BookInfo info_;
  std::string gaiji_map_;  // given with --gaiji-map; else found where users put maps
  std::string loaded_gaiji_map_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Book>> idle_;
};

class Shelf {
 public:
  // Opens each drive: a disc (a directory or an image), or a folder whose
  // sub-folders and image files holding a catalog are the discs. A drive
  // that gives no disc is reported in `problems` as "DRIVE: reason", a
  // problem of a book's gaiji map as "ID: problem". `gaiji_map` is the map
  // given for every book; without it each book's own is looked for.
  static Shelf open(const std::vector<std::string>& drives, const std::string& gaiji_map,
                    std::vector<std::string>& problems);

  const std::vector<std::unique_ptr<ShelfBook>>& books() const { return books_; }
  // The book of an id; nullptr when there is none.
  ShelfBook* find(std::string_view id) const;

 private:
  struct OpenedDisc {
    std::string path;
    std::shared_ptr<const Disc> disc;
  };
  static std::vector<std::vector<std::string>> book_ids(const std::vector<OpenedDisc>& discs);
  std::vector<std::unique_ptr<ShelfBook>> books_;
};

}  // namespace yomido::web
