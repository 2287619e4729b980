// What every output format is to the export: a book header, the entries in
// book order, and an end that makes the output complete.
#pragma once

#include "export/entry_list.h"
#include "yomido/yomido.h"

namespace yomido::exporter {

class FormatWriter {
 public:
  virtual ~FormatWriter() = default;
  virtual void begin(const BookInfo& info, const EntryList& list) = 0;
  virtual void entry(const ListedEntry& listed, const Entry& entry) = 0;
  // Throws std::runtime_error when the output could not be written whole.
  virtual void finish() = 0;
};

}  // namespace yomido::exporter
