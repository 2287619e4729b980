// What every output format is to the export: a book header, the entries in
// book order, and an end that makes the output complete.
#pragma once

#include <memory>
#include <string>

#include "export/entry_list.h"
#include "yomido/yomido.h"

namespace yomido::exporter {

// Makes the text that a writer writes for an entry from the entry alone;
// each thread that formats has one of its own.
class EntryFormatter {
 public:
  virtual ~EntryFormatter() = default;
  virtual void format(const ListedEntry& listed, const Entry& entry, std::string& out) = 0;
};

class FormatWriter {
 public:
  virtual ~FormatWriter() = default;
  virtual void begin(const BookInfo& info, const EntryList& list) = 0;
  // The next entry in book order. A writer with a formatter has it
  // formatted and written at once.
  virtual void entry(const ListedEntry& listed, const Entry& entry) {
    if (!own_formatter_) own_formatter_ = formatter();
    std::string text;
    own_formatter_->format(listed, entry, text);
    write_formatted(text);
  }
  // Throws std::runtime_error when the output could not be written whole.
  virtual void finish() = 0;

  // A writer whose entries are text made from each entry alone gives
  // formatters for it, and takes the formatted text of the entries, in
  // their order, in place of entry().
  virtual std::unique_ptr<EntryFormatter> formatter() const { return nullptr; }
  virtual void write_formatted(const std::string& /*text*/) {}

 private:
  std::unique_ptr<EntryFormatter> own_formatter_;
};

}  // namespace yomido::exporter
