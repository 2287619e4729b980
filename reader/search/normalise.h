// Turning a typed keyword into index keys, and printing keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reader/book/format.h"

namespace yomido {

struct Reader;
class OutputStream;

// A key holds at most this many bytes (255 two-byte characters, or 510
// letters and the space of a prefix index in English mode).
inline constexpr size_t MAX_KEY_BYTES = 510;
// The printed text of a key is cut to this many bytes.
inline constexpr size_t MAX_PRINTED_KEY = 511;

// The index class that decides the conversion: index_id & 0xF0.
int index_class(const Reader& r);

// The keyword as index bytes, by the class of index_id: JIS X 0208 codes
// (reversed character by character for a suffix index), or upper-case ASCII
// in English mode. A bad character (a lead byte at the end, a "[" code
// without "]") is reported with errors 18 to 21; when that returns, nothing.
std::optional<std::string> normalise_word(Reader& r, const std::string& word);

// The key folded for the kana indexes: katakana to hiragana, small and
// voiced kana to their plain letter, the long vowel mark to its vowel,
// everything but kana, digits and Latin letters left out. In the Heibonsha
// layout the kana of `key` itself become hiragana.
std::string normalise_kana(Reader& r, std::string& key);

// The low byte of the plain hiragana, and of the vowel, of a kana low byte
// 0x21..0x76; other bytes give themselves.
uint8_t kana_fold(uint8_t low);
uint8_t kana_vowel(uint8_t low);

// Writes a key as readable text: English mode the bytes, otherwise the
// text of each character code.
void print_key(Reader& r, OutputStream& stream, const std::string& key);

// The Heibonsha layout's keys do not hold a trailing long vowel mark: when
// the word ends in "ー", the mark's character is dropped from search_key.
void drop_trailing_long_vowel(Reader& r, const std::string& word, std::string& search_key);

// Cuts a key to max_search_length characters (when positive).
void cut_key_length(const Reader& r, std::string& key);

}  // namespace yomido
