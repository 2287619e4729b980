// Eight bytes tested at once: a text scanned a word at a time for the
// bytes that need more than a copy.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace yomido {

constexpr uint64_t BYTE_ONES = 0x0101010101010101u;
constexpr uint64_t BYTE_HIGHS = 0x8080808080808080u;

// The eight bytes at `p` as one word, the first byte the lowest, on any
// machine.
inline uint64_t eight_bytes_at(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The same with the first byte the highest: words that compare as the
// bytes they hold compare one by one.
inline uint64_t eight_bytes_big_endian_at(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// The high bit of each byte of `word` that is 0. Bits above the lowest
// such byte may be set falsely, so only the lowest counts, or whether any
// is set.
constexpr uint64_t zero_bytes(uint64_t word) { return (word - BYTE_ONES) & ~word & BYTE_HIGHS; }

// The same for the bytes equal to `c`.
constexpr uint64_t bytes_equal(uint64_t word, uint8_t c) { return zero_bytes(word ^ (c * BYTE_ONES)); }

}  // namespace yomido
