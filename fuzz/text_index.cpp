// Text index files from the fuzzer, opened and searched: the first byte
// says whether the checksums are made to match the rest (so that the
// checks of the layout behind them are reached), the rest is the file.
// An index is opened for the book it names itself and searched on the
// kokugo test book; a damaged file must be refused, or searched with the
// library's errors only.
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

#include "reader/library/text_index_file.h"
#include "yomido/text_index.h"

namespace {

std::string path() {
  static const std::string p = "/tmp/yomido-fuzz-text-index-" + std::to_string(::getpid());
  return p;
}

yomido::Book& book() {
  static yomido::Disc disc = yomido::Disc::open(YOMIDO_TEST_DATA "/freepwing/disc");
  static yomido::Book b = disc.book(0);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) yomido::reseal_index_bytes(bytes);
  std::optional<yomido::IndexParts> parts = yomido::read_index_bytes(bytes, nullptr);
  std::ofstream(path(), std::ios::binary | std::ios::trunc) << bytes;
  std::string identity = parts ? std::string(parts->identity) : "";
  std::optional<yomido::TextIndex> index = yomido::TextIndex::open(path(), identity);
  if (parts != std::nullopt) {
    if (!index) __builtin_trap();  // the library refused what the reader took
  }
  if (!index) return 0;
  for (const char* query : {"の", "a", "大作 の", "\"an apple\"", "\xe3"}) {
    try {
      index->search(book(), query, {.limit = 5});
    } catch (const yomido::Error&) {
      // A position the damaged index gives that is outside the book.
    }
  }
  return 0;
}
