// The keyword as index keys: the conversion of a typed word, the kana fold,
// key printing and the two cuts.
#include <gtest/gtest.h>

#include <cstdio>

#include "reader/core/errors.h"
#include "reader/search/normalise.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"
#include "tests/support/book_writer.h"
#include "tests/support/run.h"

namespace yomido::test {
namespace {

// Key bytes from 16-bit codes, row byte first.
std::string codes(std::initializer_list<unsigned> list) {
  Bytes b;
  for (unsigned c : list) b.u16(c);
  return b.data;
}

// Key bytes of a text of JIS X 0208 characters.
std::string jis(const std::string& utf8) { return Bytes().jis(utf8).data; }

// Gives the position within a JIS row, so hiragana and katakana share values: か is 0x242B and カ
// 0x252B, both 0x2B. An empty string makes at(0) throw.
uint8_t low_byte(const std::string& one_char) { return static_cast<uint8_t>(jis_codes(one_char).at(0) & 0xFF); }

// Makes keys readable in failure messages. The loop variable is unsigned char because a signed
// byte such as 0xA1 would print as FFFFFFA1 and overrun the room of two digits, a space and the
// terminator.
std::string hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

struct Fixture {
  ConsoleReader r;
  explicit Fixture(int index_id, uint32_t flags = 0) {
    r.settings.index_id = static_cast<int16_t>(index_id);
    set_debug_word(r, flags);
  }
  // The key, or "error N" when the word is refused.
  std::string word(const std::string& typed) {
    // Three outcomes share one string, so a case needs one comparison. "nothing" means the
    // function returned no key, which differs from an empty key: "+-." under DF_NO_SYMBOLS gives
    // "".
    try {
      std::optional<std::string> key = normalise_word(r, typed);
      return key ? *key : "nothing";
    } catch (const ReaderError& e) {
      return "error " + std::to_string(e.number);
    }
  }
};

TEST(NormaliseWord, JapaneseForward) {
  struct Case {
    std::string typed;
    uint32_t flags;
    std::string key;
  } cases[] = {
      {"abc", 0, codes({0x2341, 0x2342, 0x2343})},
      {"ABC", 0, codes({0x2341, 0x2342, 0x2343})},
      {"a1", 0, codes({0x2341, 0x2331})},
      // Half-width katakana: the sound marks stay apart, and carry no
      // symbol bit.
      {"\xB6\xDE\xB0\xC4\xDE", 0, codes({0x252B, 0x212B, 0x213C, 0x2548, 0x212B})},
      {"\xB6\xDE\xB0\xC4\xDE", DF_NO_SYMBOLS, codes({0x252B, 0x212B, 0x213C, 0x2548, 0x212B})},
      {"A+B", 0, codes({0x2341, 0x215C, 0x2342})},
      {"A+B", DF_NO_SYMBOLS, codes({0x2341, 0x2342})},
      {"#$%&@\\!", DF_NO_SYMBOLS, codes({0x2174, 0x2170, 0x2173, 0x2175, 0x2177, 0x216F, 0x212A})},
      {"+-.", DF_NO_SYMBOLS, ""},
      {" ", 0, codes({0x2121})},
      {sj("漢字かな"), 0, jis("漢字かな")},
      {sj("カタカナ"), 0, jis("カタカナ")},
      {"[A121]" + sj("あ"), 0, codes({0xA121, 0x2422})},
      {"[a121]", 0, codes({0xA121})},
      {"[12345]", 0, codes({0x2345})},  // earlier digits shift out
      // A 0 character ends the key: "[]", a byte without a full-width
      // form, a pair outside the Shift-JIS rule.
      {"a[]b", 0, codes({0x2341})},
      {"a\x01" "b", 0, codes({0x2341})},
      {"a\x7F" "b", 0, codes({0x2341})},
      {"a\xFD" "b", 0, codes({0x2341})},
      {"a\xF0\x40" "b", 0, codes({0x2341})},
      {"a\x81\x7F" "b", 0, codes({0x2341})},
      {"a\x81\x3F" "b", 0, codes({0x2341})},
      // A code whose high byte is 0 ends it as well; a low byte of 0 ends
      // it after its high byte.
      {"a[A1]", 0, codes({0x2341})},
      {"a[A100]b", 0, codes({0x2341}) + "\xA1"},
      // Shift-JIS across the lead byte ranges.
      {"\x81\x40\x81\x80\x9F\xFC\xE0\x40\xEF\xFC", 0, codes({0x2121, 0x2160, 0x5E7E, 0x5F21, 0x7E7E})},
  };
  // A new reader for each case keeps one case's flags out of the next. A refused word would show
  // here as the hex bytes of the text "error N".
  for (const Case& c : cases) {
    Fixture f(0x91, c.flags);
    EXPECT_EQ(hex(f.word(c.typed)), hex(c.key)) << hex(c.typed);
  }
}

// Whole two-byte codes change places, not bytes: かな is 24 2B 24 4A and its key 24 4A 24 2B.
// Reversal also explains the 0 cases: あ, 0, い, う turns into う, い, 0, あ, and the key ends at the 0.
TEST(NormaliseWord, JapaneseSuffixReversesCharacters) {
  struct Case {
    std::string typed, key;
  } cases[] = {
      {sj("かな"), jis("なか")},
      {"abc", codes({0x2343, 0x2342, 0x2341})},
      {"[A121]" + sj("あ"), codes({0x2422, 0xA121})},
      // Only the characters after a 0 character are kept.
      {sj("あ") + "[]" + sj("いう"), jis("うい")},
      {sj("あ") + "[]" + sj("い") + "[0]" + sj("うえお"), jis("おえう")},
  };
  for (const Case& c : cases) {
    Fixture f(0x71);
    EXPECT_EQ(hex(f.word(c.typed)), hex(c.key)) << hex(c.typed);
  }
}

// Direction alone selects the error number, so each word is tried on a forward and a suffix index.
// Validation covers the whole word, even the part behind a 0 character that would not reach a
// forward key.
TEST(NormaliseWord, BadCharactersByDirection) {
  struct Case {
    std::string typed;
    int forward, suffix;
  } cases[] = {
      {sj("あ") + "\x82", ERR_SPLIT_CHAR, ERR_SUFFIX_SPLIT_CHAR},
      {"\xE0", ERR_SPLIT_CHAR, ERR_SUFFIX_SPLIT_CHAR},
      {"[A121", ERR_OPEN_CODE, ERR_SUFFIX_OPEN_CODE},
      {"[A1x]", ERR_OPEN_CODE, ERR_SUFFIX_OPEN_CODE},
      {"[", ERR_OPEN_CODE, ERR_SUFFIX_OPEN_CODE},
      // A bad character after a 0 character is still found.
      {"a[]b[", ERR_OPEN_CODE, ERR_SUFFIX_OPEN_CODE},
  };
  for (const Case& c : cases) {
    Fixture forward(0x91), suffix(0x71);
    EXPECT_EQ(forward.word(c.typed), "error " + std::to_string(c.forward)) << hex(c.typed);
    EXPECT_EQ(suffix.word(c.typed), "error " + std::to_string(c.suffix)) << hex(c.typed);
    // With errors ignored the word gives no key at all.
    Fixture ignored(0x91, DF_IGNORE_ERRORS);
    EXPECT_EQ(ignored.word(c.typed), "nothing");
  }
}

// Forward keys for 0x90 and 0x91 gain a closing space; the 0x71, 0x80 and 0xA1 keys do not. Only
// ASCII letters change case: in the last row the bytes 82 A0 pass through and z becomes Z.
TEST(NormaliseWord, EnglishModeTakesBytesUpperCased) {
  struct Case {
    int index_id;
    std::string typed, key;
  } cases[] = {
      {0x91, "abc", "ABC "},
      {0x90, "Abc", "ABC "},
      {0x71, "abc", "CBA"},
      {0x80, "abc", "ABC"},
      {0xA1, "a[b", "A[B"},  // no hex codes, no errors
      {0x91, "\x82\xA0z", "\x82\xA0Z "},
  };
  for (const Case& c : cases) {
    Fixture f(c.index_id, DF_ENGLISH);
    EXPECT_EQ(f.word(c.typed), c.key) << c.typed;
  }
}

// The 300 letters exceed the 255 two-byte codes that fill 510 bytes. A forward key drops the
// word's end, a suffix key its beginning: letters 299 down to 45 remain, so it starts with n (299
// % 26 = 13) and ends with t (45 % 26 = 19). The 600 English letters are cut to 510, which leaves
// room for the closing space.
TEST(NormaliseWord, LongWordsKeepWhatTheKeyBufferHolds) {
  std::string letters;
  for (int i = 0; i < 300; ++i) letters += static_cast<char>('a' + i % 26);
  Fixture forward(0x91), suffix(0x71), english(0x91, DF_ENGLISH);
  std::string f = forward.word(letters), s = suffix.word(letters), e = english.word(letters + letters);
  // The sizes are asserted, not just expected, because substr(508) throws on a shorter key and
  // back() needs a non-empty one.
  ASSERT_EQ(f.size(), 510u);
  ASSERT_EQ(s.size(), 510u);
  EXPECT_EQ(f.substr(0, 2), codes({0x2341}));                             // the word's first letter
  EXPECT_EQ(s.substr(0, 2), codes({0x2341 + 299 % 26}));          // its last letter
  EXPECT_EQ(s.substr(508), codes({0x2341 + 45 % 26}));                   // the 255th from the end
  ASSERT_EQ(e.size(), 511u);
  EXPECT_EQ(e.back(), ' ');
}

// Only low bytes are compared, so katakana can stand beside hiragana: ヴ is 0x2574 and う 0x2426,
// giving 0x74 to 0x26. The last pairs fold to themselves, ゐ and ゑ among them.
TEST(KanaTables, FoldAsListed) {
  // Each pair: a letter and the plain hiragana it folds to.
  const char* pairs[] = {"ぁあ", "ぃい", "ぅう", "ぇえ", "ぉお", "がか", "ぎき", "ぐく", "げけ", "ごこ",
                         "ざさ", "じし", "ずす", "ぜせ", "ぞそ", "だた", "ぢち", "っつ", "づつ", "でて",
                         "どと", "ばは", "ぱは", "びひ", "ぴひ", "ぶふ", "ぷふ", "べへ", "ぺへ", "ぼほ",
                         "ぽほ", "ゃや", "ゅゆ", "ょよ", "ゎわ", "ヴう", "ヵか", "ヶけ",
                         "ゐゐ", "ゑゑ", "をを", "んん", "かか", "ほほ"};
  for (const char* p : pairs) {
    std::vector<uint16_t> c = jis_codes(p);
    EXPECT_EQ(kana_fold(c[0] & 0xFF), c[1] & 0xFF) << p;
  }
  // 0x20 and 0x77 lie just outside the kana positions 0x21 to 0x76 and come back unchanged.
  EXPECT_EQ(kana_fold(0x20), 0x20);
  EXPECT_EQ(kana_fold(0x77), 0x77);
}

TEST(KanaTables, VowelOfEveryKana) {
  struct Group {
    const char* vowel;
    const char* letters;
  } groups[] = {
      {"あ", "ぁあかがさざただなはばぱまゃやらゎわヵ"},
      {"い", "ぃいきぎしじちぢにひびぴみりゐ"},
      {"う", "ぅうくぐすずっつづぬふぶぷむゅゆるヴ"},
      {"え", "ぇえけげせぜてでねへべぺめれゑヶ"},
      {"お", "ぉおこごそぞとどのほぼぽもょよろを"},
      {"ん", "ん"},
  };
  // Indexed by low byte, with 0x76 (ヶ) as the highest slot. A letter added to the groups must stay
  // within that range.
  std::vector<bool> seen(0x77, false);
  for (const Group& g : groups) {
    for (uint16_t code : jis_codes(g.letters)) {
      uint8_t low = code & 0xFF;
      EXPECT_EQ(kana_vowel(low), low_byte(g.vowel)) << std::hex << code;
      seen[low] = true;
    }
  }
  // Checks the lists themselves: a kana left out of every group fails here instead of going
  // untested.
  for (unsigned b = 0x21; b <= 0x76; ++b) EXPECT_TRUE(seen[b]) << std::hex << b;
}

// The key holds finished index bytes, so these cases exercise the fold without the typed-word
// conversion before it.
struct KanaCase {
  const char* name;
  int index_id;
  uint32_t flags;
  std::string key, folded;
};

// A long vowel mark becomes the vowel of the neighbouring code's low byte, whatever that code is.
// In かーー the second mark looks at the first, 0x213C; 0x3C is the position of ぜ, hence え. With no
// neighbour, or a low byte above 0x76 as in 0x237A, the mark is dropped.
TEST(NormaliseKana, FoldsKanaAndDropsTheRest) {
  KanaCase cases[] = {
      {"long vowel", 0x90, 0, jis("カーブ"), jis("かあふ")},
      {"small and voiced", 0x90, 0, jis("がっこう"), jis("かつこう")},
      {"kanji only", 0x90, 0, jis("漢字"), ""},
      {"latin upper-cased", 0x90, 0, jis("abcXYZ1"), jis("ABCXYZ1")},
      {"mixed", 0x90, 0, jis("漢あ・カ"), jis("あか")},
      // In a reversed key the mark's preceding letter comes after it.
      {"suffix long vowel", 0x70, 0, jis("ブーカ"), jis("ふあか")},
      {"mark first", 0x90, 0, jis("ーあ"), jis("あ")},
      {"mark last of a suffix key", 0x70, 0, jis("あー"), jis("あ")},
      {"mark after mark", 0x90, 0, jis("かーー"), jis("かあえ")},
      {"mark after kanji", 0x90, 0, jis("漢ー"), jis("い")},            // 0x3441: ち's vowel
      {"mark after low byte out of range", 0x90, 0, jis("zー"), jis("Z")},  // 0x237A
      {"conditional keeps voicing", 0x90, DF_CONDITIONAL, jis("ガッコウ"), jis("がっこう")},
      {"gaiji left out", 0x90, 0, codes({0xA121, 0x2422}), jis("あ")},
  };
  for (const KanaCase& c : cases) {
    Fixture f(c.index_id, c.flags);
    // Passed as a copy because normalise_kana may rewrite its argument, as it does under
    // DF_HEIBONSHA.
    std::string key = c.key;
    EXPECT_EQ(hex(normalise_kana(f.r, key)), hex(c.folded)) << c.name;
    EXPECT_EQ(key, c.key) << c.name;  // the key itself is left alone
  }
}

// Two results come from one call. The key itself only moves from katakana to hiragana, keeping 漢
// and the voiced が; the returned string is folded further, losing 漢 and turning が into か.
TEST(NormaliseKana, HeibonshaTurnsTheKeyToHiragana) {
  Fixture f(0x90, DF_HEIBONSHA);
  std::string key = jis("カタ漢ガ");
  EXPECT_EQ(hex(normalise_kana(f.r, key)), hex(jis("かたか")));
  EXPECT_EQ(hex(key), hex(jis("かた漢が")));
}

// English keys are single bytes, not row and cell pairs, so the fold passes them on with their
// closing space.
TEST(NormaliseKana, EnglishModeCopies) {
  Fixture f(0x90, DF_ENGLISH);
  std::string key = "ABC ";
  EXPECT_EQ(normalise_kana(f.r, key), "ABC ");
}

// An output stream into memory.
class Capture {
 public:
  Capture() : file_(open_memstream(&buffer_, &size_)) { stream_.emplace(file_, false); }
  // The order matters: the stream goes first, while its file is still open, then fclose, which may
  // still write to the buffer, and last the buffer, which open_memstream leaves to the caller to
  // free.
  ~Capture() {
    stream_.reset();
    std::fclose(file_);
    std::free(buffer_);
  }
  OutputStream& stream() { return *stream_; }
  std::string text() {
    // The buffer pointer and size are only up to date after a flush or close of the file, so the
    // flush must come before they are read.
    stream_->flush();
    return std::string(buffer_, size_);
  }

