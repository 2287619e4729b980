#include "platform/codeconv.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <iconv.h>

namespace yomido {
namespace {

std::string convert(std::string_view in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  while (src_left > 0) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    // An invalid or unconvertible byte: write "?" and step over it.
    if (dst_left == 0) continue;
    *dst++ = '?';
    --dst_left;
    ++src;
    --src_left;
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  iconv_close(cd);
  return out;
}

// iconv's CP932 form of each character it converts, by code point (built
// at build time by asking iconv for each one).
struct TableEntry {
  uint16_t code_point;
  uint16_t sjis;  // one byte when below 0x100, else two, high byte first
};
constexpr TableEntry sjis_table[] = {
#include "sjis_table.inc"
};

// iconv's code point of each CP932 code that it converts to one character
// of the Basic Multilingual Plane, in the order of the codes.
struct UnicodeEntry {
  uint16_t sjis;  // one byte when below 0x100, else two, high byte first
  uint16_t code_point;
};
constexpr UnicodeEntry unicode_table[] = {
#include "unicode_table.inc"
};

// No entry: U+FFFF is no character, and FFFF no CP932 code.
constexpr uint16_t ABSENT = 0xFFFF;

// Both tables by their key, for a lookup in one step.
constexpr std::array<uint16_t, 0x10000> code_points_by_sjis() {
  std::array<uint16_t, 0x10000> t{};
  t.fill(ABSENT);
  for (const UnicodeEntry& e : unicode_table) t[e.sjis] = e.code_point;
  return t;
}
constexpr std::array<uint16_t, 0x10000> sjis_by_code_point() {
  std::array<uint16_t, 0x10000> t{};
  t.fill(ABSENT);
  for (const TableEntry& e : sjis_table) t[e.code_point] = e.sjis;
  return t;
}
constexpr std::array<uint16_t, 0x10000> CODE_POINT_OF = code_points_by_sjis();
constexpr std::array<uint16_t, 0x10000> SJIS_OF = sjis_by_code_point();

// The next character of well-formed UTF-8 in the Basic Multilingual Plane,
// and its length; 0 for anything else.
size_t next_code_point(std::string_view s, size_t i, uint32_t& cp) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  auto tail = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  uint8_t b = byte(i);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF && tail(i + 1)) {
    cp = (b & 0x1Fu) << 6 | (byte(i + 1) & 0x3Fu);
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF && tail(i + 1) && tail(i + 2)) {
    cp = (b & 0x0Fu) << 12 | (byte(i + 1) & 0x3Fu) << 6 | (byte(i + 2) & 0x3Fu);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  return 0;
}

// The reading of the characters to convert: as they are, or each of
// OTHER_READINGS in its JIS reading as CP932 reads it.
enum class Reading { as_is, book };

uint32_t in_cp932_reading(uint32_t cp);

// The conversion through the table, which is iconv's character by
// character; nullopt when a character is not in it (iconv then converts the
// whole text, and decides what becomes of that character).
std::optional<std::string> convert_by_table(std::string_view utf8, Reading reading = Reading::as_is) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp;
    size_t length = next_code_point(utf8, i, cp);
    if (length == 0) return std::nullopt;
    if (reading == Reading::book) cp = in_cp932_reading(cp);
    uint16_t sjis = cp <= 0xFFFF ? SJIS_OF[cp] : ABSENT;
    if (sjis == ABSENT) return std::nullopt;
    if (sjis > 0xFF) out += static_cast<char>(sjis >> 8);
    out += static_cast<char>(sjis & 0xFF);
    i += length;
  }
  return out;
}

