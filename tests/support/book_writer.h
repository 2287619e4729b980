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

// A title field: the JIS codes of a UTF-8 text, padded with zero codes to
// `codes` codes; or, for English mode, the bytes as given, padded with
// zeros to `codes` × 2 bytes. Throws when the text does not fit.
std::string jis_title(const std::string& utf8, size_t codes);
std::string byte_title(const std::string& bytes, size_t size);

// One record of the directory or of a compound definition.
struct SubIndex {
  unsigned id;
  int32_t start, count;
};

// A compound search definition: its title and its sub-indexes.
struct CompoundDefinition {
  std::string title;  // UTF-8, as 15 JIS codes
  std::vector<SubIndex> subs;
  bool english = false;  // title written as 30 single bytes
};

// The bytes of a 0xFF part: the count, then the definitions.
std::string compound_part(const std::vector<CompoundDefinition>& definitions);

enum class Layout { epwing, eb, heibonsha };

// A book of a disc's catalog.
struct CatalogEntry {
  std::string title;      // UTF-8, or bytes when english
  std::string directory;  // at most 8 characters, blank-padded in the file
  bool english = false;
};

// The catalog files: "catalogs" (EPWING), "catalog" (EB), and
// "catalog/catalog1" (Heibonsha, one title).
std::string epwing_catalog(const std::vector<CatalogEntry>& books);
std::string eb_catalog(const std::vector<CatalogEntry>& books);
std::string heibonsha_catalog(const std::string& title, bool english = false);

// One file of a book spread over several: it begins at block `start`.
struct SplitFile {
  int32_t start;
  std::string name;
};

// The Heibonsha disc's files, as the reader's built-in table has them.
std::vector<SplitFile> heibonsha_files();

// Writes a file under root, creating its directories; with upper_case the
// relative path is written in upper case, as on a disc copied from ISO 9660.
void write_disc_file(const std::string& root, const std::string& relative, const std::string& bytes,
                     bool upper_case = false);

// Writes a book spread over files: each file holds the book's bytes from its
// block up to the next file's block (the last up to the book's end); files
// that begin past the book's end are not written. Returns the
// file-definition table, one "%6ld,\t%s\n" line per file, as tblmake writes it.
std::string write_split_book(const std::string& root, const std::string& book, const std::vector<SplitFile>& files,
                             bool upper_case = false);

// A whole disc: the catalog and each book's main file under its directory
// ("<dir>/data/honmon" for EPWING, "<dir>/start" for EB); a Heibonsha disc
// has one book, spread over the files of heibonsha_files().
struct DiscBook {
  CatalogEntry entry;
  std::string book;  // the bytes of the book (a BookImage's bytes)
};

struct Disc {
  Layout layout = Layout::epwing;
  std::vector<DiscBook> books;
  // Further files, by path relative to the disc.
  std::vector<std::pair<std::string, std::string>> files;

  // The path of a book's main file relative to the disc, in lower case.
  static std::string main_file(Layout layout, const std::string& directory);
  void write(const std::string& root, bool upper_case = false) const;
};

}  // namespace yomido::test
