// JIS X 0208 codes as the Shift-JIS the program writes.
#pragma once

#include <array>
#include <cstdint>

namespace yomido {

// A code of 0x2121..0x7E7E, compared as a signed 16-bit number: what is
// converted as a JIS X 0208 character.
constexpr bool is_jis_character(uint16_t code) {
  auto signed_code = static_cast<int16_t>(code);
  return signed_code >= 0x2121 && signed_code <= 0x7E7E;
}

namespace jis_detail {

// The conversion of a character, worked out: the high byte gives the lead
// byte, the low byte (whatever its value) the trail byte, which is moved on
// by half a row for the even rows; a trail byte past 0xFF carries into the
// lead byte.
constexpr uint16_t sjis_lead(unsigned h) {
  unsigned lead = (h - 0x21) / 2 + 0x81;
  if (lead >= 0xA0) lead += 0x40;
  return static_cast<uint16_t>(lead << 8);
}

constexpr uint16_t sjis_trail(unsigned h, unsigned l) {
  l += 0x1F;
  if ((h - 0x21) % 2 == 1) l += 0x5E;
  if (l >= 0x7F) l += 1;
  return static_cast<uint16_t>(l);
}

// The same as tables: by the high byte, and by the high byte's parity and
// the low byte.
constexpr std::array<uint16_t, 0x80> lead_table() {
  std::array<uint16_t, 0x80> t{};
  for (unsigned h = 0x21; h <= 0x7E; ++h) t[h] = sjis_lead(h);
  return t;
}

constexpr std::array<std::array<uint16_t, 256>, 2> trail_table() {
  std::array<std::array<uint16_t, 256>, 2> t{};
  for (unsigned l = 0; l < 256; ++l) {
    t[0][l] = sjis_trail(0x22, l);
    t[1][l] = sjis_trail(0x21, l);
  }
  return t;
}

inline constexpr std::array<uint16_t, 0x80> LEAD = lead_table();
inline constexpr std::array<std::array<uint16_t, 256>, 2> TRAIL = trail_table();

}  // namespace jis_detail

// The Shift-JIS form of a code that is_jis_character accepts.
constexpr uint16_t jis_character_to_sjis(uint16_t code) {
  return static_cast<uint16_t>(jis_detail::LEAD[code >> 8] + jis_detail::TRAIL[(code >> 8) & 1][code & 0xFF]);
}

// 0 gives two blanks (0x2020); a code outside 0x2121..0x7E7E, compared as a
// signed 16-bit number, gives "??" (0x3F3F). Only the whole word is tested,
// so a low byte outside 0x21..0x7E is converted all the same.
constexpr uint16_t jis_to_sjis(uint16_t code) {
  if (code == 0) return 0x2020;
  if (!is_jis_character(code)) return 0x3F3F;
  return jis_character_to_sjis(code);
}

// The tables give what the worked-out conversion gives, for every code.
static_assert([] {
  for (unsigned code = 0x2121; code <= 0x7E7E; ++code) {
    unsigned h = code >> 8;
    unsigned l = code & 0xFF;
    if (jis_character_to_sjis(static_cast<uint16_t>(code)) != static_cast<uint16_t>(jis_detail::sjis_lead(h) + jis_detail::sjis_trail(h, l)))
      return false;
  }
  return true;
}());

}  // namespace yomido
