// A set of numbers that mostly holds a few (the pages a walk entered, the
// entries a search met): the first few looked through where they lie, any
// more in a hash set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace yomido {

template <size_t IN_PLACE>
class FewNumbers {
 public:
  // Whether the number is new; it is held from now on.
  bool insert(int32_t n) {
    for (size_t i = 0; i < count_; ++i) {
      if (first_[i] == n) return false;
    }
    if (!more_.empty() && more_.count(n) != 0) return false;
    if (count_ < IN_PLACE) first_[count_++] = n;
    else more_.insert(n);
    return true;
  }
  void clear() {
    count_ = 0;
    if (!more_.empty()) more_.clear();
  }

 private:
  int32_t first_[IN_PLACE];
  size_t count_ = 0;
  std::unordered_set<int32_t> more_;
};

}  // namespace yomido
