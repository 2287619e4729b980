// Writes the benchmarks' large book into a directory: make_large_book DIR
// [ENTRIES] (a smaller one with fewer entries).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/large_book.h"

int main(int argc, char** argv) {
  // strtoul gives 0 for text that does not begin with a number, so "abc" and "0" both end in the
  // usage message below. With any other argument count the default stands in, and the count itself
  // is checked there.
  size_t entries = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : yomido::bench::LARGE_BOOK_ENTRIES;
  if ((argc != 2 && argc != 3) || entries == 0) {
    std::fprintf(stderr, "usage: %s DIRECTORY [ENTRIES]\n", argv[0]);
    return 2;
  }
  try {
    auto begin = std::chrono::steady_clock::now();
    size_t bytes = yomido::bench::write_large_book(argv[1], entries);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s: %zu entries, %.1f MB, written in %.1f s\n", argv[1], entries,
                static_cast<double>(bytes) / 1e6, seconds);
  } catch (const std::exception& e) {
    // Failures while writing the book end with status 1, apart from the 2 of a wrong call.
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
