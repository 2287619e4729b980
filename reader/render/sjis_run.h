// A run of JIS X 0208 characters, as a book's text holds them (two bytes
// each, row byte first), turned into Shift-JIS: the renderer's hottest
// step, eight characters at a time where the processor has SSE2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reader/book/jis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yomido {

namespace sjis_run_detail {

inline size_t convert_one_by_one(const unsigned char* from, size_t most, char* to) {
  size_t count = 0;
  for (; count < most; ++count, from += 2, to += 2) {
    auto code = static_cast<uint16_t>(from[0] << 8 | from[1]);
    if (!is_jis_character(code)) break;
    uint16_t sjis = jis_character_to_sjis(code);
    to[0] = static_cast<char>(sjis >> 8);
    to[1] = static_cast<char>(sjis & 0xFF);
  }
  return count;
}

#if defined(__SSE2__)

// Swaps the two bytes of each 16-bit lane.
inline __m128i swap_bytes(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

// Converts the eight codes at `from` (jis_character_to_sjis worked out per
// lane) and writes the sixteen bytes to `to`, whatever they hold. Returns
// how many of them, from the first, are characters (8 when all are).
inline size_t convert_eight(const unsigned char* from, char* to) {
  __m128i code = swap_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  // Characters are 0x2121..0x7E7E: code - 0x2121 at most 0x5D5D, unsigned.
  __m128i above = _mm_subs_epu16(_mm_sub_epi16(code, _mm_set1_epi16(0x2121)), _mm_set1_epi16(0x5D5D));
  __m128i inside = _mm_cmpeq_epi16(above, _mm_setzero_si128());
  __m128i high = _mm_srli_epi16(code, 8);
  __m128i low = _mm_and_si128(code, _mm_set1_epi16(0xFF));
  // Lead byte: (high - 0x21) / 2 + 0x81, moved on by 0x40 from 0xA0.
  __m128i lead = _mm_add_epi16(_mm_srli_epi16(_mm_sub_epi16(high, _mm_set1_epi16(0x21)), 1), _mm_set1_epi16(0x81));
  lead = _mm_add_epi16(lead, _mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0x9F)), _mm_set1_epi16(0x40)));
  // Trail byte: low + 0x1F, and 0x5E more on the even rows (high even),
  // one more from 0x7F on; past 0xFF it carries into the lead byte.
  __m128i even_row = _mm_cmpeq_epi16(_mm_and_si128(high, _mm_set1_epi16(1)), _mm_setzero_si128());
  __m128i trail = _mm_add_epi16(_mm_add_epi16(low, _mm_set1_epi16(0x1F)), _mm_and_si128(even_row, _mm_set1_epi16(0x5E)));
  trail = _mm_sub_epi16(trail, _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x7E)));
  // Lead byte first in memory: the lead with the carry in the low byte of
  // each lane, the trail byte in the high one.
  __m128i sjis = _mm_or_si128(_mm_add_epi16(lead, _mm_srli_epi16(trail, 8)), _mm_slli_epi16(trail, 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), sjis);
  auto outside = ~static_cast<unsigned>(_mm_movemask_epi8(inside)) & 0xFFFFu;
  return outside == 0 ? 8 : static_cast<size_t>(__builtin_ctz(outside)) / 2;
}

#endif

}  // namespace sjis_run_detail

// Converts the characters from `from` on, at most `most` of them, into `to`
// (room for 2 * most bytes), up to the first code that is not a character.
// Returns how many were converted; bytes of `to` past them may be written.
inline size_t sjis_run(const unsigned char* from, size_t most, char* to) {
#if defined(__SSE2__)
  size_t count = 0;
  while (most - count >= 8) {
    size_t done = sjis_run_detail::convert_eight(from + 2 * count, to + 2 * count);
    count += done;
    if (done < 8) return count;
  }
  if (count > 0 && count < most) {
    // The last few: the eight that end the run, over some converted already.
    size_t back = most - 8;
    return back + sjis_run_detail::convert_eight(from + 2 * back, to + 2 * back);
  }
  if (count == most) return count;
#endif
  return sjis_run_detail::convert_one_by_one(from, most, to);
}

}  // namespace yomido
