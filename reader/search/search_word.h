// Keyword searches.
#pragma once

#include <cstdint>
#include <string>

namespace yomido {

struct Reader;
class PartDirectory;

// index_id, compound_number and the conditional layout hold for one search
// only, however it ends: an error must not leave a later search in another
// mode.
class SearchScope {
 public:
  explicit SearchScope(Reader& r);
  ~SearchScope();
  SearchScope(const SearchScope&) = delete;
  SearchScope& operator=(const SearchScope&) = delete;

 private:
  Reader& r_;
  int16_t index_id_;
  int16_t compound_number_;
};

// The first steps of a search: the index chosen, the keys made from the
// word (search_key, normal_key), the conditional layout set. Returns the
// index's start page; 0 when there is nothing to search (an empty key, or
// an error reported and ignored). index_id and DF_CONDITIONAL are left as
// the search needs them: the caller restores them. `parts`, when given,
// answers the directory's look-ups.
int32_t prepare_search(Reader& r, const std::string& word, PartDirectory* parts = nullptr);

void search_word(Reader& r, const std::string& word);

}  // namespace yomido
