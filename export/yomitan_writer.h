// A Yomitan dictionary archive (format 3): index.json, term banks of at
// most 10,000 terms, the images of gaiji and colour graphics. Term banks
// and images are written to a staging folder first, so memory stays flat;
// the archive is assembled from it at the end.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/format_writer.h"
#include "export/structured_content.h"

struct zip;

namespace yomido::exporter {

inline constexpr size_t TERMS_PER_BANK = 10000;

struct Term {
  std::string expression;
  std::string reading;
};

// The terms of an entry: one per written form of its heading's よみ【表記】,
// with the reading; a heading without it is the expression, the reading a
// kana key of the entry other than the expression (or none).
std::vector<Term> entry_terms(const ListedEntry& listed);

// The author of index.json from the rights notice's text: its first line
// with a copyright mark, else all its lines joined by spaces.
std::string author_from_notice(const std::string& notice);

class YomitanWriter : public FormatWriter {
 public:
  YomitanWriter(std::string archive_path, Book& book,
                size_t terms_per_bank = TERMS_PER_BANK);
  ~YomitanWriter() override;
  void begin(const BookInfo& info, const EntryList& list) override;
  void entry(const ListedEntry& listed, const Entry& entry) override;
  void finish() override;

 private:
  void add_file(const std::string& name, const std::string& staged);
  std::string stage(const std::string& name, const void* data, size_t size);
  void open_bank();
  void close_bank();
  std::optional<StoredImage> gaiji_image(const Node& node);
  std::optional<StoredImage> graphic_image(const Node& node);
  std::string link_target(int32_t position, const std::string& text);

  std::string archive_path_;
  Book& book_;
  const EntryList* list_ = nullptr;
  nlohmann::json index_;
  std::string staging_;  // the staging folder
  zip* archive_ = nullptr;
  FILE* bank_ = nullptr;
  std::string bank_path_;
  size_t bank_number_ = 0;
  size_t bank_terms_ = 0;
  size_t terms_per_bank_;
  int64_t sequence_ = 0;
  std::map<std::pair<bool, uint16_t>, std::optional<StoredImage>> gaiji_images_;
  std::map<int32_t, std::optional<StoredImage>> graphics_;
  std::vector<std::string> staged_;
};

}  // namespace yomido::exporter
