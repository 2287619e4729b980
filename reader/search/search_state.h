// State of the keyword search kept across commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/core/few_numbers.h"

namespace yomido {

// The hit list of a grouped index holds at most this many members.
inline constexpr size_t HIT_LIST_SIZE = 300;

struct ListedHit {
  int32_t text;     // text position
  int32_t heading;  // heading position (odd conditional IDs only)
};

// Where the index walk hands what it finds, when not to the console (the
// library). The console shows each as it is found.
class SearchResults {
 public:
  virtual ~SearchResults() = default;
  // An entry whose key equals the search key.
  virtual void hit(int32_t text) = 0;
  // The first entry that only begins with the key (or sorts after it): the
  // console lists the headings from there on.
  virtual void item_list(int32_t heading) = 0;
  // A matching group of the conditional layout, and its member count.
  virtual void group(unsigned members) = 0;
  // A member of such a group; the book is at the member's heading.
  virtual void member(int32_t text) = 0;
};

// The pages a walk has entered: a search enters two or three, the root
// and the pages below it.
using VisitedPages = FewNumbers<8>;

// Upper index pages whose entries were checked for their order: a page
// found in order is searched by halves, a damaged one entry by entry. Each
// page is checked once (a pass over its entries) and remembered here by its
// file's handle and its number, with how many entries the check covered.
// A handle may name another file after an open or a close: the disc layer
// forgets everything then, and when the book's current file changes. A
// small table: a page whose place another takes is checked again.
class SortedPages {
 public:
  // A page not checked (or no longer remembered).
  static constexpr unsigned UNKNOWN = ~0u;
  // How many of the page's leading entries were found in order, or UNKNOWN.
  unsigned find(int16_t handle, int32_t page) const {
    const Slot& s = slots_[slot_of(page)];
    return s.known && s.handle == handle && s.page == page ? s.sorted : UNKNOWN;
  }
  void remember(int16_t handle, int32_t page, unsigned sorted) {
    slots_[slot_of(page)] = {page, handle, true, static_cast<uint16_t>(sorted)};
  }
  void forget() { slots_ = {}; }

 private:
  struct Slot {
    int32_t page = 0;
    int16_t handle = 0;
    bool known = false;
    uint16_t sorted = 0;  // at most the page's entry count, a word
  };
  static constexpr size_t SLOTS = 256;
  static size_t slot_of(int32_t page) { return static_cast<uint32_t>(page) % SLOTS; }
  std::array<Slot, SLOTS> slots_{};
};

struct SearchState {
  // The modes selected (DF_ENGLISH, DF_THESAURUS) and the layout of the
  // index being walked (DF_CONDITIONAL).
  uint32_t mode_bits = 0;

  // Null: the walk shows its results on the console.
  SearchResults* results = nullptr;

  // The keys of the last keyword search; unset before the first. Both hold
  // index-side bytes: JIS X 0208 codes row byte first, or upper-case ASCII
  // in English mode.
  std::optional<std::string> search_key;
  std::optional<std::string> normal_key;

  // The index walk.
  int32_t text_pos = 0;     // the last text reference read
  int32_t heading_pos = 0;  // 0 none, -1 members carry their own headings
  std::vector<ListedHit> hit_list;
  // Pages entered from upper pages since the walk last started a page of
  // its own, and the depth of that descent: a damaged index must not lead
  // the walk in a circle, to one page twice, or down without end.
  VisitedPages walk_visited;
  int walk_depth = 0;
  SortedPages sorted_pages;

  // -T: the argument words of each control code 0x1F00-0x1FFF by its low
  // byte, -1 for none known yet; set up at the first -T and kept for the
  // rest of the run.
  std::optional<std::array<int16_t, 256>> code_arg_table;
};

}  // namespace yomido
