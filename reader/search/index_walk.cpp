#include "reader/search/index_walk.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>

#include "platform/byte_words.h"
#include "platform/codeconv.h"
#include "reader/book/format.h"
#include "reader/book/disc.h"
#include "reader/core/errors.h"
#include "reader/render/show_text.h"
#include "reader/search/normalise.h"
#include "reader/state.h"

namespace yomido {
namespace {

// Entry types of grouped pages.

constexpr int32_t NO_HEADING = 0;
constexpr int32_t OWN_HEADINGS = -1;  // members carry their own headings

// A page's entries are walked on; the walk is over; an error was ignored.
constexpr int GO_ON = 1;
constexpr int WALK_OVER = 0;
constexpr int IGNORED_ERROR = -1;

bool conditional(const Reader& r) { return has_flag(r, DF_CONDITIONAL); }
bool thesaurus(const Reader& r) { return has_flag(r, DF_THESAURUS); }
bool odd_index(const Reader& r) { return (r.settings.index_id & 1) != 0; }

void skip(Reader& r, int32_t bytes) { cd_skip(r, bytes); }

// Katakana in entries is compared as hiragana.
bool folds_katakana(const Reader& r) { return has_flag(r, DF_KATA_TO_HIRA) && !has_flag(r, DF_ENGLISH); }

// compare_entry's result for an entry's bytes; the first `same` bytes are
// known to be equal, and none of them NUL.
[[gnu::always_inline]] inline int compare_key(const std::string& key, const unsigned char* entry, size_t size,
                                              size_t same = 0) {
  size_t a = key.size();
  size_t n = std::min(a, size);
  int diff = 0;
  for (size_t i = same; i < n; ++i) {
    diff = static_cast<uint8_t>(key[i]) - entry[i];
    if (diff != 0 || entry[i] == '\0') break;
  }
  if (a == size) return 2 * diff;
  if (a > size) return diff == 0 ? 1 : 2 * diff;
  return diff == 0 ? -1 : 2 * diff;
}

// The first eight bytes of a key as one big-endian number, to decide most
// comparisons of a pass at once: compare_key's result, but where those
// bytes differ, 2 or -2 for the key sorting after or before the entry. A
// key that holds a NUL byte is compared byte by byte (compare_key stops at
// an entry's NUL).
class KeyWord {
 public:
  explicit KeyWord(const std::string& key)
      : key_(key), usable_(key.find('\0') == std::string::npos), word_bytes_(std::min(key.size(), size_t{8})) {
    unsigned char first[8] = {};
    std::memcpy(first, key.data(), word_bytes_);
    word_ = eight_bytes_big_endian_at(first);
  }

  // The comparison with an entry of `size` bytes, `readable` bytes of the
  // buffer from the entry on.
  [[gnu::always_inline]] int compare(const unsigned char* entry, size_t size, size_t readable) const {
    if (readable < 8) return compare_key(key_, entry, size);
    return compare_masked(entry, size, mask(size));
  }
  // The same with eight bytes readable and mask(size) given.
  [[gnu::always_inline]] int compare_masked(const unsigned char* entry, size_t size, uint64_t mask) const {
    size_t same = 0;
    if (usable_) {
      uint64_t entry_word = eight_bytes_big_endian_at(entry) & mask;
      uint64_t key_word = word_ & mask;
      // The first byte that differs decides, as in compare_key.
      if (key_word != entry_word) return key_word > entry_word ? 2 : -2;
      // Else the word's bytes are the same, none of them NUL.
      same = std::min(size, word_bytes_);
    }
    return compare_key(key_, entry, size, same);
  }
  // The bytes that compare_key compares with an entry of `size` bytes
  // (eight at most), as a mask of the words.
  uint64_t mask(size_t size) const {
    unsigned bits = 4 * static_cast<unsigned>(std::min(size, word_bytes_));
    return ~(~uint64_t{0} >> bits >> bits);
  }