 private:
  // These two must stay declared before file_. Members are initialised in declaration order, so
  // placed later their initialisers would overwrite what open_memstream had stored.
  char* buffer_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
  std::optional<OutputStream> stream_;
};

// A code starting with 0xA1 is written in the bracket form that can also be typed. A lone last
// byte counts as a high byte with 00 after it, so A1 prints as [A100].
TEST(PrintKey, WritesEachCodeAsText) {
  struct Case {
    uint32_t flags;
    std::string key, text;
  } cases[] = {
      {0, jis("あＡ漢"), sj("あＡ漢")},
      {0, codes({0xA121, 0x2422}), "[A121]" + sj("あ")},
      {0, codes({0x2422}) + "\xA1", sj("あ") + "[A100]"},
      {DF_ENGLISH, "ABC ", "ABC "},
  };
  for (const Case& c : cases) {
    Fixture f(0x91, c.flags);
    Capture out;
    print_key(f.r, out.stream(), c.key);
    EXPECT_EQ(out.text(), c.text) << hex(c.key);
  }
}

// Uncut, the 255 codes would take 1530 bytes. An 86th code would end at byte 516, so the text
// stops at 510 and its last code is whole.
TEST(PrintKey, LongTextIsCutAtACharacter) {
  Fixture f(0x91);
  std::string key;
  for (int i = 0; i < 255; ++i) key += codes({0xA121});
  Capture out;
  print_key(f.r, out.stream(), key);
  std::string text = out.text();
  EXPECT_EQ(text.size(), 510u);  // 85 codes of 6 bytes fit in 511
  EXPECT_EQ(text.substr(504), "[A121]");
}

// The typed word decides whether a mark is dropped, and the index decides from which end: the
// key's last code for 0x90, its first for 0x70, where the word is reversed. Hence the half-width
// row keeps its mark although its key equals that of the first row.
TEST(KeyAdjustments, HeibonshaDropsATrailingLongVowelMark) {
  struct Case {
    int index_id;
    uint32_t flags;
    std::string typed, key, after;
  } cases[] = {
      {0x90, DF_HEIBONSHA, sj("カー"), jis("カー"), jis("カ")},
      {0x70, DF_HEIBONSHA, sj("カー"), jis("ーカ"), jis("カ")},
      {0x80, DF_HEIBONSHA, sj("カー"), jis("カー"), jis("カー")},
      {0x90, 0, sj("カー"), jis("カー"), jis("カー")},
      {0x90, DF_HEIBONSHA, sj("ーカ"), jis("ーカ"), jis("ーカ")},
      {0x90, DF_HEIBONSHA, "\xB6\xB0", jis("カー"), jis("カー")},  // half-width ｰ is another byte
  };
  for (const Case& c : cases) {
    Fixture f(c.index_id, c.flags);
    std::string key = c.key;
    drop_trailing_long_vowel(f.r, c.typed, key);
    EXPECT_EQ(hex(key), hex(c.after)) << c.index_id << " " << hex(c.typed);
  }
}

// The cut works on bytes, two for each unit of length: 2 keeps 4 bytes, which is きょ in Japanese
// but ABCD in English, where the closing space goes too. Zero, negative and over-long lengths
// leave the key whole.
TEST(KeyAdjustments, LengthCutKeepsTheFirstCharacters) {
  struct Case {
    int length;
    std::string key, after;
  } cases[] = {
      {2, jis("きょうと"), jis("きょ")},
      {2, jis("とうょき"), jis("とう")},  // a suffix key: the word's last two
      {0, jis("きょうと"), jis("きょうと")},
      {-1, jis("きょうと"), jis("きょうと")},
      {9, jis("きょうと"), jis("きょうと")},
      {2, "ABCDE ", "ABCD"},  // English mode: 2 × L letters
  };
  for (const Case& c : cases) {
    Fixture f(0x91);
    f.r.settings.max_search_length = static_cast<int16_t>(c.length);
    std::string key = c.key;
    cut_key_length(f.r, key);
    EXPECT_EQ(hex(key), hex(c.after)) << c.length;
  }
}

}  // namespace
}  // namespace yomido::test
