#include "tests/support/book_writer.h"

#include <iconv.h>
#include <stdexcept>

namespace yomido::test {

Bytes& Bytes::u8(unsigned v) {
  data.push_back(static_cast<char>(v & 0xFF));
  return *this;
}
Bytes& Bytes::u16(unsigned v) { return u8(v >> 8).u8(v); }
Bytes& Bytes::u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
Bytes& Bytes::raw(const std::string& bytes) {
  data += bytes;
  return *this;
}
Bytes& Bytes::jis(const std::string& utf8) {
  for (uint16_t code : jis_codes(utf8)) u16(code);
  return *this;
}
Bytes& Bytes::zeros(size_t n) {
  data.append(n, '\0');
  return *this;
}
Bytes& Bytes::align(size_t n) {
  if (data.size() % n) zeros(n - data.size() % n);
  return *this;
}

namespace {

std::string to_fullwidth(const std::string& utf8) {
  std::string out;
  for (unsigned char c : utf8) {
    if (c > 0x20 && c < 0x7F) {
      // U+FF01..U+FF5E, three UTF-8 bytes.
      unsigned cp = 0xFF01 + (c - 0x21);
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (c == 0x20) {
      out += "\xE3\x80\x80";  // ideographic space
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::vector<uint16_t> jis_codes(const std::string& utf8) {
  std::string in = to_fullwidth(utf8);
  iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  std::string out(in.size() * 2 + 8, '\0');
  char* src = in.data();
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("jis_codes: cannot convert " + utf8);
  out.resize(out.size() - dst_left);
  std::vector<uint16_t> codes;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    auto hi = static_cast<unsigned char>(out[i]);
    auto lo = static_cast<unsigned char>(out[i + 1]);
    if (hi < 0xA1) throw std::runtime_error("jis_codes: not a JIS X 0208 character in " + utf8);
    codes.push_back(static_cast<uint16_t>(((hi & 0x7F) << 8) | (lo & 0x7F)));
  }
  return codes;
}

int32_t BookImage::next_page() const { return static_cast<int32_t>(2 + body_.size() / PAGE); }

int32_t BookImage::place(const std::string& bytes) {
  int32_t start = next_page();
  body_ += bytes;
  if (bytes.empty() || body_.size() % PAGE) body_.append(PAGE - body_.size() % PAGE, '\0');
  return start;
}

int32_t BookImage::add_part(unsigned id, const std::string& bytes, int32_t page_count) {
  int32_t start = place(bytes);
  int32_t count = page_count >= 0 ? page_count : next_page() - start;
  add_record(id, start, count);
  return start;
}

void BookImage::add_record(unsigned id, int32_t start, int32_t count) {
  records_.push_back({id, start, count});
}

std::string BookImage::bytes() const {
  Bytes dir;
  dir.u16(static_cast<unsigned>(records_.size())).zeros(14);
  for (const Record& r : records_) {
    dir.u8(r.id).u8(0).u32(static_cast<uint32_t>(r.start)).u32(static_cast<uint32_t>(r.count)).zeros(6);
  }
  if (dir.size() > PAGE) throw std::runtime_error("BookImage: directory exceeds one page");
  dir.align(PAGE);
  return dir.data + body_;
}

}  // namespace yomido::test
