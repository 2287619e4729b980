// Walking a book's index pages: comparing entries with the keys, showing
// exact matches, the hit list of grouped indexes and the item list.
#pragma once

#include <cstdint>
#include <string>

namespace yomido {

struct Reader;

// Page IDs of index pages by kind.
enum class PageKind { upper, leaf, grouped, other };
PageKind page_kind(int page_id);

// A descent through upper pages deeper than this is a damaged index.
inline constexpr int MAX_WALK_DEPTH = 32;

// Reads the next `length` bytes (an entry's key) and compares `key` with
// them: 0 equal, -1 the entry starts with the key and is longer, 1 the key
// starts with the entry and is longer, <= -2 the key sorts before the
// entry, >= 2 after it.
int compare_entry(Reader& r, int length, const std::string& key);

// An entry of a leaf or grouped page as a key range's walk reads it: its
// type (the entries of a leaf page are plain), where its key is stored and
// its bytes, the key's comparison with it (with compare_entry's sign, and
// its value where that is -1, 0 or 1; a member's with the key as typed)
// and, but for a group head, its text and heading positions. `read`: a
// pass has read it.
struct PageEntry {
  bool read = false;
  int type = 0;
  int cmp = 0;
  int32_t key_at = 0;
  int length = 0;
  int32_t text = 0;
  int32_t heading = 0;
};

// Pass over the leading entries that the key sorts after, where the
// reader's buffer holds them (no debug line, no katakana to fold), moving
// past them: what a walk does with them, with nothing read per entry.
// Return how many, at most `left`; 0 when they cannot be passed in place.
// On an upper page the entries are of `size` bytes each, and the first
// `sorted` of them are in order (sorted_upper_entries): those are searched
// by halves, with the result of a pass entry by entry.
unsigned pass_upper_entries(Reader& r, size_t size, unsigned left, unsigned sorted, const std::string& key);
// With `stop`, the entry that a pass of leaf entries stops at is read into
// it and moved past where the buffer holds it whole (what reading it
// through the reader gives); stop->read says whether it was.
unsigned pass_leaf_entries(Reader& r, unsigned left, const std::string& key, PageEntry* stop = nullptr);

// How many leading entries of an upper page are in order, each key's bytes
// no greater than the next one's, as far as the reader's buffer holds them
// (0 where the entries are not passed in place). The reader is at the first
// of the `count` entries of `size` bytes of `page`; the answer is
// remembered (SortedPages), so that each page is checked once, and is given
// from memory afterwards (where the pass may not take it).
unsigned sorted_upper_entries(Reader& r, int32_t page, size_t size, unsigned count);

// compare_entry's results for a walk of the entries that begin with a key:
// the entry begins with the key (0: equals it), or the walk has passed them.
inline bool in_key_range(int cmp) { return cmp == 0 || cmp == -1; }
inline bool past_key_range(int cmp) { return cmp <= -2; }

// The same for a key range's walk of a grouped page: group heads that do
// not end the range (their comparison left in `group_cmp`), plain entries
// that the key sorts after, and members that the range does not take
// (members compared with `typed`, the rest with `key`); with `stop`, the
// entry it stops at read as pass_leaf_entries reads it, unless it is of no
// known type.
unsigned pass_range_grouped_entries(Reader& r, unsigned left, const std::string& key, const std::string& typed,
                                    int& group_cmp, PageEntry* stop = nullptr);

// Walks one page and what lies below it (a grouped page also the pages
// after it): 0 the walk is over, 1 no decision, -1 an error was reported
// and errors are ignored.
int search_page(Reader& r, int32_t page);

// Writes the collected hits, one line each, and empties the list.
void show_hits(Reader& r);

// The walk from an index's start page on, page after page, until a page
// decides or the book's file ends.
void walk_index(Reader& r, int32_t start_page);

}  // namespace yomido