// Writes the UTF-8 form of a character of the Basic Multilingual Plane.
constexpr char* write_utf8(char* to, uint16_t cp) {
  if (cp < 0x80) {
    *to++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *to++ = static_cast<char>(0xC0 | (cp >> 6));
    *to++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *to++ = static_cast<char>(0xE0 | (cp >> 12));
    *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return to;
}


// The JIS X 0208 characters that CP932 reads otherwise than EUC-JP (and the
// JIS standard's own table): CP932 gives the full-width forms of Windows.
struct OtherReading {
  uint16_t sjis;
  uint16_t cp932;  // CP932's code point
  uint16_t jis;    // EUC-JP's code point
};
constexpr OtherReading OTHER_READINGS[] = {
    {0x8160, 0xFF5E, 0x301C},  // 〜 WAVE DASH
    {0x8161, 0x2225, 0x2016},  // ‖ DOUBLE VERTICAL LINE
    {0x817C, 0xFF0D, 0x2212},  // − MINUS SIGN
    {0x8191, 0xFFE0, 0x00A2},  // ¢
    {0x8192, 0xFFE1, 0x00A3},  // £
    {0x81CA, 0xFFE2, 0x00AC},  // ¬
};

// A book's codes read as EUC-JP reads them: CP932's table with the JIS
// code points of OTHER_READINGS.
constexpr std::array<uint16_t, 0x10000> book_code_points_by_sjis() {
  std::array<uint16_t, 0x10000> t = code_points_by_sjis();
  for (const OtherReading& r : OTHER_READINGS) t[r.sjis] = r.jis;
  return t;
}
constexpr std::array<uint16_t, 0x10000> BOOK_CODE_POINT_OF = book_code_points_by_sjis();

constexpr bool is_control(uint16_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

using codeconv_detail::FIRST_TWO_BYTE;

// The UTF-8 of each two-byte code of a book (lead byte 0x80 and above) in
// one step: its bytes from the low byte up, and their count in the high
// byte; 0 where BOOK_CODE_POINT_OF has no character.
constexpr uint32_t packed_utf8(uint16_t cp) {
  char bytes[3] = {};
  auto length = static_cast<uint32_t>(write_utf8(bytes, cp) - bytes);
  return static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8 | static_cast<uint8_t>(bytes[2]) << 16 |
         length << 24;
}

constexpr std::array<uint32_t, 0x10000 - FIRST_TWO_BYTE> book_utf8_by_sjis() {
  std::array<uint32_t, 0x10000 - FIRST_TWO_BYTE> t{};
  for (uint32_t code = FIRST_TWO_BYTE; code < 0x10000; ++code) {
    uint16_t cp = BOOK_CODE_POINT_OF[code];
    if (cp != ABSENT) t[code - FIRST_TWO_BYTE] = packed_utf8(cp);
  }
  return t;
}

// The same for the one-byte codes, control characters left out.
constexpr std::array<uint32_t, 0x100> book_utf8_by_byte() {
  std::array<uint32_t, 0x100> t{};
  for (uint32_t code = 0; code < 0x100; ++code) {
    uint16_t cp = BOOK_CODE_POINT_OF[code];
    if (cp != ABSENT && !is_control(cp)) t[code] = packed_utf8(cp);
  }
  return t;
}

constexpr bool is_lead_byte(uint32_t b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }

}  // namespace

constinit const std::array<uint32_t, 0x10000 - FIRST_TWO_BYTE> codeconv_detail::BOOK_UTF8_OF = book_utf8_by_sjis();
constinit const std::array<uint32_t, 0x100> codeconv_detail::BOOK_BYTE_UTF8_OF = book_utf8_by_byte();

namespace {

// Every two-byte code that is a character begins with a lead byte, and
// none is a control character: a run of such codes needs neither looked
// at. A lead byte alone is no character: one-byte codes and two-byte
// codes cannot be taken for one another.
static_assert([] {
  for (uint32_t code = 0; code < 0x10000; ++code) {
    uint16_t cp = BOOK_CODE_POINT_OF[code];
    if (cp == ABSENT) continue;
    if (code < 0x100 ? is_lead_byte(code) : !is_lead_byte(code >> 8) || is_control(cp)) return false;
  }
  return true;
}());

// The highest code point of the JIS readings: kana and kanji are above.
constexpr uint32_t LAST_JIS_READING = std::max_element(std::begin(OTHER_READINGS), std::end(OTHER_READINGS),
    [](const OtherReading& a, const OtherReading& b) { return a.jis < b.jis; })->jis;

uint32_t in_cp932_reading(uint32_t cp) {
  if (cp > LAST_JIS_READING) return cp;
  for (const OtherReading& r : OTHER_READINGS) {
    if (cp == r.jis) return r.cp932;
  }
  return cp;
}

// Each character of OTHER_READINGS in one reading replaced by its other.
std::string with_reading(std::string_view utf8, bool to_jis) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t length = next_code_point(utf8, i, cp);
    if (length == 0) {
      out += utf8[i++];
      continue;
    }
    const OtherReading* other = nullptr;
    for (const OtherReading& r : OTHER_READINGS) {
      if (cp == (to_jis ? r.cp932 : r.jis)) other = &r;
    }
    if (other) {
      char buffer[4];
      out.append(buffer, write_utf8(buffer, to_jis ? other->jis : other->cp932));
    } else {
      out.append(utf8, i, length);
    }
    i += length;
  }
  return out;
}

