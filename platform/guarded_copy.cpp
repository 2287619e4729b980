#include "platform/guarded_copy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>

namespace yomido {
namespace {

// The copy in progress on this thread: where its source lies, and where
// the handler returns to when that source faults. Initial-exec, so that the
// handler's reads of them never allocate.
struct Copy {
  const unsigned char* begin;
  const unsigned char* end;
  sigjmp_buf* resume;
};
__attribute__((tls_model("initial-exec"))) thread_local Copy current = {nullptr, nullptr, nullptr};

struct sigaction previous;

void on_bus_error(int sig, siginfo_t* info, void* context) {
  auto* at = static_cast<const unsigned char*>(info->si_addr);
  if (current.resume && at >= current.begin && at < current.end) siglongjmp(*current.resume, 1);
  // Not a copy's fault: what was there before acts on it.
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  } else {
    // Ends the program as it would have ended without the handler (a
    // faulting access would also fault again on return).
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

void install_handler() {
  struct sigaction action = {};
  action.sa_sigaction = on_bus_error;
  // Not deferred: the jump out of the handler leaves SIGBUS unblocked
  // without restoring a signal mask (which would be a system call a copy).
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previous);
}

}  // namespace

bool copy_from_map(unsigned char* dst, const unsigned char* src, size_t n) {
  static const bool installed = (install_handler(), true);
  (void)installed;
  sigjmp_buf resume;
  if (sigsetjmp(resume, 0)) {
    current = {nullptr, nullptr, nullptr};
    return false;
  }
  current = {src, src + n, &resume};
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(dst, src, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  current.resume = nullptr;
  return true;
}

}  // namespace yomido
