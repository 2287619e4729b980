/*
 * Builds the bytes of test books and disc catalogs in memory, then writes them out as directory
 * trees. The Bytes writers append and return the same object, so a record is one chain of calls,
 * and the title and directory helpers pad each field to a fixed width. BookImage gathers
 * page-aligned parts in body_ and their directory entries in records_, and joins the two only in
 * bytes(). Disc::write encodes the catalog first, then passes the finished books to
 * write_disc_file, directly or by way of write_split_book. Text or fields that do not fit throw
 * std::runtime_error.
 */
#include "tests/support/book_writer.h"

#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <stdexcept>

namespace yomido::test {

Bytes& Bytes::u8(unsigned v) {
  data.push_back(static_cast<char>(v & 0xFF));
  return *this;
}
// u8 keeps only the low eight bits, so neither half needs a mask here: 0x1F02 is written as 1F 02.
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
  // Without the test, data that is already aligned would gain n more zeros.
  if (data.size() % n) zeros(n - data.size() % n);
  return *this;
}

namespace {

// Bytes from 0x80 up pass through untouched, which keeps multi-byte characters whole. "A" (0x41)
// becomes U+FF21, the bytes EF BC A1.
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
  // iconv fills this fixed room and cannot grow it; dst_left afterwards tells how much of it to
  // cut off.
  std::string out(in.size() * 2 + 8, '\0');
  char* src = in.data();
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  // Closed before rc is tested, so the descriptor is released on the throwing path too.
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("jis_codes: cannot convert " + utf8);
  out.resize(out.size() - dst_left);
  std::vector<uint16_t> codes;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    auto hi = static_cast<unsigned char>(out[i]);
    auto lo = static_cast<unsigned char>(out[i + 1]);
    // Half-width katakana (lead byte 0x8E) and the three-byte codes (lead byte 0x8F) are refused
    // here, since they would break the two-byte step of the loop.
    if (hi < 0xA1) throw std::runtime_error("jis_codes: not a JIS X 0208 character in " + utf8);
    // EUC-JP is the JIS code with the high bit of both bytes set, so clearing them gives the code:
    // A3 C1 becomes 0x2341, the full-width "A".
    codes.push_back(static_cast<uint16_t>(((hi & 0x7F) << 8) | (lo & 0x7F)));
  }
  return codes;
}

// The division is exact because place() leaves body_ at whole pages. Counting starts at 2 since
// the directory takes page 1.
int32_t BookImage::next_page() const { return static_cast<int32_t>(2 + body_.size() / PAGE); }

int32_t BookImage::place(const std::string& bytes) {
  int32_t start = next_page();
  body_ += bytes;
  // An empty part still takes one zero page, so that two parts never share a start page. A part of
  // 2049 bytes placed at page 2 fills pages 2 and 3, and the next one starts at page 4.
  if (bytes.empty() || body_.size() % PAGE) body_.append(PAGE - body_.size() % PAGE, '\0');
  return start;
}

int32_t BookImage::add_part(unsigned id, const std::string& bytes, int32_t page_count) {
  int32_t start = place(bytes);
  // next_page() has already moved past the new part here, so the difference is the pages it fills.
  // A page_count of 0 or more is recorded as given, even if it disagrees with the bytes.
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
  // The head and each record take 16 bytes, so 127 records fill the page exactly. One more would
  // shift the parts away from the page numbers already handed out.
  if (dir.size() > PAGE) throw std::runtime_error("BookImage: directory exceeds one page");
  dir.align(PAGE);
  return dir.data + body_;
}

std::string jis_title(const std::string& utf8, size_t codes) {
  std::vector<uint16_t> text = jis_codes(utf8);
  // Also keeps the unsigned subtraction below from wrapping.
  if (text.size() > codes) throw std::runtime_error("jis_title: too long: " + utf8);
  Bytes b;
  for (uint16_t code : text) b.u16(code);
  return b.zeros(2 * (codes - text.size())).data;
}

std::string byte_title(const std::string& bytes, size_t size) {
  if (bytes.size() > size) throw std::runtime_error("byte_title: too long: " + bytes);
  return bytes + std::string(size - bytes.size(), '\0');
}

// After a 16-byte head, each definition takes 32 bytes plus 16 for each sub-index. Both title
// forms fill the same 30 bytes, so the layout does not depend on the language.
std::string compound_part(const std::vector<CompoundDefinition>& definitions) {
  Bytes b;
  b.u16(static_cast<unsigned>(definitions.size())).zeros(14);
  for (const CompoundDefinition& d : definitions) {
    b.u8(static_cast<unsigned>(d.subs.size())).u8(0);
    b.raw(d.english ? byte_title(d.title, 30) : jis_title(d.title, 15));
    for (const SubIndex& s : d.subs)
      b.u8(s.id).u8(0).u32(static_cast<uint32_t>(s.start)).u32(static_cast<uint32_t>(s.count)).zeros(6);
  }
  return b.data;
}

