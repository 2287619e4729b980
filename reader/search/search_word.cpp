/*
 * Turns a typed word into index keys, finds the index to search and starts the walk there.
 * prepare_search settles settings.index_id, leaves search_key and normal_key in r.search and
 * returns a start page; 0 means there is nothing to walk. It can change index_id and set
 * DF_CONDITIONAL, so search_word creates a SearchScope beforehand, whose destructor puts index_id
 * and compound_number back and clears the flag, also when an exception passes through.
 */
#include "reader/search/search_word.h"

#include "platform/codeconv.h"
#include "reader/book/format.h"
#include "reader/book/index_directory.h"
#include "reader/core/errors.h"
#include "reader/search/index_walk.h"
#include "reader/search/normalise.h"
#include "reader/state.h"

namespace yomido {
namespace {

constexpr int16_t AUTO_PREFIX = -1;
constexpr uint16_t LONG_VOWEL_MARK = 0x213C;

enum class KeyKind { kana, latin, other };

// Kana (and the long vowel mark) only; symbols, digits and Latin letters
// only; anything else.
KeyKind key_kind(const std::string& key) {
  // The mark 0x213C passes both tests, since its row 0x21 also counts for latin; kana is asked
  // first, so the mark alone is kana.
  bool kana = true, latin = true;
  for (size_t i = 0; i < key.size(); i += 2) {
    auto row = static_cast<uint8_t>(key[i]);
    uint8_t low = i + 1 < key.size() ? static_cast<uint8_t>(key[i + 1]) : 0;
    if (!(row == 0x24 || row == 0x25 || (row << 8 | low) == LONG_VOWEL_MARK)) kana = false;
    if (row < 0x21 || row > 0x23) latin = false;
  }
  return kana ? KeyKind::kana : latin ? KeyKind::latin : KeyKind::other;
}

int32_t find_start(Reader& r, PartDirectory* parts) {
  int16_t id = r.settings.compound_number > 0 ? index::COMPOUND_DEFINITIONS : r.settings.index_id;
  return parts ? parts->find(r, id) : find_index(r, id);
}

void trace_keys(Reader& r, const std::string& word) {
  OutputStream& out = r.io.output();
  out.printf("KEY=0x%02X\n", static_cast<unsigned>(static_cast<uint16_t>(r.settings.index_id)));
  out.printf(SJ("flags=%lX.\n str=%s.\n検索=").c_str(), static_cast<unsigned long>(all_flags(r)),
             word.c_str());
  print_key(r, out, *r.search.search_key);
  out.write(SJ(".\n正規="));
  print_key(r, out, *r.search.normal_key);
  out.write(".\n");
}

}  // namespace

SearchScope::SearchScope(Reader& r)
    : r_(r), index_id_(r.settings.index_id), compound_number_(r.settings.compound_number) {}

SearchScope::~SearchScope() {
  r_.settings.index_id = index_id_;
  r_.settings.compound_number = compound_number_;
  set_flag(r_, DF_CONDITIONAL, false);
}

int32_t prepare_search(Reader& r, const std::string& word, PartDirectory* parts) {
  Settings& s = r.settings;
  bool automatic = s.index_id < 0;
  if (automatic) s.index_id = s.index_id == AUTO_PREFIX ? index::PREFIX : index::SUFFIX;

  r.search.search_key = normalise_word(r, word);
  if (!r.search.search_key || r.search.search_key->empty()) return 0;
  std::string& search_key = *r.search.search_key;

  if (automatic && !has_flag(r, DF_ENGLISH)) {
    KeyKind kind = key_kind(search_key);
    if (kind == KeyKind::kana) --s.index_id;
    else if (kind == KeyKind::latin) ++s.index_id;
  }

  int32_t start = find_start(r, parts);
  if (start == 0) {
    // Keeps the class and falls back to low digit 1, so 0x90 becomes 0x91. An automatic kana
    // choice that lands here no longer has low digit 0, so its normal_key stays unfolded.
    s.index_id = static_cast<int16_t>((s.index_id & 0xF0) | 1);
    start = find_start(r, parts);
    if (start == 0) {
      report_error(r, ERR_NO_INDEX);
      return 0;
    }
  }
  // The mask ignores bit 0x20, so classes 0x80 and 0xA0 both match, while 0x90 does not.
  if (s.index_id != index::THESAURUS && (s.index_id & 0xD0) == 0x80) set_flag(r, DF_CONDITIONAL, true);

  // Runs before normal_key is made, so that both keys lose the mark.
  drop_trailing_long_vowel(r, word, search_key);
  // The kana indexes of the automatic choice hold folded keys.
  if (automatic && (s.index_id & 0x0F) == 0) r.search.normal_key = normalise_kana(r, search_key);
  else r.search.normal_key = search_key;

  if (debug_on(r)) trace_keys(r, word);
  cut_key_length(r, search_key);
  cut_key_length(r, *r.search.normal_key);
  return start;
}

void search_word(Reader& r, const std::string& word) {
  SearchScope scope(r);
  if (int32_t start = prepare_search(r, word)) walk_index(r, start);
}

}  // namespace yomido
