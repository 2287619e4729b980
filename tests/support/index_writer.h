// Index pages for test books: upper pages that route by key, leaf pages,
// and grouped leaf pages in the kana and the conditional layouts. Keys are
// given as the bytes stored (JIS X 0208 codes row byte first, or ASCII);
// references as book positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/book_writer.h"

namespace yomido::test {

// Page IDs, one of each kind.
inline constexpr unsigned UPPER_PAGE = 0x00;
inline constexpr unsigned LEAF_PAGE = 0x80;
inline constexpr unsigned GROUPED_PAGE = 0x90;

// A 6-byte reference to a book position: page number, offset in the page.
Bytes& reference(Bytes& b, int32_t position);

class IndexPage {
 public:
  // An upper page whose keys are all key_length bytes long.
  static IndexPage upper(unsigned key_length, unsigned page_id = UPPER_PAGE);
  static IndexPage leaf(unsigned page_id = LEAF_PAGE);
  static IndexPage grouped(unsigned page_id = GROUPED_PAGE);

  // Upper page: the highest key below the child, filled up with NULs.
  IndexPage& child(const std::string& key, int32_t page);
  // Leaf page: key, text and heading.
  IndexPage& entry(const std::string& key, int32_t text, int32_t heading);

  // Grouped page, both layouts: a plain entry (type 0x00).
  IndexPage& plain(const std::string& key, int32_t text, int32_t heading);
  // Kana layout: a group head holding the folded key, and its members with
  // their own spellings.
  IndexPage& group(const std::string& folded_key, unsigned members);
  IndexPage& member(const std::string& key, int32_t text, int32_t heading);
  // Conditional layout: a group head (with the word the search skips, and a
  // heading for even index IDs), and members: text and heading for odd
  // index IDs, text only for even ones.
  IndexPage& conditional_group(const std::string& key, unsigned members,
                               std::optional<int32_t> heading = std::nullopt, unsigned word = 0);
  IndexPage& conditional_member(int32_t text, std::optional<int32_t> heading = std::nullopt);

  // Any bytes as one more entry (a damaged one, say).
  IndexPage& raw_entry(const std::string& bytes);
  // Overrides the entry count written in the page head.
  IndexPage& count(unsigned n);

  unsigned entries() const { return count_; }
  // The page: 2048 bytes. Throws when the entries do not fit.
  std::string bytes() const;

 private:
  IndexPage(unsigned page_id, unsigned key_length) : page_id_(page_id), key_length_(key_length) {}
  IndexPage& add(const Bytes& entry);

  unsigned page_id_;
  unsigned key_length_;
  unsigned count_ = 0;
  std::optional<unsigned> count_override_;
  Bytes body_;
};

// Pages one after another, as the bytes of one part.
std::string pages(std::initializer_list<IndexPage> list);

}  // namespace yomido::test
