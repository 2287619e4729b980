/*
 * Counts the CPUs the calling thread's affinity mask allows.
 */
#include "platform/processors.h"

#include <sched.h>

#include <thread>

namespace yomido {

size_t usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  // This may be 0 when the count is unknown.
  return std::thread::hardware_concurrency();
}

}  // namespace yomido