 private:
  const std::string& key_;
  bool usable_;
  size_t word_bytes_;  // the key's bytes in the word
  uint64_t word_ = 0;
};

// The entries that a walk only compares and passes are compared where the
// reader's buffer holds them, when nothing else has a say: no debug line,
// no katakana to fold. The bytes held from the position on (see cd_held);
// null otherwise.
const unsigned char* entries_in_place(Reader& r, size_t* available, int32_t* position = nullptr) {
  if (debug_on(r) || folds_katakana(r)) return nullptr;
  return cd_held(r, available, position);
}

void trace_count(Reader& r, unsigned count) {
  if (debug_on(r)) r.io.output().printf(SJ("%d エントリ\n").c_str(), static_cast<int>(count));
}

// "<項目一覧>" and the headings from there on.
void show_item_list(Reader& r, int32_t heading) {
  if (r.search.results) return r.search.results->item_list(heading);
  r.io.output().write(SJ("<項目一覧>\n"));
  cdseek(r, heading, 0);
  show_text(r, r.settings.lines_per_screen);
}

// Shows an item's text and comes back to where the page is being read.
void show_item(Reader& r, int32_t text) {
  if (r.search.results) return r.search.results->hit(text);
  int32_t back = cdtell(r);
  cdseek(r, text, 0);
  show_text(r, 0);
  cdseek(r, back, 0);
}

int stop_at_page(Reader& r, int page_id, int32_t page) {
  error_message(r, "\nStop at %02X index, page %ld\n上のメッセージと共に\n", page_id, static_cast<long>(page));
  report_error(r, ERR_PAGE_KIND);
  return IGNORED_ERROR;
}

int stop_on_entry(Reader& r, int32_t page, int32_t position, int type) {
  error_message(r, "\nStop on page %ld(0x%ld), %02X\n上のメッセージと共に\n", static_cast<long>(page),
                static_cast<long>(position), type);
  report_error(r, ERR_ENTRY_KIND);
  return IGNORED_ERROR;
}

// A child page that the walk has entered before, or one too deep down, is a
// damaged index: reported like a page the walk cannot handle.
int descend(Reader& r, int32_t child) {
  SearchState& s = r.search;
  if (s.walk_depth >= MAX_WALK_DEPTH || !s.walk_visited.insert(child)) {
    seek_page(r, child);
    return stop_at_page(r, cdbyte(r), child);
  }
  ++s.walk_depth;
  int result = search_page(r, child);
  --s.walk_depth;
  return result;
}

// The entries of a page whose count runs past the end of the book end
// there: the read error has been reported (and ignored), and the page gives
// no decision. Hits collected so far are written out first.
int entries_ended(Reader& r) {
  if (!r.search.hit_list.empty()) show_hits(r);
  return IGNORED_ERROR;
}

int upper_page(Reader& r, int32_t page) {
  int key_length = cdbyte(r);
  unsigned count = cdword(r);
  trace_count(r, count);
  auto size = static_cast<size_t>(key_length) + 4;
  unsigned sorted = sorted_upper_entries(r, page, size, count);
  DataEnd end(r);
  for (unsigned i = 0; i < count; ++i) {
    i += pass_upper_entries(r, size, count - i, sorted > i ? sorted - i : 0, *r.search.normal_key);
    if (i == count) break;
    end.reset();  // a page below may have met the end of its own data
    int cmp = compare_entry(r, key_length, *r.search.normal_key);
    auto child = static_cast<int32_t>(cddword(r));
    if (end.reached()) return entries_ended(r);
    if (cmp > 1) continue;
    int32_t back = cdtell(r);
    if (descend(r, child) == WALK_OVER) return WALK_OVER;
    cdseek(r, back, 0);
  }
  return GO_ON;
}

int leaf_page(Reader& r) {
  SearchState& s = r.search;
  cdbyte(r);
  unsigned count = cdword(r);
  trace_count(r, count);
  DataEnd end(r);
  for (unsigned i = 0; i < count; ++i) {
    i += pass_leaf_entries(r, count - i, *s.normal_key);
    if (i == count) break;
    end.reset();  // an item shown may have met the end of its own data
    int length = cdbyte(r);
    if (end.reached()) return entries_ended(r);
    int cmp = compare_entry(r, length, *s.normal_key);
    if (cmp < 0) {
      if (thesaurus(r)) return WALK_OVER;
      skip(r, REFERENCE_SIZE);
      show_item_list(r, read_position(r));
      return WALK_OVER;
    }
    if (cmp > 0) {
      skip(r, 2 * REFERENCE_SIZE);
      continue;
    }
    s.text_pos = read_position(r);
    skip(r, REFERENCE_SIZE);
    show_item(r, s.text_pos);
  }
  return GO_ON;
}

// The book position of a 6-byte reference in the reader's buffer.
int32_t reference_at(const unsigned char* p) {
  uint32_t page = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                  static_cast<uint32_t>(p[2]) << 8 | p[3];
  return reference_position(page, static_cast<uint32_t>(p[4]) << 8 | p[5]);
}

// The entry that a pass stopped at, held whole from `key` on (`length`
// bytes at book position `key_at`, then the references but for a group
// head), compared as `cmp`, as `stop` (moved past by the caller).
void read_stop(PageEntry& stop, int type, const unsigned char* key, size_t length, int32_t key_at, int cmp) {
  stop.read = true;
  stop.type = type;
  stop.cmp = cmp;
  stop.key_at = key_at;
  stop.length = static_cast<int>(length);
  if (type == entry::GROUP_HEAD) return;
  stop.text = reference_at(key + length);
  stop.heading = reference_at(key + length + REFERENCE_SIZE);
}

// The leading entries of a grouped page where the reader's buffer holds
// them, passed for as long as `pass(type, key, length, readable, cmp)` says
// so (`key` the entry's key bytes, a plain entry's or a member's two
// references after them, `readable` bytes held from `key` on; `cmp` set to
// the comparison that decided, where it returns false): group heads, plain
// entries and members. How many were passed; with `stop`, the entry the
// pass stopped at, read and moved past when held whole.
template <class Pass>
unsigned pass_grouped_in_place(Reader& r, unsigned left, PageEntry* stop, Pass pass) {
  if (stop) stop->read = false;
  size_t available;
  int32_t position;
  const unsigned char* p = entries_in_place(r, &available, &position);
  if (!p) return 0;
  const unsigned char* start = p;
  unsigned n = 0;
  for (; n < left && available >= 2; ++n) {
    int type = p[0];
    size_t length = p[1];
    bool head = type == entry::GROUP_HEAD;
    if (!head && type != entry::PLAIN && type != entry::MEMBER) break;
    // A head: type, length, member count, key; an entry: type, length, key,
    // text and heading references.
    size_t size = head ? 4 + length : 2 + length + 2 * REFERENCE_SIZE;
    size_t key_at = head ? 4 : 2;
    if (available < size) break;
    int cmp = 0;
    if (!pass(type, p + key_at, length, available - key_at, cmp)) {
      if (stop) {
        read_stop(*stop, type, p + key_at, length, position + static_cast<int32_t>(p - start + key_at), cmp);
        p += size;
      }
      break;
    }
    p += size;
    available -= size;
  }
  cd_skip(r, static_cast<int32_t>(p - start));
  return n;
}

// The same for the leading entries of a grouped page outside the
// conditional layout, with no hits collected: plain entries and members
// that the key sorts after, and group heads. The group's comparison, the
// text position last read and the heading are left as the walk leaves them.
unsigned pass_grouped_entries(Reader& r, unsigned left, int& group_cmp) {
  SearchState& s = r.search;
  if (conditional(r) || !s.hit_list.empty()) return 0;
  KeyWord normal(*s.normal_key), typed(*s.search_key);
  auto pass = [&](int type, const unsigned char* key, size_t length, size_t readable, int&) {
    if (type == entry::GROUP_HEAD) {
      int cmp = normal.compare(key, length, readable);
      if (cmp < 0 && thesaurus(r)) return false;
      group_cmp = cmp;
      if (cmp >= 0) s.heading_pos = NO_HEADING;
      return true;
    }
    if (type == entry::PLAIN) {
      if (normal.compare(key, length, readable) <= 0) return false;
    } else if (group_cmp <= 0 && typed.compare(key, length, readable) <= 0) {
      return false;
    }
    s.text_pos = reference_at(key + length);
    s.heading_pos = NO_HEADING;
    return true;
  };
  return pass_grouped_in_place(r, left, nullptr, pass);
}

// A member of a matching group: full lists are written out first, so a
// damaged page cannot overrun the list.
void add_hit(Reader& r, int32_t text, int32_t heading) {
  if (r.search.hit_list.size() >= HIT_LIST_SIZE) show_hits(r);
  r.search.hit_list.push_back({text, heading});
}

// One grouped page's entries; GO_ON when the walk goes on with the next page.
int grouped_entries(Reader& r, int32_t page, int& group_cmp) {
  SearchState& s = r.search;
  cdbyte(r);
  unsigned count = cdword(r);
  trace_count(r, count);
  DataEnd end(r);
  for (unsigned i = 0; i < count; ++i) {
    i += pass_grouped_entries(r, count - i, group_cmp);
    if (i == count) break;
    end.reset();  // an item or a hit shown may have met the end of its own data
    int32_t type_pos = cdtell(r);
    int type = cdbyte(r);
    if (end.reached()) return entries_ended(r);
    if (debug_on(r)) r.io.output().printf("%02X:%ld ", type, static_cast<long>(type_pos));
    if (type == entry::PLAIN) {
      if (!s.hit_list.empty()) show_hits(r);
      int length = cdbyte(r);
      int cmp = compare_entry(r, length, *s.normal_key);
      s.text_pos = read_position(r);
      s.heading_pos = read_position(r);
      if (cmp > 0) {
        s.heading_pos = NO_HEADING;
      } else if (cmp < 0) {
        if (thesaurus(r) || conditional(r)) return WALK_OVER;
        show_item_list(r, s.heading_pos);
        return WALK_OVER;
      } else {
        show_item(r, s.text_pos);
      }
    } else if (type == entry::GROUP_HEAD) {
      if (!s.hit_list.empty()) show_hits(r);
      int length = cdbyte(r);
      if (conditional(r)) skip(r, 2);
      unsigned members = cdword(r);
      group_cmp = compare_entry(r, length, *s.normal_key);
      if (group_cmp < 0) {
        if (thesaurus(r) || conditional(r)) return WALK_OVER;
        continue;
      }
      s.heading_pos = NO_HEADING;
      if (!conditional(r)) continue;
      if (group_cmp != 0) {
        if (!odd_index(r)) skip(r, REFERENCE_SIZE);
        continue;
      }
      if (s.results) s.results->group(members);
      else if (members == 0) r.io.output().write(SJ("たくさんあります\n"));
      else r.io.output().printf(SJ("%d個あります\n").c_str(), static_cast<int>(members));
      s.heading_pos = odd_index(r) ? OWN_HEADINGS : read_position(r);
      s.hit_list.clear();
    } else if (type == entry::MEMBER && conditional(r)) {
      if (debug_on(r)) r.io.output().put('\n');
      if (s.heading_pos != NO_HEADING) {
        int32_t text = read_position(r);
        int32_t heading = odd_index(r) ? read_position(r) : 0;
        add_hit(r, text, heading);
      } else {
        skip(r, odd_index(r) ? 2 * REFERENCE_SIZE : REFERENCE_SIZE);
      }
    } else if (type == entry::MEMBER) {
      // Members hold the spellings that fold to their group's key: they are
      // compared with the key as typed.
      int length = cdbyte(r);
      int cmp = compare_entry(r, length, *s.search_key);
      s.text_pos = read_position(r);
      s.heading_pos = read_position(r);
      if (group_cmp > 0 || cmp > 0) {
        s.heading_pos = NO_HEADING;
      } else if (cmp < 0) {
        if (thesaurus(r)) return WALK_OVER;
        show_item_list(r, s.heading_pos);
        return WALK_OVER;
      } else {
        show_item(r, s.text_pos);
      }
    } else {
      return stop_on_entry(r, page, type_pos, type);
    }
  }
  if (!s.hit_list.empty()) {
    show_hits(r);
    return GO_ON;
  }
  // A matching group whose members carry their own headings and begin on
  // the next page has nothing to list here: the walk goes on there.
  if (s.heading_pos != NO_HEADING && s.heading_pos != OWN_HEADINGS) {
    if (thesaurus(r)) return WALK_OVER;
    show_item_list(r, s.heading_pos);
    return WALK_OVER;
  }
  return GO_ON;
}

// Whether a page begins inside the file that holds it. Past the end of the
// book every read fails, and with errors ignored gives 0 bytes for ever.
bool page_in_book(Reader& r, int32_t page) {
  seek_page(r, page);
  int32_t start = cdtell(r);
  cdseek(r, 0, 2);
  return start < cdtell(r);
}

// How many of `most` entries of `size` bytes from `p` on `passes` says
// the walk passes: the leading ones up to the first it does not. Where
// the first `sorted` are in order, those it passes are a leading run of
// them (a key that sorts after an entry sorts after every entry before
// it), found by halves.
template <class Passes>
[[gnu::always_inline]] inline unsigned count_passed(const unsigned char* p, size_t size, unsigned most,
                                                    unsigned sorted, Passes passes) {
  unsigned low = 0, high = std::min(sorted, most);
  while (low < high) {
    unsigned middle = low + (high - low) / 2;
    if (passes(p + middle * size)) low = middle + 1;
    else high = middle;
  }
  if (low < std::min(sorted, most)) return low;
  while (low < most && passes(p + low * size)) ++low;
  return low;
}

// compare_entry for an entry that is read out, folded or shown.
[[gnu::noinline]] int compare_read_entry(Reader& r, size_t size, const std::string& key) {
  // Key lengths are one byte; the work area takes any.
  unsigned char work[256];
  std::unique_ptr<unsigned char[]> large;
  const bool folds = folds_katakana(r);
  const unsigned char* entry = folds ? nullptr : cd_take_any(r, size);
  if (!entry) {
    unsigned char* copy = work;
    if (size > sizeof work) {
      large = std::make_unique_for_overwrite<unsigned char[]>(size);
      copy = large.get();
    }
    cdbytes(r, copy, size);
    if (folds) {
      for (size_t i = 0; i < size; i += 2) {
        if (copy[i] == 0x25) copy[i] = 0x24;
      }
    }
    entry = copy;
  }
  int result = compare_key(key, entry, size);
  if (debug_on(r)) {
    OutputStream& out = r.io.output();
    print_key(r, out, key);
    out.put(' ');
    print_key(r, out, std::string(reinterpret_cast<const char*>(entry), size));
    out.printf(". %d\n", result);
  }
  return result;
}

}  // namespace

unsigned sorted_upper_entries(Reader& r, int32_t page, size_t size, unsigned count) {
  SortedPages& known = r.search.sorted_pages;
  int16_t handle = r.book.current_handle;
  unsigned sorted = known.find(handle, page);
  if (sorted != SortedPages::UNKNOWN) return sorted;
  size_t available;
  const unsigned char* p = entries_in_place(r, &available);
  if (!p) return 0;
  size_t key_length = size - 4;
  auto held = static_cast<unsigned>(std::min<size_t>(count, available / size));
  sorted = std::min(held, 1u);
  while (sorted < held && std::memcmp(p + (sorted - 1) * size, p + sorted * size, key_length) <= 0) ++sorted;
  known.remember(handle, page, sorted);
  return sorted;
}

unsigned pass_upper_entries(Reader& r, size_t size, unsigned left, unsigned sorted, const std::string& key) {
  size_t available;
  const unsigned char* p = entries_in_place(r, &available);
  if (!p) return 0;
  size_t key_length = size - 4;
  auto most = static_cast<unsigned>(std::min<size_t>(left, available / size));
  unsigned n;
  if (size >= 8) {
    KeyWord word(key);
    uint64_t mask = word.mask(key_length);
    n = count_passed(p, size, most, sorted,
                     [&](const unsigned char* entry) { return word.compare_masked(entry, key_length, mask) > 1; });
  } else {
    n = count_passed(p, size, most, sorted,
                     [&](const unsigned char* entry) { return compare_key(key, entry, key_length) > 1; });
  }
  cd_skip(r, static_cast<int32_t>(n * size));
  return n;
}

unsigned pass_leaf_entries(Reader& r, unsigned left, const std::string& key, PageEntry* stop) {
  if (stop) stop->read = false;
  size_t available;
  int32_t position;
  const unsigned char* p = entries_in_place(r, &available, &position);
  if (!p) return 0;
  const unsigned char* start = p;
  KeyWord word(key);
  unsigned n = 0;
  for (; n < left; ++n) {
    size_t length = available > 0 ? p[0] : 0;
    // The key and the references after it: more than eight bytes.
    size_t size = 1 + length + 2 * REFERENCE_SIZE;
    if (available < size) break;
    int cmp = word.compare_masked(p + 1, length, word.mask(length));
    if (cmp <= 0) {
      if (stop) {
        read_stop(*stop, entry::PLAIN, p + 1, length, position + static_cast<int32_t>(p + 1 - start), cmp);
        p += size;
      }
      break;
    }
    p += size;
    available -= size;
  }
  cd_skip(r, static_cast<int32_t>(p - start));
  return n;
}

unsigned pass_range_grouped_entries(Reader& r, unsigned left, const std::string& key, const std::string& typed,
                                    int& group_cmp, PageEntry* stop) {
  KeyWord key_word(key), typed_word(typed);
  auto pass = [&](int type, const unsigned char* entry_key, size_t length, size_t readable, int& cmp) {
    if (type == entry::GROUP_HEAD) {
      cmp = key_word.compare(entry_key, length, readable);
      if (past_key_range(cmp)) return false;
      group_cmp = cmp;
      return true;
    }
    if (type == entry::PLAIN) {
      cmp = key_word.compare(entry_key, length, readable);
      if (cmp <= 0) return false;  // taken, or the range's end
      group_cmp = 1;
      return true;
    }
    // A member.
    return !(in_key_range(group_cmp) && in_key_range(cmp = typed_word.compare(entry_key, length, readable)));
  };
  return pass_grouped_in_place(r, left, stop, pass);
}

PageKind page_kind(int page_id) {
  switch (page_id) {
    case 0x00: case 0x20: case 0x40: case 0x60: return PageKind::upper;
    case 0x80: case 0xA0: case 0xC0: case 0xE0: return PageKind::leaf;
    case 0x90: case 0xB0: case 0xD0: return PageKind::grouped;
    default: return PageKind::other;
  }
}

int compare_entry(Reader& r, int length, const std::string& key) {
  auto size = static_cast<size_t>(std::max(length, 0));
  // Compared where the reader's buffer holds it, unless it is to be changed
  // or shown.
  if (!debug_on(r) && !folds_katakana(r)) {
    if (const unsigned char* entry = cd_take_any(r, size)) return compare_key(key, entry, size);
  }
  return compare_read_entry(r, size, key);
}

int search_page(Reader& r, int32_t page) {
  r.search.heading_pos = NO_HEADING;
  int group_cmp = 1;
  for (;;) {
    seek_page(r, page);
    int page_id = cdbyte(r);
    if (debug_on(r)) r.io.output().printf("Page %ld, ID=%02X\n", static_cast<long>(page), page_id);
    switch (page_kind(page_id)) {
      case PageKind::upper: return upper_page(r, page);
      case PageKind::leaf: return leaf_page(r);
      case PageKind::grouped: {
        int result = grouped_entries(r, page, group_cmp);
        if (result != GO_ON) return result;
        ++page;
        if (!page_in_book(r, page)) return WALK_OVER;
        break;
      }
      case PageKind::other: return stop_at_page(r, page_id, page);
    }
  }
}

void show_hits(Reader& r) {
  SearchState& s = r.search;
  OutputStream& out = r.io.output();
  int32_t back = cdtell(r);
  if (s.heading_pos >= 0) cdseek(r, s.heading_pos, 0);
  for (const ListedHit& hit : s.hit_list) {
    if (s.results) {
      if (s.heading_pos < 0) cdseek(r, hit.heading, 0);
      s.results->member(hit.text);
      continue;
    }
    out.put('<');
    if (s.heading_pos < 0) cdseek(r, hit.heading, 0);
    show_text(r, 1);
    out.printf("|%ld>\n", static_cast<long>(hit.text));
  }
  if (s.heading_pos >= 0) s.heading_pos = cdtell(r);
  cdseek(r, back, 0);
  s.hit_list.clear();
}

void walk_index(Reader& r, int32_t start_page) {
  SearchState& s = r.search;
  s.hit_list.clear();
  for (int32_t page = start_page;; ++page) {
    if (page != start_page && !page_in_book(r, page)) return;
    s.walk_visited.clear();
    s.walk_visited.insert(page);
    s.walk_depth = 0;
    if (search_page(r, page) == WALK_OVER) return;
  }
}

}  // namespace yomido