namespace {

std::string directory_field(const std::string& directory) {
  if (directory.size() > 8) throw std::runtime_error("catalog: directory name too long: " + directory);
  return directory + std::string(8 - directory.size(), ' ');
}

std::string title_field(const CatalogEntry& e, size_t codes) {
  return e.english ? byte_title(e.title, 2 * codes) : jis_title(e.title, codes);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// Each record is 164 bytes: 2 zero bytes, an 80-byte title, an 8-byte directory name and 74 zeros.
std::string epwing_catalog(const std::vector<CatalogEntry>& books) {
  Bytes b;
  b.u16(static_cast<unsigned>(books.size())).zeros(14);
  for (const CatalogEntry& e : books) {
    b.u16(0).raw(title_field(e, 40)).raw(directory_field(e.directory)).zeros(74);
  }
  return b.data;
}

// The records here are 40 bytes, with a title of 30 bytes and nothing after the directory name.
std::string eb_catalog(const std::vector<CatalogEntry>& books) {
  Bytes b;
  b.u16(static_cast<unsigned>(books.size())).zeros(14);
  for (const CatalogEntry& e : books) b.u16(0).raw(title_field(e, 15)).raw(directory_field(e.directory));
  return b.data;
}

std::string heibonsha_catalog(const std::string& title, bool english) {
  return Bytes().zeros(6).raw(title_field({title, "", english}, 40)).data;
}

// Starts count blocks from 0, so block n is page n + 1 of a BookImage. They must stay in ascending
// order, because write_split_book ends each file where the next one starts.
std::vector<SplitFile> heibonsha_files() {
  return {{0, "start"},
          {1, "index/kana.idx"},
          {1401, "index/hyoki.idx"},
          {3827, "index/zkana.idx"},
          {5486, "title/zkana.txt"},
          {6939, "index/zhyoki.idx"},
          {10135, "title/zhyoki.txt"},
          {14254, "index/kkana.idx"},
          {15890, "title/kkana.txt"},
          {17343, "index/khyoki.idx"},
          {20622, "title/khyoki.txt"},
          {24910, "sekai/joken1.tbl"},
          {29378, "sekai/joken2.tbl"},
          {31721, "index/joken.idx"},
          {57816, "title/joken.txt"},
          {155892, "sekai/honmon.dat"},
          {241585, "copr/copr.dat"},
          {241586, "abstract/abstract.dat"},
          {241685, "sekai/zuhan.dat"},
          {282316, "gaiji/gai16.zen"},
          {282424, "gaiji/gai24.zen"},
          {282669, "gaiji/gai16.han"},
          {282675, "gaiji/gai24.han"}};
}

void write_disc_file(const std::string& root, const std::string& relative, const std::string& bytes,
                     bool upper_case) {
  // Only the relative path changes case; root is used as the caller gave it.
  std::filesystem::path p = std::filesystem::path(root) / (upper_case ? upper(relative) : relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  // A failed open leaves the stream in a failed state as well, so this one test covers both.
  if (!out) throw std::runtime_error("write_disc_file: cannot write " + p.string());
}

std::string write_split_book(const std::string& root, const std::string& book, const std::vector<SplitFile>& files,
                             bool upper_case) {
  std::string table;
  for (size_t i = 0; i < files.size(); ++i) {
    size_t from = static_cast<size_t>(files[i].start) * PAGE;
    size_t to = i + 1 < files.size() ? static_cast<size_t>(files[i + 1].start) * PAGE : book.size();
    char line[600];
    std::snprintf(line, sizeof line, "%6ld,\t%s\n", static_cast<long>(files[i].start), files[i].name.c_str());
    table += line;
    // The table line is added before this skip, so the table names files that are not written.
    // With heibonsha_files(), a three-page book gives "start" one page and "index/kana.idx" two,
    // and the others are skipped. An empty book still gets its file at block 0.
    if (from >= book.size() && !(from == 0 && book.empty())) continue;
    write_disc_file(root, files[i].name, book.substr(from, std::min(to, book.size()) - from), upper_case);
  }
  return table;
}

// The catalog keeps the directory name as given, while the path is lowered: "ABC" gives
// "abc/data/honmon" for EPWING. Heibonsha ignores the directory.
std::string Disc::main_file(Layout layout, const std::string& directory) {
  switch (layout) {
    case Layout::epwing: return lower(directory) + "/data/honmon";
    case Layout::eb: return lower(directory) + "/start";
    case Layout::heibonsha: return "start";
  }
  return {};
}

void Disc::write(const std::string& root, bool upper_case) const {
  std::vector<CatalogEntry> entries;
  for (const DiscBook& b : books) entries.push_back(b.entry);
  switch (layout) {
    case Layout::epwing: write_disc_file(root, "catalogs", epwing_catalog(entries), upper_case); break;
    case Layout::eb: write_disc_file(root, "catalog", eb_catalog(entries), upper_case); break;
    case Layout::heibonsha:
      // Checked before books[0] is read and before anything is written.
      if (books.size() != 1) throw std::runtime_error("Disc: a Heibonsha disc holds one book");
      write_disc_file(root, "catalog/catalog1", heibonsha_catalog(books[0].entry.title, books[0].entry.english),
                      upper_case);
      write_split_book(root, books[0].book, heibonsha_files(), upper_case);
      break;
  }
  if (layout != Layout::heibonsha) {
    for (const DiscBook& b : books) write_disc_file(root, main_file(layout, b.entry.directory), b.book, upper_case);
  }
  // Written last, so an entry with the path of a catalog or book file replaces it.
  for (const auto& [path, bytes] : files) write_disc_file(root, path, bytes, upper_case);
}

}  // namespace yomido::test
