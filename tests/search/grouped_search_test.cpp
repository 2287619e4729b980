// Grouped leaf pages: the kana layout with folded group keys, and the
// conditional layout with member counts and hit lines; -I and compound
// searches.
#include <gtest/gtest.h>

#include "tests/search/search_fixture.h"

namespace yomido::test {
namespace {

// The kana index 0x90: あか, the group かき (members かき, かぎ, がき), き.
struct KanaBook {
  Texts t;
  Texts::Item aka, kaki, kagi, gaki, ki;
  int32_t h_aka, h_kaki, h_kagi, h_gaki, h_ki, end;
  BookImage image;

  KanaBook() {
    aka = t.item("赤の本文");
    kaki = t.item("柿の本文");
    kagi = t.item("鍵の本文");
    gaki = t.item("餓鬼の本文");
    ki = t.item("木の本文");
    h_aka = t.heading("あか");
    h_kaki = t.heading("かき【柿】");
    h_kagi = t.heading("かぎ【鍵】");
    h_gaki = t.heading("がき【餓鬼】");
    h_ki = t.heading("き");
    end = t.end();
    image.add_part(0x00, t.bytes());
    IndexPage page = IndexPage::grouped();
    page.plain(key_bytes("あか"), aka.pos, h_aka)
        .group(key_bytes("かき"), 3)
        .member(key_bytes("かき"), kaki.pos, h_kaki)
        .member(key_bytes("かぎ"), kagi.pos, h_kagi)
        .member(key_bytes("がき"), gaki.pos, h_gaki)
        .plain(key_bytes("き"), ki.pos, h_ki);
    image.add_part(0x90, pages({page}));
  }
};

TEST(KanaLayout, GroupMembersAreComparedWithTheKeyAsTyped) {
  KanaBook b;
  BookFile book(b.image);
  struct Case {
    std::string word, out;
  } cases[] = {
      // The folded key かき finds the group; the members are compared with
      // the unfolded key.
      {"かぎ", shown(b.kagi) + item_list({"がき【餓鬼】", "き"}, b.end, true)},
      // Katakana fold to the group's key but sort after every member.
      {"カギ", item_list({"き"}, b.end, true)},
      {"かき", shown(b.kaki) + item_list({"かぎ【鍵】", "がき【餓鬼】", "き"}, b.end, true)},
      {"がき", shown(b.gaki) + item_list({"き"}, b.end, true)},
      // A group that sorts after the key lists from its first member.
      {"か", item_list({"かき【柿】", "かぎ【鍵】", "がき【餓鬼】", "き"}, b.end, true)},
      // An exact match that ends the page lists from its own heading.
      {"き", shown(b.ki) + item_list({"き"}, b.end, true)},
      {"あ", item_list({"あか", "かき【柿】", "かぎ【鍵】", "がき【餓鬼】", "き"}, b.end, true)},
  };
  for (const Case& c : cases) {
    RunResult r = book.yomido({sj(c.word)});
    EXPECT_EQ(r.out, c.out) << c.word;
    EXPECT_EQ(book.lite({sj(c.word)}).status, 0);
  }
  // -K0x90 compares the key unfolded: the group's key かき sorts before
  // かぎ, so its members are passed over.
  EXPECT_EQ(book.yomido({"-K0x90", sj("かぎ")}).out, item_list({"き"}, b.end, true));
}

// The conditional layout: a hit line is "<", the heading, "|", the text
// position, ">".
std::string hit(const std::string& heading, const Texts::Item& item) {
  return sj("<" + heading + "|") + std::to_string(item.pos) + ">\n";
}

TEST(ConditionalLayout, OddIdMembersCarryTheirOwnHeadings) {
  Texts t;
  Texts::Item a = t.item("あの本文"), k1 = t.item("柿の本文"), k2 = t.item("牡蠣の本文"), s1 = t.item("鮭の本文"),
              sora = t.item("空の本文");
  int32_t h_a = t.heading("あ"), h_k1 = t.heading("柿"), h_k2 = t.heading("牡蠣"), h_s1 = t.heading("鮭"),
          h_sora = t.heading("空");
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage page = IndexPage::grouped();
  page.plain(key_bytes("あ"), a.pos, h_a)
      .conditional_group(key_bytes("かき"), 2, std::nullopt, 0x1234)
      .conditional_member(k1.pos, h_k1)
      .conditional_member(k2.pos, h_k2)
      .conditional_group(key_bytes("さけ"), 0)
      .conditional_member(s1.pos, h_s1)
      .plain(key_bytes("そら"), sora.pos, h_sora);
  image.add_part(0x81, pages({page}));
  BookFile book(image);
  struct Case {
    std::string word, out;
  } cases[] = {
      {"かき", sj("2個あります\n") + hit("柿", k1) + hit("牡蠣", k2)},
      {"さけ", sj("たくさんあります\n") + hit("鮭", s1)},
      // Exact plain entries show their text; the first larger entry ends
      // the walk without an item list.
      {"あ", shown(a)},
      {"か", ""},
      // An exact match that ends the page lists from its own heading; in
      // this layout the list stops at its first line end.
      {"そら", shown(sora) + sj("<項目一覧>\n空")},
  };
  for (const Case& c : cases) {
    RunResult r = book.yomido({"-K0x81", sj(c.word)});
    EXPECT_EQ(r.out, c.out) << c.word;
    EXPECT_EQ(book.lite({"-K0x81", sj(c.word)}).out, c.out) << c.word;
  }
}

TEST(ConditionalLayout, EvenIdHeadingsFollowTheGroupHeadAcrossAPageEnd) {
  Texts t;
  Texts::Item m1 = t.item("一の本文"), m2 = t.item("二の本文"), m3 = t.item("三の本文");
  int32_t h_group = t.heading("一");
  t.heading("二");
  t.heading("三");
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage p1 = IndexPage::grouped(), p2 = IndexPage::grouped();
  p1.conditional_group(key_bytes("かず"), 3, h_group).conditional_member(m1.pos).conditional_member(m2.pos);
  p2.conditional_member(m3.pos).plain(key_bytes("ん"), m3.pos, h_group);
  image.add_part(0x80, pages({p1, p2}));
  BookFile book(image);
  // The first batch is written at the page end, the second when the next
  // entry comes; the headings go on where the first batch left them.
  std::string expected = sj("3個あります\n") + hit("一", m1) + hit("二", m2) + hit("三", m3);
  EXPECT_EQ(book.yomido({"-J", sj("かず")}).out, expected);
  EXPECT_EQ(book.lite({"-J", sj("かず")}).out, expected);
  // The trace shows the conditional layout bit; afterwards it is clear.
  RunResult traced = book.yomido({"-S0x4000", "-J", sj("かず"), "-S", "-A"});
  EXPECT_NE(traced.out.find("KEY=0x80\nflags=804000.\n"), std::string::npos);
  EXPECT_NE(traced.out.find("-S/CDDEBUG=0x00000000\n"), std::string::npos);
  EXPECT_NE(traced.out.find(sj("-J: 条件検索\n")), std::string::npos);
}

TEST(ConditionalLayout, GroupHeadEndingItsPage) {
  Texts t;
  Texts::Item m1 = t.item("一の本文"), m2 = t.item("二の本文");
  int32_t h1 = t.heading("一"), h2 = t.heading("二");
  t.end();
  auto book_with = [&](unsigned id) {
    BookImage image;
    image.add_part(0x00, t.bytes());
    IndexPage p1 = IndexPage::grouped(), p2 = IndexPage::grouped();
    bool odd = id & 1;
    p1.conditional_group(key_bytes("かず"), 2, odd ? std::nullopt : std::optional<int32_t>(h1));
    if (odd) p2.conditional_member(m1.pos, h1).conditional_member(m2.pos, h2);
    else p2.conditional_member(m1.pos).conditional_member(m2.pos);
    p2.plain(key_bytes("ん"), m1.pos, h1);
    image.add_part(id, pages({p1, p2}));
    return image;
  };
  // Even ID: the item list from the group head's heading ends the walk; in
  // this layout the heading list stops at its first line end.
  BookFile even(book_with(0x80));
  EXPECT_EQ(even.yomido({"-J", sj("かず")}).out, sj("2個あります\n<項目一覧>\n一"));
  // Odd ID: nothing to list there; the members on the next page are listed.
  BookFile odd(book_with(0x81));
  EXPECT_EQ(odd.yomido({"-K0x81", sj("かず")}).out, sj("2個あります\n") + hit("一", m1) + hit("二", m2));
}

TEST(ConditionalLayout, ContinuationStopsAtTheEndOfTheBook) {
  // The members run to the end of the last page; with errors ignored the
  // walk still ends where the book's file ends.
  Texts t;
  Texts::Item m1 = t.item("一の本文");
  int32_t h1 = t.heading("一");
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage p = IndexPage::grouped();
  p.conditional_group(key_bytes("かず"), 1).conditional_member(m1.pos, h1);
  image.add_part(0x81, pages({p}));
  BookFile book(image);
  for (std::string flags : {"-S0", "-S0x8000"}) {
    RunResult r = book.yomido({flags, "-K0x81", sj("かず")});
    EXPECT_EQ(r.out, sj("1個あります\n") + hit("一", m1)) << flags;
  }
}

TEST(ThesaurusMode, DigitsAreKeysAndTheWalkEndsSilently) {
  Texts t;
  Texts::Item n12 = t.item("十二の本文"), n13 = t.item("十三の本文");
  int32_t h12 = t.heading("１２"), h13 = t.heading("１３");
  int32_t end = t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage leaf = IndexPage::leaf();
  leaf.entry(key_bytes("12"), n12.pos, h12).entry(key_bytes("13"), n13.pos, h13);
  image.add_part(0xA0, pages({leaf}));
  BookFile book(image);
  EXPECT_EQ(book.yomido({"-I", "12"}).out, shown(n12));
  EXPECT_EQ(book.yomido({"-I", "1"}).out, "");
  // Outside -I a digit starts a book position; as a hex code the same key
  // searched with -K0xA0 ends in the item list.
  EXPECT_EQ(book.yomido({"-K0xA0", "[2331]"}).out, item_list({"１２", "１３"}, end, true));
}

TEST(CompoundSearch, SearchesTheDefinitionsFirstHighIndex) {
  Texts t;
  Texts::Item k1 = t.item("柿の本文");
  int32_t h1 = t.heading("柿");
  t.end();
  BookImage image;
  image.add_part(0x00, t.bytes());
  IndexPage page = IndexPage::grouped();
  page.conditional_group(key_bytes("かき"), 1).conditional_member(k1.pos, h1).plain(key_bytes("ん"), k1.pos, h1);
  int32_t a1 = image.place(pages({page}));
  Bytes defs;
  defs.u16(1).zeros(14);
  defs.u8(2).u8(0).jis("複合検索").zeros(30 - 8);
  defs.u8(0x05).u8(0).u32(99).u32(1).zeros(6);  // below 0x80: passed over
  defs.u8(0xA1).u8(0).u32(static_cast<uint32_t>(a1)).u32(1).zeros(6);
  image.add_part(0xFF, defs.data);
  BookFile book(image);
  RunResult r = book.yomido({"-X1", sj("かき"), "-A"});
  EXPECT_EQ(r.out.substr(0, r.out.find("-N/CDFILE")), sj("1個あります\n") + hit("柿", k1));
  EXPECT_NE(r.out.find(sj("-X1: 複合検索\n")), std::string::npos);
  // -K ends the compound search.
  EXPECT_EQ(book.yomido({"-X1", "-K", sj("かき")}).out, error_report(24));
}

}  // namespace
}  // namespace yomido::test
