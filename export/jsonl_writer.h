// JSON Lines: a first line describing the book, then one object per entry
// (position, heading, keys, text, html, references, graphics, sounds).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/format_writer.h"
#include "yomido/present.h"

namespace yomido::exporter {

// What an entry's line is made from, kept from one entry to the next so
// that their buffers are reused.
struct EntryScratch {
  std::string text;  // the text and the HTML before they are escaped for JSON
  std::vector<Reference> references;
};

// The object of one entry, written straight into `out`.
void append_entry_json(std::string& out, const ListedEntry& listed, const Entry& entry, EntryScratch& scratch);
std::string entry_json(const ListedEntry& listed, const Entry& entry);
// The object of the first line.
nlohmann::ordered_json book_json(const BookInfo& info, size_t entries);

class JsonlFormatter : public EntryFormatter {
 public:
  JsonlFormatter() = default;
  void format(const ListedEntry& listed, const Entry& entry, std::string& out) override;

 private:
  EntryScratch scratch_;
};

class JsonlWriter : public FormatWriter {
 public:
  explicit JsonlWriter(FILE* out) : out_(out) {}
  void begin(const BookInfo& info, const EntryList& list) override;
  void finish() override;
  std::unique_ptr<EntryFormatter> formatter() const override { return std::make_unique<JsonlFormatter>(); }
  void write_formatted(const std::string& text) override;

 private:
  // Lines go out in writes of about this size.
  static constexpr size_t WRITE_SIZE = size_t{1} << 16;
  void write_out();
  FILE* out_;
  std::string lines_;  // lines not yet written
};

// Each entry as the reader's plain text, a blank line before every entry
// but the first.
class TextFormatter : public EntryFormatter {
 public:
  void format(const ListedEntry& listed, const Entry& entry, std::string& out) override;
};

// Plain text: each entry as the reader's text, a blank line between entries.
class TextWriter : public FormatWriter {
 public:
  explicit TextWriter(FILE* out) : out_(out) {}
  void begin(const BookInfo&, const EntryList&) override {}
  void finish() override;
  std::unique_ptr<EntryFormatter> formatter() const override { return std::make_unique<TextFormatter>(); }
  void write_formatted(const std::string& text) override;

 private:
  FILE* out_;
  bool first_ = true;
};

}  // namespace yomido::exporter
