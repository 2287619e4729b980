// Walking the range of an index's entries whose keys begin with the search
// key, in index order: the library's prefix, suffix and exact searches.
// The console's own walk (index_walk.h) decides and shows as it goes; this
// one only hands the entries on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace yomido {

struct Reader;

struct RangeEntry {
  int32_t text;     // text position
  int32_t heading;  // heading position
  bool exact;       // the key equals the entry's key (not only begins it)
  int32_t key_position;  // where the entry's key is stored
  int key_length;        // its bytes
};

// What walk_key_range hands the entries to: any callable, borrowed for
// the walk (neither copied nor allocated), called through one pointer.
class RangeTake {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, RangeTake>)
  RangeTake(F&& f)  // NOLINT: converts from any callable, as std::function does
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, const RangeEntry& e) -> bool {
          return (*static_cast<std::remove_reference_t<F>*>(object))(e);
        }) {}
  bool operator()(const RangeEntry& e) const { return call_(object_, e); }

 private:
  void* object_;
  bool (*call_)(void*, const RangeEntry&);
};

// From the index at start_page, of page_count pages, with the keys that
// prepare_search made: each entry whose key begins with the search key, in
// index order, until `take` returns false. Grouped pages give the members
// of matching groups. A damaged index ends in the reader's errors.
void walk_key_range(Reader& r, int32_t start_page, int32_t page_count, RangeTake take);

// The entries of one page of an index, in order: its key's bytes as stored,
// text and heading positions (group heads, which point at no entry, are
// passed over). An upper page gives none. False when the page is of no
// index kind: the index's pages have ended. A damaged page ends in the
// reader's errors.
struct StoredEntry {
  std::string key;
  int32_t text;
  int32_t heading;
};
bool page_entries(Reader& r, int32_t page, const std::function<void(const StoredEntry&)>& take);

}  // namespace yomido
