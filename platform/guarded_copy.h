// Copying from a file's memory map without dying of a cut file: bytes of a
// mapped page that the file no longer holds fault (SIGBUS), and the copy
// reports that instead.
#pragma once

#include <cstddef>

namespace yomido {

// Copies n bytes from src, which lies in a read-only map of a file, to dst.
// False when the map faulted on the way (the file was cut below src + n
// since it was mapped); dst then holds part of the bytes at most. No system
// call: the fault handler is installed once, on the first call, and passes
// on every fault that does not come from a copy in progress.
bool copy_from_map(unsigned char* dst, const unsigned char* src, size_t n);

}  // namespace yomido
