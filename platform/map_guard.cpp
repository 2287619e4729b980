#include "platform/map_guard.h"

#include <cerrno>
#include <csignal>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace yomido {
namespace {

// A watched map, one slot of the table that the fault handler looks
// through. A thread owns a slot from taking it until it gives it back, and
// alone writes its range; the handler reads the range as a sequence lock
// allows (an odd version: being written, and then not the range of a fault,
// since a map is touched only while watched).
struct Watched {
  std::atomic<bool> taken{false};
  std::atomic<uint32_t> version{0};
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> cut{false};
};

Watched watched[MapGuard::MAPS];
// Slots below this may be taken: the handler looks no further.
std::atomic<size_t> slots_used{0};

static_assert(std::atomic<uintptr_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the fault handler reads the table");

void set_range(Watched& w, uintptr_t begin, uintptr_t end) {
  uint32_t v = w.version.load(std::memory_order_relaxed);
  w.version.store(v + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  w.begin.store(begin, std::memory_order_relaxed);
  w.end.store(end, std::memory_order_relaxed);
  w.version.store(v + 2, std::memory_order_release);
}

// The watched map that holds the address, or null.
Watched* watcher_of(uintptr_t at) {
  size_t used = slots_used.load(std::memory_order_acquire);
  for (size_t i = 0; i < used; ++i) {
    Watched& w = watched[i];
    uint32_t v = w.version.load(std::memory_order_acquire);
    if (v & 1) continue;
    uintptr_t begin = w.begin.load(std::memory_order_relaxed);
    uintptr_t end = w.end.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (w.version.load(std::memory_order_relaxed) != v) continue;
    if (at >= begin && at < end) return &w;
  }
  return nullptr;
}

// Puts a page of zeros, read-only, in place of the page that holds `at`.
bool zero_page(uintptr_t at) {
  uintptr_t page = at & ~(uintptr_t{page_size()} - 1);
  void* got = ::mmap(reinterpret_cast<void*>(page), page_size(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                     -1, 0);
  return got != MAP_FAILED;
}

struct sigaction previous;

void on_bus_error(int sig, siginfo_t* info, void* context) {
  int saved = errno;
  Watched* w = watcher_of(reinterpret_cast<uintptr_t>(info->si_addr));
  if (w && zero_page(reinterpret_cast<uintptr_t>(info->si_addr))) {
    // The access is made again on return, and reads the zeros.
    w->cut.store(true, std::memory_order_relaxed);
    errno = saved;
    return;
  }
  errno = saved;
  // Not a watched map's fault: what was there before acts on it.
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  } else {
    // Ends the program as it would have ended without the handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

void install_handler() {
  page_size();
  struct sigaction action = {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previous);
}

}  // namespace

size_t page_size() {
  static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

bool MapGuard::watch(const void* base, size_t length) {
  static const bool installed = (install_handler(), true);
  (void)installed;
  stop();
  for (size_t i = 0; i < MAPS; ++i) {
    Watched& w = watched[i];
    bool free = false;
    if (w.taken.load(std::memory_order_relaxed) ||
        !w.taken.compare_exchange_strong(free, true, std::memory_order_acquire))
      continue;
    size_t used = slots_used.load();
    while (used < i + 1 && !slots_used.compare_exchange_weak(used, i + 1)) {
    }
    w.cut.store(false, std::memory_order_relaxed);
    auto begin = reinterpret_cast<uintptr_t>(base);
    set_range(w, begin, begin + length);
    slot_ = i;
    cut_ = &w.cut;
    return true;
  }
  return false;
}

void MapGuard::stop() {
  if (slot_ == MAPS) return;
  Watched& w = watched[slot_];
  set_range(w, 0, 0);
  w.taken.store(false, std::memory_order_release);
  slot_ = MAPS;
  cut_ = nullptr;
}

}  // namespace yomido
