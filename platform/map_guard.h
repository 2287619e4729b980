// Reading a file's memory map without dying of a cut file: a page of a map
// that the file no longer holds faults (SIGBUS) when touched. While a map is
// watched, such a page is replaced by a page of zeros and the map is marked
// cut; the reader of the map asks for the mark at its next step and reads
// the file from then on, as it now is.
#pragma once

#include <atomic>
#include <cstddef>

namespace yomido {

class MapGuard {
 public:
  // As many maps as the process watches at once; a map beyond them is not
  // watched, and its file is read instead.
  static constexpr size_t MAPS = 4096;

  MapGuard() = default;
  ~MapGuard() { stop(); }
  MapGuard(const MapGuard&) = delete;
  MapGuard& operator=(const MapGuard&) = delete;

  // Watches the `length` bytes of a read-only map from `base`, until stop()
  // (to be called before the map goes). False when MAPS maps are watched
  // already. Safe against other threads' watch and stop; the fault handler
  // is installed on the first call, and passes on every fault outside the
  // watched maps.
  bool watch(const void* base, size_t length);
  void stop();

  // Whether a page of the map faulted since watch(): the file was cut below
  // it, and that page reads as zeros. Only the thread that reads the map
  // needs to ask: the fault happened on it, and the mark is seen in order.
  bool cut() const {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return cut_ && cut_->load(std::memory_order_relaxed);
  }

  // Touches the byte at `at` in the map, so that its page faults now when
  // the file no longer holds it; then cut() as above.
  bool touch_cut(const unsigned char* at) const {
    (void)*static_cast<const volatile unsigned char*>(at);
    return cut();
  }

 private:
  size_t slot_ = MAPS;
  const std::atomic<bool>* cut_ = nullptr;
};

// The system's page size.
size_t page_size();

}  // namespace yomido
