// The processors this process may run on, for programs that spread work
// over threads.
#pragma once

#include <cstddef>

namespace yomido {

size_t usable_processors();

}  // namespace yomido
