/*
 * Builds index pages entry by entry and pads each to one 2048-byte page. Each entry method encodes
 * its record in a local Bytes and hands it to add(), which appends it to body_ and raises count_;
 * bytes() then puts the four-byte header in front. The writer does not check that entries suit the
 * page kind or that a group's members follow it, so the caller sets the order.
 */
#include "tests/support/index_writer.h"

#include <stdexcept>

namespace yomido::test {

// Undoes BookImage::position: 2058 is written as page 2, offset 10, in six bytes.
Bytes& reference(Bytes& b, int32_t position) {
  return b.u32(static_cast<uint32_t>(position / static_cast<int32_t>(PAGE) + 1))
      .u16(static_cast<unsigned>(position % static_cast<int32_t>(PAGE)));
}

IndexPage IndexPage::upper(unsigned key_length, unsigned page_id) { return IndexPage(page_id, key_length); }
// The key length byte is 0 here and in grouped(), so child() on such a page accepts only an empty
// key.
IndexPage IndexPage::leaf(unsigned page_id) { return IndexPage(page_id, 0); }
IndexPage IndexPage::grouped(unsigned page_id) { return IndexPage(page_id, 0); }

IndexPage& IndexPage::add(const Bytes& entry) {
  body_.raw(entry.data);
  // Groups and members count alike: a group followed by two members makes 3.
  ++count_;
  return *this;
}

IndexPage& IndexPage::child(const std::string& key, int32_t page) {
  if (key.size() > key_length_) throw std::runtime_error("IndexPage: upper key longer than the page's keys");
  Bytes e;
  // Upper entries carry no length of their own, so each must be exactly key_length_ + 4 bytes.
  e.raw(key).zeros(key_length_ - key.size()).u32(static_cast<uint32_t>(page));
  return add(e);
}

IndexPage& IndexPage::entry(const std::string& key, int32_t text, int32_t heading) {
  Bytes e;
  e.u8(static_cast<unsigned>(key.size())).raw(key);
  reference(e, text);
  reference(e, heading);
  return add(e);
}

IndexPage& IndexPage::plain(const std::string& key, int32_t text, int32_t heading) {
  Bytes e;
  e.u8(0x00).u8(static_cast<unsigned>(key.size())).raw(key);
  reference(e, text);
  reference(e, heading);
  return add(e);
}

IndexPage& IndexPage::group(const std::string& folded_key, unsigned members) {
  Bytes e;
  e.u8(0x80).u8(static_cast<unsigned>(folded_key.size())).u16(members).raw(folded_key);
  return add(e);
}

IndexPage& IndexPage::member(const std::string& key, int32_t text, int32_t heading) {
  Bytes e;
  e.u8(0xC0).u8(static_cast<unsigned>(key.size())).raw(key);
  reference(e, text);
  reference(e, heading);
  return add(e);
}

// The heading can be given here or with each member; when absent, its six bytes are left out
// rather than zeroed.
IndexPage& IndexPage::conditional_group(const std::string& key, unsigned members,
                                        std::optional<int32_t> heading, unsigned word) {
  Bytes e;
  e.u8(0x80).u8(static_cast<unsigned>(key.size())).u16(word).u16(members).raw(key);
  if (heading) reference(e, *heading);
  return add(e);
}

// Holds no key; the group entry before it carries that.
IndexPage& IndexPage::conditional_member(int32_t text, std::optional<int32_t> heading) {
  Bytes e;
  e.u8(0xC0);
  reference(e, text);
  if (heading) reference(e, *heading);
  return add(e);
}

IndexPage& IndexPage::raw_entry(const std::string& bytes) {
  Bytes e;
  e.raw(bytes);
  return add(e);
}

// Replaces only the number in the header, whatever is added before or after.
IndexPage& IndexPage::count(unsigned n) {
  count_override_ = n;
  return *this;
}

std::string IndexPage::bytes() const {
  Bytes page;
  page.u8(page_id_).u8(key_length_).u16(count_override_.value_or(count_)).raw(body_.data);
  // The header leaves 2044 bytes for entries.
  if (page.size() > PAGE) throw std::runtime_error("IndexPage: entries exceed one page");
  page.align(PAGE);
  return page.data;
}

// Each page is exactly 2048 bytes, so when the result is placed at page s, the list's first page
// is s and the next s + 1.
std::string pages(std::initializer_list<IndexPage> list) {
  std::string out;
  for (const IndexPage& p : list) out += p.bytes();
  return out;
}

}  // namespace yomido::test
