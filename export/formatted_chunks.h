// The entries of a list read and formatted in book order, handed out in
// chunks of text: by worker threads, each with a book and a formatter of
// its own, when the machine has processors to spare; else in this thread.
// Only each chunk's text passes from one thread to another.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "export/entry_list.h"
#include "export/format_writer.h"
#include "yomido/yomido.h"

namespace yomido::exporter {

struct FormattedChunk {
  std::string text;    // the formatted entries, in their order
  size_t entries = 0;  // how many entries the chunk covers, skipped ones too
  EntryLosses losses;  // what was lost of them, in order
};

// A book and a formatter, for one thread; the reader of the book's entries
// is made with the chunks.
struct EntryFormatting {
  Book* book;
  std::unique_ptr<EntryFormatter> formatter;
  std::unique_ptr<EntryReader> reader;
};

class FormattedChunks {
 public:
  // With one formatting, the chunks are made in this thread as they are
  // asked for; with more, each works in a thread of its own. A chunk holds
  // `chunk_entries` entries.
  FormattedChunks(std::vector<EntryFormatting> formattings, const EntryList& list,
                  size_t chunk_entries = 64);
  ~FormattedChunks();
  FormattedChunks(const FormattedChunks&) = delete;
  FormattedChunks& operator=(const FormattedChunks&) = delete;

  // The next chunk; false after the last.
  bool next(FormattedChunk& out);

 private:
  size_t window() const { return 2 * formattings_.size(); }  // chunks made ahead

  void make(EntryFormatting& formatting, size_t chunk, FormattedChunk& out) const;
  void work(EntryFormatting& formatting);
  void stop_workers();

  std::vector<EntryFormatting> formattings_;
  const EntryList& list_;
  const size_t chunk_entries_;
  const size_t chunks_;
  size_t taken_ = 0;  // chunks handed out

  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<FormattedChunk> slots_;  // chunk c in slot c % window()
  std::vector<bool> filled_;
  std::exception_ptr failure_;  // what ended a worker
  size_t claimed_ = 0;          // chunks that workers have begun
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// How many threads format an export's entries on this machine.
size_t formatting_threads();

}  // namespace yomido::exporter
