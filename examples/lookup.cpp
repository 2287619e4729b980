// lookup: searches a word in the first book of a disc and prints each hit's
// heading, then the first hit's entry, as plain UTF-8 text.
//
//   c++ examples/lookup.cpp $(pkg-config --cflags --libs yomido)
//   ./a.out /media/cdrom 辞書
#include <yomido/yomido.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " DRIVE WORD\n";
    return 2;
  }
  try {
    yomido::Disc disc = yomido::Disc::open(argv[1]);
    if (disc.books().empty()) {
      std::cerr << argv[1] << ": no books\n";
      return 1;
    }
    yomido::Book book = disc.book(0);
    yomido::SearchResult result = book.search(argv[2], {.mode = yomido::SearchMode::prefix, .limit = 20});
    for (const yomido::Hit& hit : result.hits) {
      std::cout << yomido::plain_text(hit.heading) << "\n";
    }
    if (result.hits.empty()) {
      std::cerr << argv[2] << ": not found\n";
      return 1;
    }
    yomido::Entry entry = book.entry(result.hits.front().position);
    std::cout << "\n" << yomido::plain_text(entry.nodes) << "\n";
  } catch (const yomido::Error& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
