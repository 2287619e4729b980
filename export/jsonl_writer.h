// JSON Lines: a first line describing the book, then one object per entry
// (position, heading, keys, text, html, references, graphics, sounds).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/entry_text.h"
#include "export/format_writer.h"
#include "export/gaiji_names.h"

namespace yomido::exporter {

// What an entry's line is made from, kept from one entry to the next so
// that their buffers are reused.
struct EntryScratch {
  std::vector<int32_t> ends;
  std::vector<Reference> references;
};

// The object of one entry, written straight into `out`.
void append_entry_json(std::string& out, const ListedEntry& listed, const Entry& entry, const GaijiNames& gaiji,
                       EntryScratch& scratch);
std::string entry_json(const ListedEntry& listed, const Entry& entry, const GaijiNames& gaiji);
// The object of the first line.
nlohmann::ordered_json book_json(const BookInfo& info, size_t entries);

class JsonlFormatter : public EntryFormatter {
 public:
  explicit JsonlFormatter(const GaijiNames& gaiji) : gaiji_(gaiji) {}
  void format(const ListedEntry& listed, const Entry& entry, std::string& out) override;

 private:
  const GaijiNames& gaiji_;
  EntryScratch scratch_;
};

class JsonlWriter : public FormatWriter {
 public:
  JsonlWriter(FILE* out, const GaijiNames& gaiji) : out_(out), gaiji_(gaiji) {}
  void begin(const BookInfo& info, const EntryList& list) override;
  void finish() override;
  std::unique_ptr<EntryFormatter> formatter() const override { return std::make_unique<JsonlFormatter>(gaiji_); }
  void write_formatted(const std::string& text) override;

 private:
  // Lines go out in writes of about this size.
  static constexpr size_t WRITE_SIZE = size_t{1} << 16;
  void write_out();
  FILE* out_;
  const GaijiNames& gaiji_;
  std::string lines_;  // lines not yet written
};

// Each entry as the reader's plain text, a blank line before every entry
// but the first.
class TextFormatter : public EntryFormatter {
 public:
  explicit TextFormatter(const GaijiNames& gaiji) : gaiji_(gaiji) {}
  void format(const ListedEntry& listed, const Entry& entry, std::string& out) override;

 private:
  const GaijiNames& gaiji_;
};

// Plain text: each entry as the reader's text, a blank line between entries.
class TextWriter : public FormatWriter {
 public:
  TextWriter(FILE* out, const GaijiNames& gaiji) : out_(out), gaiji_(gaiji) {}
  void begin(const BookInfo&, const EntryList&) override {}
  void finish() override;
  std::unique_ptr<EntryFormatter> formatter() const override { return std::make_unique<TextFormatter>(gaiji_); }
  void write_formatted(const std::string& text) override;

 private:
  FILE* out_;
  const GaijiNames& gaiji_;
  bool first_ = true;
};

}  // namespace yomido::exporter
