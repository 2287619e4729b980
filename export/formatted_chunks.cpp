#include "export/formatted_chunks.h"

#include <algorithm>
#include <system_error>

#include "platform/processors.h"
#include "yomido/present.h"

namespace yomido::exporter {

size_t formatting_threads() {
  // The reading and formatting is most of an export's work; the writing
  // thread waits for it. Three keep it busy; each more costs a book.
  size_t n = usable_processors();
  return n > 2 ? std::min<size_t>(3, n - 1) : 1;
}

FormattedChunks::FormattedChunks(std::vector<EntryFormatting> formattings, const EntryList& list,
                                 size_t chunk_entries)
    : formattings_(std::move(formattings)), list_(list), chunk_entries_(std::max<size_t>(chunk_entries, 1)),
      chunks_((list.size() + chunk_entries_ - 1) / chunk_entries_) {
  if (formattings_.size() < 2) return;
  slots_.resize(window());
  filled_.assign(window(), false);
  try {
    for (EntryFormatting& f : formattings_) threads_.emplace_back([this, &f] { work(f); });
  } catch (const std::system_error&) {
    // No more threads to be had: the chunks are made in this thread.
    stop_workers();
    formattings_.resize(1);
    claimed_ = 0;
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
  out.skipped.clear();
  size_t begin = chunk * chunk_entries_, end = std::min(list_.size(), begin + chunk_entries_);
  out.entries = end - begin;
  for (size_t i = begin; i < end; ++i) {
    ListedEntry listed = list_.at(i);
    try {
      Entry entry = formatting.book->entry(listed.position);
      listed.heading = heading_text(entry.nodes);
      formatting.formatter->format(listed, entry, out.text);
    } catch (const Error& e) {
      out.skipped.emplace_back(listed.position, e.what());
    }
  }
}

void FormattedChunks::work(EntryFormatting& formatting) {
  FormattedChunk made;
  for (;;) {
    size_t chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] { return stop_ || claimed_ >= chunks_ || claimed_ < taken_ + window(); });
      if (stop_ || claimed_ >= chunks_) return;
      chunk = claimed_++;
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
  if (taken_ >= chunks_) return false;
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
