// Damaged indexes: the walk reports and ends, and never runs away.
#include <gtest/gtest.h>

#include "tests/search/search_fixture.h"

namespace yomido::test {
namespace {

// A number in full-width digits.
std::string wide(int n) {
  std::string out;
  for (char c : std::to_string(n)) out += std::string("\xEF\xBC") + static_cast<char>(0x90 + (c - '0'));
  return out;
}

std::string stop_at(unsigned id, int32_t page) {
  char text[64];
  std::snprintf(text, sizeof text, "\nStop at %02X index, page %ld\n", id, static_cast<long>(page));
  return text + sj("上のメッセージと共に\n");
}

TEST(DamagedIndex, UpperPageLeadingBackUp) {
  Texts t;
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  int32_t root = image.next_page();
  IndexPage upper = IndexPage::upper(2);
  upper.child(key_bytes("ん"), root).child(key_bytes("ん"), root + 1);
  IndexPage leaf = IndexPage::upper(2);
  leaf.child(key_bytes("ん"), root);
  image.add_part(0x91, pages({upper, leaf}));
  BookFile book(image);
  EXPECT_EQ(book.yomido({sj("あ")}).out, stop_at(0x00, root) + error_report(23));
  // With errors ignored each such entry is passed over, and the walk ends
  // with the book: twice from the root page, twice from the next one.
  std::string ignored = "error 23.\n";
  EXPECT_EQ(book.yomido({"-S0x8000", sj("あ")}).out, stop_at(0x00, root) + ignored + stop_at(0x00, root) + ignored +
                                                         stop_at(0x00, root) + ignored + stop_at(0x00, root + 1) +
                                                         ignored);
  EXPECT_EQ(book.lite({sj("あ")}).out, "error 23\n");
}

TEST(DamagedIndex, DescentWithoutEnd) {
  // A chain of 40 upper pages, each leading to the next.
  Texts t;
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  int32_t root = image.next_page();
  std::string chain;
  for (int i = 0; i < 40; ++i) {
    IndexPage p = IndexPage::upper(2);
    p.child(key_bytes("ん"), root + i + 1);
    chain += p.bytes();
  }
  image.add_part(0x91, chain);
  BookFile book(image);
  EXPECT_EQ(book.yomido({sj("あ")}).out, stop_at(0x00, root + 33) + error_report(23));
  RunResult ignored = book.yomido({"-S0x8000", sj("あ")});
  EXPECT_EQ(ignored.status, 0);
  EXPECT_EQ(ignored.out.substr(0, stop_at(0x00, root + 33).size()), stop_at(0x00, root + 33));
}

TEST(DamagedIndex, UnknownEntryTypeIsError22) {
  Texts t;
  Texts::Item a = t.item("あの本文");
  int32_t h = t.heading("あ");
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage p = IndexPage::grouped();
  p.raw_entry("\x40").plain(key_bytes("あ"), a.pos, h);
  int32_t page = image.add_part(0x91, pages({p}));
  BookFile book(image);
  int32_t at = BookImage::position(page, 4);
  std::string stop = "\nStop on page " + std::to_string(page) + "(0x" + std::to_string(at) + "), 40\n" +
                     sj("上のメッセージと共に\n");
  EXPECT_EQ(book.yomido({sj("あ")}).out, stop + error_report(22));
  EXPECT_EQ(book.lite({sj("あ")}).out, "error 22\n");
  // With errors ignored the walk goes on with the next page (here the end
  // of the book).
  EXPECT_EQ(book.yomido({"-S0x8000", sj("あ")}).out, stop + "error 22.\n");
}

TEST(DamagedIndex, HitListNeverOverflows) {
  // A group whose page counts more members than it holds: they run on into
  // the next page, 310 of them, then a plain entry ends the walk.
  Texts t;
  Texts::Item item = t.item("本文");
  std::vector<int32_t> headings;
  for (int i = 0; i < 310; ++i) headings.push_back(t.heading("見出し" + std::to_string(i)));
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage p1 = IndexPage::grouped();
  p1.conditional_group(key_bytes("か"), 0, headings[0]);
  for (int i = 0; i < 290; ++i) p1.conditional_member(item.pos);
  p1.count(p1.entries() + 20 + 1);
  Bytes rest;
  for (int i = 0; i < 20; ++i) reference(rest.u8(0xC0), item.pos);
  rest.u8(0x00).u8(2).raw(key_bytes("ん"));
  reference(reference(rest, item.pos), headings[0]);
  image.add_part(0x80, p1.bytes() + rest.align(PAGE).data);
  BookFile book(image);
  std::string expected = sj("たくさんあります\n");
  for (int i = 0; i < 310; ++i) expected += sj("<見出し" + wide(i) + "|") + std::to_string(item.pos) + ">\n";
  RunResult r = book.yomido({"-J", sj("か")});
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.status, 0);
}


std::string read_failure(int32_t position) {
  return sj("データ読み込みに失敗しました(BYTE:pos=" + std::to_string(position) + ")\n") + "error 9.\n";
}

// Pages whose entry counts run past the end of the book, with errors
// ignored: the walk reads the entries that are there and ends with the
// book's data, instead of reading zeros and reporting a failed read for
// each of the 65535 entries the count claims.
TEST(DamagedIndex, LeafEntriesEndWithTheBook) {
  Texts t;
  Texts::Item a = t.item("あの本文");
  int32_t h = t.heading("あ");
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage leaf = IndexPage::leaf();
  leaf.entry(key_bytes("あ"), a.pos, h).count(0xFFFF);
  int32_t page = image.add_part(0x91, pages({leaf}));
  BookFile book(image);
  // After the entry, 13-byte entries of zeros; the 158th begins past the end.
  int32_t at = BookImage::position(page) + 4 + 15 + 157 * 13;
  RunResult r = book.yomido({"-S0x8000", sj("あ")});
  EXPECT_EQ(r.out, shown(a) + read_failure(at));
  EXPECT_EQ(r.status, 0);
}

TEST(DamagedIndex, UpperEntriesEndWithTheBook) {
  Texts t;
  Texts::Item a = t.item("あの本文");
  int32_t h = t.heading("あ");
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage leaf = IndexPage::leaf();
  leaf.entry(key_bytes("あ"), a.pos, h);
  int32_t leaf_page = image.place(leaf.bytes());
  IndexPage upper = IndexPage::upper(2);
  upper.child(key_bytes("ん"), leaf_page).count(0xFFFF);
  int32_t page = image.add_part(0x91, pages({upper}));
  BookFile book(image);
  // The 341st entry's child page number is cut by the end of the book:
  // its second word fails, byte by byte.
  int32_t end = BookImage::position(page + 1);
  RunResult r = book.yomido({"-S0x8000", sj("あ")});
  EXPECT_EQ(r.out, shown(a) + read_failure(end) + read_failure(end));
  EXPECT_EQ(r.status, 0);
}

TEST(DamagedIndex, GroupedEntriesEndWithTheBookAndTheirHitsAreListed) {
  // A conditional group of 290 members that fill its page to the book's
  // end, and a count that claims more.
  Texts t;
  Texts::Item item = t.item("本文");
  std::vector<int32_t> headings;
  for (int i = 0; i < 290; ++i) headings.push_back(t.heading("見出し" + std::to_string(i)));
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage p = IndexPage::grouped();
  p.conditional_group(key_bytes("か"), 0, headings[0]);
  for (int i = 0; i < 290; ++i) p.conditional_member(item.pos);
  p.count(0xFFFF);
  int32_t page = image.add_part(0x80, pages({p}));
  BookFile book(image);
  std::string expected = sj("たくさんあります\n") + read_failure(BookImage::position(page + 1));
  for (int i = 0; i < 290; ++i) expected += sj("<見出し" + wide(i) + "|") + std::to_string(item.pos) + ">\n";
  RunResult r = book.yomido({"-S0x8000", "-J", sj("か")});
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.status, 0);
}

