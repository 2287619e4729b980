// The pages an index walk has entered: a page is new once, in place or
// beyond the few held in place, until the walk starts again.
#include <gtest/gtest.h>

#include "reader/search/search_state.h"

namespace yomido::test {
namespace {

TEST(VisitedPages, APageIsNewOnceUntilCleared) {
  VisitedPages visited;
  for (int round = 0; round < 2; ++round) {
    for (int32_t page = 100; page < 140; ++page) EXPECT_TRUE(visited.insert(page)) << page;
    for (int32_t page = 139; page >= 100; --page) EXPECT_FALSE(visited.insert(page)) << page;
    EXPECT_TRUE(visited.insert(99));
    visited.clear();
  }
}

}  // namespace
}  // namespace yomido::test