// One code that the table lacks: iconv's conversion of it alone, or one
// U+FFFD where iconv converts it to nothing.
void append_unlisted_code(std::string& out, std::string_view code) {
  std::optional<std::string> converted = ExactConverter("UTF-8", "CP932").convert(code);
  out += converted && !converted->empty() ? std::string_view(*converted) : REPLACEMENT_CHARACTER;
}

// Whether control characters become U+FFFD.
enum class Controls { kept, replaced };

// The conversion through a table of code points (iconv's, or the book's
// reading), code by code; a code the table lacks goes to
// append_unlisted_code.
void append_sjis_by_table(std::string& out, std::string_view sjis,
                          const std::array<uint16_t, 0x10000>& code_points = CODE_POINT_OF,
                          Controls controls = Controls::kept) {
  char buffer[768];  // at most three bytes of UTF-8 for each of Shift-JIS
  char* to = buffer;
  for (size_t i = 0; i < sjis.size();) {
    auto lead = static_cast<uint8_t>(sjis[i]);
    bool two = ((lead >= 0x81 && lead <= 0x9F) || lead >= 0xE0) && i + 1 < sjis.size();
    uint16_t code = lead;
    if (two) code = static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(sjis[i + 1]));
    uint16_t cp = code_points[code];
    size_t length = two ? 2 : 1;
    if (cp == ABSENT) {
      out.append(buffer, to);
      to = buffer;
      size_t from = out.size();
      append_unlisted_code(out, sjis.substr(i, length));
      if (controls == Controls::replaced) replace_control_characters(out, from);
    } else if (controls == Controls::replaced && is_control(cp)) {
      to = std::copy(REPLACEMENT_CHARACTER.begin(), REPLACEMENT_CHARACTER.end(), to);
    } else {
      to = write_utf8(to, cp);
    }
    i += length;
    if (to > buffer + sizeof buffer - 6) {
      out.append(buffer, to);
      to = buffer;
    }
  }
  out.append(buffer, to);
}

}  // namespace

std::string utf8_to_sjis(std::string_view utf8) {
  if (std::optional<std::string> converted = convert_by_table(utf8)) return std::move(*converted);
  return convert(utf8, "CP932", "UTF-8");
}
std::string sjis_to_utf8(std::string_view sjis) {
  std::string out;
  append_sjis_as_utf8(out, sjis);
  return out;
}

