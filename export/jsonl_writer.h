// JSON Lines: a first line describing the book, then one object per entry
// (position, heading, keys, text, html, references, graphics, sounds).
#pragma once

#include <cstdio>

#include <nlohmann/json.hpp>

#include "export/format_writer.h"
#include "export/gaiji_names.h"

namespace yomido::exporter {

// The object of one entry.
nlohmann::ordered_json entry_json(const ListedEntry& listed, const Entry& entry, const GaijiNames& gaiji);
// The object of the first line.
nlohmann::ordered_json book_json(const BookInfo& info, size_t entries);

class JsonlWriter : public FormatWriter {
 public:
  JsonlWriter(FILE* out, const GaijiNames& gaiji) : out_(out), gaiji_(gaiji) {}
  void begin(const BookInfo& info, const EntryList& list) override;
  void entry(const ListedEntry& listed, const Entry& entry) override;
  void finish() override;

 private:
  void write_line(const nlohmann::ordered_json& value);
  FILE* out_;
  const GaijiNames& gaiji_;
};

// Plain text: each entry as the reader's text, a blank line between entries.
class TextWriter : public FormatWriter {
 public:
  TextWriter(FILE* out, const GaijiNames& gaiji) : out_(out), gaiji_(gaiji) {}
  void begin(const BookInfo&, const EntryList&) override {}
  void entry(const ListedEntry& listed, const Entry& entry) override;
  void finish() override;

 private:
  FILE* out_;
  const GaijiNames& gaiji_;
  bool first_ = true;
};

}  // namespace yomido::exporter
