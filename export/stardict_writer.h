// A StarDict 3.0.0 dictionary of a book: NAME.ifo, NAME.idx, NAME.syn and
// NAME.dict.dz in a folder, with the pictures and gaiji images its
// definitions show under res/. Each distinct key of the book's indexes is
// one word whose definition holds every entry the key finds, in book
// order; keys that find the same entries share one definition, the first
// of them in the dictionary's order its word in .idx, the others in .syn.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/format_writer.h"

namespace yomido::exporter {

// The order StarDict clients search .idx and .syn in: ASCII letters
// folded to lower case (g_ascii_strcasecmp), ties by the bytes (strcmp).
int stardict_compare(std::string_view a, std::string_view b);

// The dictionary's NAME from a book's directory: lower case, and only
// letters, digits, '_' and '-' (others become '_'), "book" when empty.
std::string stardict_name(const std::string& directory);

// The files under res/ that a definition shows: a gaiji's PNG image and a
// colour graphic as the book stores it (type 0x1209 JPEG, else BMP).
std::string stardict_gaiji_file(const std::string& name, uint16_t code, bool full_width);
std::string stardict_graphic_file(const std::string& name, int32_t position, uint16_t type);

// Longest word StarDict takes, in bytes; longer keys are left out.
inline constexpr size_t STARDICT_MAX_WORD = 255;

class StardictWriter : public FormatWriter {
 public:
  StardictWriter(std::string folder, std::string name, Book& book);
  ~StardictWriter() override;
  void begin(const BookInfo& info, const EntryList& list) override;
  void finish() override;
  std::unique_ptr<EntryFormatter> formatter() const override;
  void write_formatted(const std::string& text) override;

 private:
  // A key of a written entry: its bytes in keys_, the entry's number.
  struct KeyUse {
    uint64_t prefix;  // the first 8 bytes, folded, big-endian: most comparisons end here
    uint32_t at;
    uint32_t size;
    uint32_t entry;
  };
  // A distinct key: its uses (sorted, one per entry) from `first` on.
  struct Key {
    uint32_t first;
    uint32_t count;
    int64_t word = -1;  // the key (its number) whose definition it shares; itself for a word
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  std::string_view key_text(const KeyUse& use) const { return std::string_view(keys_).substr(use.at, use.size); }
  void take_entry(std::string_view& record);
  void write_gaiji(bool full_width, uint16_t code);
  void unlink_missing_gaiji();
  void write_graphic(int32_t position, uint16_t type);
  std::string path(const std::string& suffix) const;
  std::string part_path(const std::string& suffix) const;
  std::vector<Key> distinct_keys();
  void write_dictionary(std::vector<Key>& keys);
  void write_index_files(const std::vector<Key>& keys);
  void write_ifo(size_t words, size_t synonyms, uint64_t idx_size);

  std::string folder_;
  std::string name_;
  Book& book_;
  const EntryList* list_ = nullptr;
  BookInfo info_;
  std::string bodies_;                                   // each written entry's HTML, back to back
  std::vector<std::pair<size_t, size_t>> body_places_;   // offset and size in bodies_
  std::string keys_;           // the written entries' keys, back to back
  std::vector<KeyUse> uses_;
  std::set<std::pair<bool, uint16_t>> gaiji_written_;
  std::vector<std::pair<bool, uint16_t>> gaiji_missing_;  // those without a bitmap
  std::set<int32_t> graphics_written_;
  std::vector<std::string> parts_;  // files written under a temporary name
};

}  // namespace yomido::exporter