// A book whose root upper page leads to three leaves by `keys`: each leaf
// holds an item under "い" (the leaf's own text) and ends the walk at "ん".
BookImage routed_book(const std::vector<std::string>& keys) {
  Texts t;
  std::vector<Texts::Item> items;
  for (const char* text : {"いの一", "いの二", "いの三"}) items.push_back(t.item(text));
  int32_t h = t.heading("ん");
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  int32_t root = image.next_page();
  IndexPage upper = IndexPage::upper(2);
  std::string leaves;
  for (size_t i = 0; i < keys.size(); ++i) {
    upper.child(key_bytes(keys[i]), root + 1 + static_cast<int32_t>(i));
    IndexPage leaf = IndexPage::leaf();
    leaf.entry(key_bytes("い"), items[i].pos, h).entry(key_bytes("ん"), items[i].pos, h);
    leaves += leaf.bytes();
  }
  image.add_part(0x91, upper.bytes() + leaves);
  return image;
}

TEST(DamagedIndex, UpperPageOutOfOrderAfterABookInOrder) {
  // The damaged root page is walked entry by entry: "い" goes down at "ん"
  // first, where a search by halves would go down at the last entry only.
  // The book before it, its root at the same page of the same handle, is
  // in order: what the walk remembered of it must not count for the next.
  BookFile sorted(routed_book({"あ", "い", "ん"}));
  BookFile damaged(routed_book({"ん", "あ", "ん"}));
  std::string alone = damaged.yomido({sj("い")}).out;
  EXPECT_NE(alone.find(sj("いの一")), std::string::npos);
  EXPECT_EQ(alone.find(sj("いの一")), alone.rfind(sj("いの一")));
  std::string first = sorted.yomido({sj("い")}).out;
  RunResult both = run({yomido_path(), {"-N" + sorted.path(), sj("い"), "-B0", "-N" + damaged.path(), sj("い")}, {}});
  EXPECT_EQ(both.out, first + alone);
  EXPECT_EQ(both.status, 0);
}

}  // namespace
}  // namespace yomido::test
