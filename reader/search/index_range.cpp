#include "reader/search/index_range.h"

#include <algorithm>
#include <unordered_set>

#include "reader/book/disc.h"
#include "reader/book/format.h"
#include "reader/search/index_walk.h"
#include "reader/state.h"

namespace yomido {
namespace {

// The leaf or grouped page where the range begins: the descent through
// upper pages to the first child whose keys may hold it; its kind goes to
// leaf_kind, and the book is left just after it. 0 when the key sorts
// after every entry, or the index is damaged (a page twice, too deep).
int32_t first_leaf(Reader& r, int32_t page, const std::string& key, PageKind& leaf_kind) {
  int32_t visited[MAX_WALK_DEPTH + 1];
  for (int depth = 0; depth <= MAX_WALK_DEPTH; ++depth) {
    if (std::find(visited, visited + depth, page) != visited + depth) return 0;
    visited[depth] = page;
    seek_page(r, page);
    PageKind kind = page_kind(cdbyte(r));
    if (kind == PageKind::leaf || kind == PageKind::grouped) {
      leaf_kind = kind;
      return page;
    }
    if (kind != PageKind::upper) return 0;
    int key_length = cdbyte(r);
    unsigned count = cdword(r);
    auto size = static_cast<size_t>(key_length) + 4;
    unsigned sorted = sorted_upper_entries(r, page, size, count);
    int32_t child = 0;
    for (unsigned i = 0; i < count && child == 0; ++i) {
      i += pass_upper_entries(r, size, count - i, sorted > i ? sorted - i : 0, key);
      if (i == count) break;
      int cmp = compare_entry(r, key_length, key);
      auto entry_child = static_cast<int32_t>(cddword(r));
      if (cmp <= 1) child = entry_child;
    }
    if (child == 0) return 0;
    page = child;
  }
  return 0;
}

// The entry at the reader's position read through the reader, as the
// passes read it from the buffer.
PageEntry read_page_entry(Reader& r, PageKind kind, const std::string& normal, const std::string& typed) {
  PageEntry e;
  e.type = kind == PageKind::leaf ? entry::PLAIN : cdbyte(r);
  if (e.type == entry::GROUP_HEAD) {
    e.length = cdbyte(r);
    cdword(r);  // member count
    e.cmp = compare_entry(r, e.length, normal);
    return e;
  }
  if (e.type != entry::PLAIN && e.type != entry::MEMBER) return e;
  e.length = cdbyte(r);
  e.key_at = cdtell(r);
  e.cmp = compare_entry(r, e.length, e.type == entry::MEMBER ? typed : normal);
  e.text = read_position(r);
  e.heading = read_position(r);
  return e;
}

// One leaf or grouped page: false when the range has ended.
bool walk_page(Reader& r, PageKind kind, int& group_cmp, RangeTake take) {
  const std::string& normal = *r.search.normal_key;
  const std::string& typed = *r.search.search_key;
  cdbyte(r);
  unsigned count = cdword(r);
  for (unsigned i = 0; i < count; ++i) {
    // Entries that are neither taken nor the end are passed where they lie.
    // The entry they stop at is read with them where it lies whole.
    PageEntry e;
    i += kind == PageKind::leaf ? pass_leaf_entries(r, count - i, normal, &e)
                                : pass_range_grouped_entries(r, count - i, normal, typed, group_cmp, &e);
    if (i == count) break;
    if (!e.read) e = read_page_entry(r, kind, normal, typed);
    if (e.type == entry::GROUP_HEAD) {
      group_cmp = e.cmp;
      if (past_key_range(group_cmp)) return false;
      continue;
    }
    if (e.type != entry::PLAIN && e.type != entry::MEMBER) return false;
    if (e.type == entry::PLAIN) {
      group_cmp = 1;
      if (past_key_range(e.cmp)) return false;
      if (in_key_range(e.cmp) && !take({e.text, e.heading, e.cmp == 0, e.key_at, e.length})) return false;
    } else if (in_key_range(group_cmp) && in_key_range(e.cmp)) {
      if (!take({e.text, e.heading, e.cmp == 0 && group_cmp == 0, e.key_at, e.length})) return false;
    }
  }
  return true;
}

std::string read_key(Reader& r, int length) {
  std::string key(static_cast<size_t>(std::max(length, 0)), '\0');
  cdbytes(r, reinterpret_cast<unsigned char*>(key.data()), key.size());
  return key;
}

}  // namespace

bool page_entries(Reader& r, int32_t page, const std::function<void(const StoredEntry&)>& take) {
  seek_page(r, page);
  PageKind kind = page_kind(cdbyte(r));
  if (kind == PageKind::upper) return true;
  if (kind != PageKind::leaf && kind != PageKind::grouped) return false;
  cdbyte(r);
  unsigned count = cdword(r);
  for (unsigned i = 0; i < count; ++i) {
    int type = kind == PageKind::leaf ? entry::PLAIN : cdbyte(r);
    int length = cdbyte(r);
    if (type == entry::GROUP_HEAD) {
      cdword(r);
      cd_skip(r, length);
      continue;
    }
    if (type != entry::PLAIN && type != entry::MEMBER) return true;  // the rest of the page is unknown
    StoredEntry e;
    e.key = read_key(r, length);
    e.text = read_position(r);
    e.heading = read_position(r);
    take(e);
  }
  return true;
}

void walk_key_range(Reader& r, int32_t start_page, int32_t page_count, RangeTake take) {
  PageKind kind;
  int32_t page = first_leaf(r, start_page, *r.search.normal_key, kind);
  if (page == 0) return;
  int32_t end = start_page + std::max(page_count, 1);
  int group_cmp = 1;
  while (page < end && walk_page(r, kind, group_cmp, take) && ++page < end) {
    seek_page(r, page);
    kind = page_kind(cdbyte(r));
    if (kind != PageKind::leaf && kind != PageKind::grouped) return;
  }
}

}  // namespace yomido
