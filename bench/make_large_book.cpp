// Writes the benchmarks' large book into a directory: make_large_book DIR.
#include <chrono>
#include <cstdio>
#include <exception>

#include "bench/large_book.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  try {
    auto begin = std::chrono::steady_clock::now();
    size_t bytes = yomido::bench::write_large_book(argv[1]);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s: %zu entries, %.1f MB, written in %.1f s\n", argv[1], yomido::bench::LARGE_BOOK_ENTRIES,
                static_cast<double>(bytes) / 1e6, seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
