#include "export/formatted_chunks.h"

#include <algorithm>
#include <system_error>

#include "platform/processors.h"

namespace yomido::exporter {

size_t formatting_threads() {
  // The reading and formatting is most of an export's work; the writing
  // thread waits for it. Three keep it busy; each more costs a book. On
  // two processors two threads format, the writing one mostly asleep.
  size_t n = usable_processors();
  return n >= 2 ? std::min<size_t>(3, n) : 1;
}

FormattedChunks::FormattedChunks(std::vector<EntryFormatting> formattings, const EntryList& list, ChunkLimits limits)
    : formattings_(std::move(formattings)), list_(list) {
  for (size_t i = 0; i < list.size(); ++i) {
    bool full = !begins_.empty() && (i - begins_.back() >= std::max<size_t>(limits.entries, 1) ||
                                     static_cast<int64_t>(list.position(i)) - list.position(begins_.back()) >= limits.span);
    if (begins_.empty() || full) begins_.push_back(i);
  }
  begins_.push_back(list.size());
  for (EntryFormatting& f : formattings_) f.reader = std::make_unique<EntryReader>(*f.book);
  if (formattings_.size() < 2) return;
  slots_.resize(window());
  filled_.assign(window(), false);
  try {
    for (size_t i = 0; i < formattings_.size(); ++i) threads_.emplace_back([this, i] { work(i); });
  } catch (const std::system_error&) {
    // No more threads to be had: the chunks are made in this thread.
    stop_workers();
    formattings_.resize(1);
    failure_ = nullptr;
  }
}

FormattedChunks::~FormattedChunks() { stop_workers(); }

void FormattedChunks::stop_workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void FormattedChunks::make(EntryFormatting& formatting, size_t chunk, FormattedChunk& out) const {
  out.text.clear();
  out.losses.clear();
  out.entries = begins_[chunk + 1] - begins_[chunk];
  ListedEntry& listed = formatting.listed;
  for (size_t i = begins_[chunk]; i < begins_[chunk + 1]; ++i) {
    list_.at(i, listed);
    if (std::optional<Entry> entry = formatting.reader->read(listed, out.losses)) {
      formatting.formatter->format(listed, *entry, out.text);
    }
  }
}

// The worker of formatting `first`: chunks first, first + n, ... each
// made once the one a window before it was taken.
void FormattedChunks::work(size_t first) {
  EntryFormatting& formatting = formattings_[first];
  FormattedChunk made;
  for (size_t chunk = first; chunk < chunks(); chunk += formattings_.size()) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] { return stop_ || chunk < taken_ + window(); });
      if (stop_) return;
    }
    std::exception_ptr failure;
    try {
      make(formatting, chunk, made);
    } catch (...) {
      failure = std::current_exception();  // no memory, say: the export ends
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (failure && !failure_) failure_ = failure;
      std::swap(slots_[chunk % window()], made);
      filled_[chunk % window()] = true;
    }
    ready_.notify_all();
  }
}

bool FormattedChunks::next(FormattedChunk& out) {
  if (taken_ >= chunks()) return false;
  if (threads_.empty()) {
    make(formattings_.front(), taken_++, out);
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  size_t slot = taken_ % window();
  ready_.wait(lock, [&] { return filled_[slot] || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  // The chunk given back in exchange keeps its buffers for the next one
  // made in this slot.
  std::swap(slots_[slot], out);
  filled_[slot] = false;
  ++taken_;
  lock.unlock();
  room_.notify_all();
  return true;
}

}  // namespace yomido::exporter
