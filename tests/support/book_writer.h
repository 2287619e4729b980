// The book writer: builds the bytes of small books for tests. Books are
// written page by page (2048 bytes), numbers big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yomido::test {

inline constexpr size_t PAGE = 2048;

// A growing byte string with big-endian writers.
struct Bytes {
  std::string data;

  Bytes& u8(unsigned v);
  Bytes& u16(unsigned v);
  Bytes& u32(uint32_t v);
  Bytes& raw(const std::string& bytes);
  // The JIS X 0208 codes of a UTF-8 text, two bytes each (ASCII letters and
  // digits as their full-width forms).
  Bytes& jis(const std::string& utf8);
  Bytes& zeros(size_t n);
  // Pads with zeros to the next multiple of n (no-op when aligned).
  Bytes& align(size_t n);
  size_t size() const { return data.size(); }
};

// The JIS X 0208 codes of a UTF-8 text (via EUC-JP); ASCII characters are
// turned into their full-width forms first.
std::vector<uint16_t> jis_codes(const std::string& utf8);

// A book as one file: page 1 is the index directory, the parts follow.
class BookImage {
 public:
  // Appends a part at the next free page and lists it in the directory.
  // Returns its start page. The page count is the pages the bytes fill
  // (at least 1), unless page_count is given.
  int32_t add_part(unsigned id, const std::string& bytes, int32_t page_count = -1);
  // Appends bytes at the next free page without a directory record.
  int32_t place(const std::string& bytes);
  // Adds a directory record by hand (for records that point anywhere).
  void add_record(unsigned id, int32_t start, int32_t count);
  // The page the next part will start at.
  int32_t next_page() const;
  // Book position of byte b of page p.
  static int32_t position(int32_t page, int32_t b = 0) { return (page - 1) * 2048 + b; }

  // Directory page followed by the parts.
  std::string bytes() const;

 private:
  struct Record {
    unsigned id;
    int32_t start, count;
  };
  std::vector<Record> records_;
  std::string body_;  // pages 2, 3, ...
};

}  // namespace yomido::test