namespace {

size_t append_codes_as_utf8(std::string& out, const uint16_t* codes, size_t count,
                            const std::array<uint16_t, 0x10000>& code_points) {
  char buffer[768];
  size_t done = 0;
  while (done < count) {
    char* to = buffer;
    size_t end = std::min(count, done + sizeof buffer / 3);
    for (; done < end; ++done) {
      uint16_t cp = code_points[codes[done]];
      if (cp == ABSENT || codes[done] < 0x100) break;
      to = write_utf8(to, cp);
    }
    out.append(buffer, to);
    if (done < end) break;
  }
  return done;
}

}  // namespace

size_t append_sjis_codes_as_utf8(std::string& out, const uint16_t* codes, size_t count) {
  return append_codes_as_utf8(out, codes, count, CODE_POINT_OF);
}

size_t append_book_codes_as_utf8(std::string& out, const uint16_t* codes, size_t count) {
  constexpr size_t CHUNK = 256;
  char buffer[3 * CHUNK];
  size_t done = 0;
  while (done < count) {
    char* to = buffer;
    size_t end = std::min(count, done + CHUNK);
    for (; done < end; ++done) {
      uint32_t utf8 = book_code_utf8(codes[done]);
      if (utf8 == 0) break;
      to = write_book_code_utf8(to, utf8);
    }
    out.append(buffer, to);
    if (done < end) break;
  }
  return done;
}

void append_sjis_as_utf8(std::string& out, std::string_view sjis) { append_sjis_by_table(out, sjis); }

void replace_control_characters(std::string& utf8, size_t from) {
  std::string replaced;
  size_t copied = from;
  for (size_t i = from; i < utf8.size(); ++i) {
    auto c = static_cast<uint8_t>(utf8[i]);
    // C0 controls and DEL, and the C1 controls U+0080..U+009F (C2 80..9F).
    size_t length = c < 0x20 || c == 0x7F ? 1 : 0;
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<uint8_t>(utf8[i + 1]) >= 0x80 &&
        static_cast<uint8_t>(utf8[i + 1]) <= 0x9F) {
      length = 2;
    }
    if (length == 0) continue;
    replaced.append(utf8, copied, i - copied);
    replaced += REPLACEMENT_CHARACTER;
    copied = i + length;
    i += length - 1;
  }
  if (copied == from) return;
  replaced.append(utf8, copied, std::string::npos);
  utf8.replace(from, std::string::npos, replaced);
}

std::string book_sjis_to_utf8(std::string_view sjis) {
  std::string out;
  append_book_sjis_as_utf8(out, sjis);
  return out;
}

void append_book_sjis_as_utf8(std::string& out, std::string_view sjis) {
  append_sjis_by_table(out, sjis, BOOK_CODE_POINT_OF);
}

void append_book_text_as_utf8(std::string& out, std::string_view sjis) {
  append_sjis_by_table(out, sjis, BOOK_CODE_POINT_OF, Controls::replaced);
}


std::string utf8_to_book_sjis(std::string_view utf8) {
  if (std::optional<std::string> converted = convert_by_table(utf8, Reading::book)) return std::move(*converted);
  return convert(with_reading(utf8, false), "CP932", "UTF-8");
}

ExactConverter::ExactConverter(const std::string& to, const std::string& from)
    : cd_(iconv_open(to.c_str(), from.c_str())) {}

ExactConverter::~ExactConverter() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

std::optional<std::string> ExactConverter::convert(std::string_view text) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  std::string out(text.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(text.data());
  size_t left = text.size();
  char* dst = out.data();
  size_t room = out.size();
  while (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1)) {
    if (errno != E2BIG) return std::nullopt;
    size_t used = static_cast<size_t>(dst - out.data());
    out.resize(out.size() * 2);
    dst = out.data() + used;
    room = out.size() - used;
  }
  // A code with shift states ends in its initial state.
  while (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) {
    if (errno != E2BIG) return std::nullopt;
    size_t used = static_cast<size_t>(dst - out.data());
    out.resize(out.size() * 2);
    dst = out.data() + used;
    room = out.size() - used;
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

}  // namespace yomido
