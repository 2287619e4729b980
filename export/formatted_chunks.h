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
  ListedEntry listed;  // the entry being made, its strings reused
};

// How much a chunk holds: at most `entries` entries, and none whose text
// starts `span` bytes or more past that of the chunk's first. A thread's
// reads go forward by about `span` times the threads from one chunk to
// its next: well within the gap that the file layer still takes for one
// run of reads (64 KB).
struct ChunkLimits {
  size_t entries = 256;
  int32_t span = 8 << 10;
};

class FormattedChunks {
 public:
  // With one formatting, the chunks are made in this thread as they are
  // asked for; with more, each works in a thread of its own, on every
  // n-th chunk: its reads of the book go forward in steps of a few
  // chunks, which the file layer takes as one run whose pages it lets go
  // behind it, however the threads are scheduled.
  FormattedChunks(std::vector<EntryFormatting> formattings, const EntryList& list, ChunkLimits limits = {});
  ~FormattedChunks();
  FormattedChunks(const FormattedChunks&) = delete;
  FormattedChunks& operator=(const FormattedChunks&) = delete;

  // The next chunk; false after the last.
  bool next(FormattedChunk& out);

 private:
  // Chunks made ahead: slack for a thread that the machine holds back.
  size_t window() const { return 4 * formattings_.size(); }

  void make(EntryFormatting& formatting, size_t chunk, FormattedChunk& out) const;
  void work(size_t first);
  void stop_workers();

  std::vector<EntryFormatting> formattings_;
  const EntryList& list_;
  std::vector<size_t> begins_;  // the first entry of each chunk, then the list's size
  size_t chunks() const { return begins_.size() - 1; }
  size_t taken_ = 0;  // chunks handed out

  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<FormattedChunk> slots_;  // chunk c in slot c % window()
  std::vector<bool> filled_;
  std::exception_ptr failure_;  // what ended a worker
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// How many threads format an export's entries on this machine.
size_t formatting_threads();

}  // namespace yomido::exporter
