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
#include <unordered_map>
#include <utility>
#include <vector>

#include "export/format_writer.h"
#include "export/gaiji_names.h"

namespace yomido::exporter {

// The order StarDict clients search .idx and .syn in: ASCII letters
// folded to lower case (g_ascii_strcasecmp), ties by the bytes (strcmp).
int stardict_compare(std::string_view a, std::string_view b);

// The dictionary's NAME from a book's directory: lower case, and only
// letters, digits, '_' and '-' (others become '_'), "book" when empty.
std::string stardict_name(const std::string& directory);

// Longest word StarDict takes, in bytes; longer keys are left out.
inline constexpr size_t STARDICT_MAX_WORD = 255;

class StardictWriter : public FormatWriter {
 public:
  StardictWriter(std::string folder, std::string name, Book& book, const GaijiNames& gaiji);
  ~StardictWriter() override;
  void begin(const BookInfo& info, const EntryList& list) override;
  void finish() override;
  std::unique_ptr<EntryFormatter> formatter() const override;
  void write_formatted(const std::string& text) override;

 private:
  struct Word {
    std::string word;
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  void take_entry(std::string_view& record);
  void write_gaiji(bool full_width, uint16_t code);
  void write_graphic(int32_t position);
  std::string path(const std::string& suffix) const;
  std::string part_path(const std::string& suffix) const;
  void write_dictionary(std::vector<Word>& words, std::vector<std::pair<std::string, uint32_t>>& synonyms);
  void write_index_files(const std::vector<Word>& words, const std::vector<std::pair<std::string, uint32_t>>& synonyms);
  void write_ifo(size_t words, size_t synonyms, uint64_t idx_size);

  std::string folder_;
  std::string name_;
  Book& book_;
  const GaijiNames& gaiji_;
  BookInfo info_;
  std::string bodies_;                                   // each written entry's HTML, back to back
  std::vector<std::pair<size_t, size_t>> body_places_;   // offset and size in bodies_
  std::unordered_map<std::string, std::vector<uint32_t>> key_entries_;  // the written entries a key finds
  std::set<std::pair<bool, uint16_t>> gaiji_written_;
  std::set<int32_t> graphics_written_;
  std::vector<std::string> parts_;  // files written under a temporary name
};

}  // namespace yomido::exporter
