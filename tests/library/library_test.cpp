// The library's API on the freepwing books: catalog, searches, structured
// entries, gaiji bitmaps, errors, and books read from two threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <set>

#include "yomido/present.h"
#include "yomido/yomido.h"

namespace fs = std::filesystem;
using yomido::Node;
using yomido::SearchMode;

namespace {

const std::string DISC = YOMIDO_TEST_DATA "/freepwing/disc";
constexpr int32_t TAISAKU_1 = 2050;  // たいさく【大作】
constexpr int32_t TAISAKU_2 = 2118;  // たいさく【対策】
constexpr int32_t JISHO = 2536;      // じしょ【辞書】

std::vector<std::string> headings(const yomido::SearchResult& result) {
  std::vector<std::string> out;
  for (const yomido::Hit& hit : result.hits) out.push_back(yomido::plain_text(hit.heading));
  return out;
}

const Node* find_node(const std::vector<Node>& nodes, Node::Kind kind) {
  for (const Node& node : nodes) {
    if (node.kind == kind) return &node;
  }
  return nullptr;
}

std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("yomido-library-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(Library, CatalogListsTheBooksWithTheirParts) {
  yomido::Disc disc = yomido::Disc::open(DISC);
  ASSERT_EQ(disc.books().size(), 2u);
  const yomido::BookInfo& kokugo = disc.books()[0];
  EXPECT_EQ(kokugo.title, "テスト用国語辞典");
  EXPECT_EQ(kokugo.directory, "KOKUGO");
  EXPECT_EQ(kokugo.layout, yomido::Layout::epwing);
  EXPECT_TRUE(kokugo.has_menu);
  EXPECT_TRUE(kokugo.has_copyright);
  EXPECT_NE(std::find(kokugo.indexes.begin(), kokugo.indexes.end(), 0x91), kokugo.indexes.end());
  ASSERT_EQ(kokugo.fonts.size(), 2u);
  EXPECT_EQ(kokugo.fonts[0].name, "GAI16F");
  EXPECT_FALSE(kokugo.fonts[1].full_width);
  const yomido::BookInfo& eiwa = disc.books()[1];
  EXPECT_EQ(eiwa.directory, "EIWA");
  EXPECT_FALSE(eiwa.has_menu);
  EXPECT_TRUE(eiwa.has_copyright);
}

TEST(Library, SearchModes) {
  yomido::Book book = yomido::Disc::open(DISC).book(0);
  struct Case {
    const char* word;
    SearchMode mode;
    std::vector<std::string> headings;
  };
  const Case cases[] = {
      {"たいさく", SearchMode::exact, {"たいさく【大作】", "たいさく【対策】"}},
      {"たい", SearchMode::exact, {}},
      {"たい", SearchMode::prefix, {"たいさく【大作】", "たいさく【対策】"}},
      {"大作", SearchMode::exact, {"たいさく【大作】"}},
      {"さく", SearchMode::suffix, {"たいさく【大作】", "たいさく【対策】"}},
      {"さく", SearchMode::prefix, {}},
      {"じしょ", SearchMode::exact, {"じしょ【辞書】{z:A121}"}},
      // Katakana keys reach the kana index's folded keys, as in the console.
      {"カナ", SearchMode::exact, {"カナ【仮名】"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(headings(book.search(c.word, {.mode = c.mode})), c.headings);
  }
  yomido::SearchResult hits = book.search("たいさく");
  ASSERT_EQ(hits.hits.size(), 2u);
  EXPECT_EQ(hits.hits[0].position, TAISAKU_1);
  EXPECT_EQ(hits.hits[1].position, TAISAKU_2);
  EXPECT_FALSE(hits.more);
}

TEST(Library, ConditionalAndCompoundSearches) {
  yomido::Book book = yomido::Disc::open(DISC).book(0);
  EXPECT_EQ(headings(book.search_conditional({"心"})), (std::vector<std::string>{"あい【愛】", "こい【恋】"}));
  EXPECT_EQ(headings(book.search_conditional({"心", "思い"})), std::vector<std::string>{"こい【恋】"});
  EXPECT_EQ(headings(book.search_conditional({"心", "液体"})), std::vector<std::string>{});
  // The book has no compound definitions: the console's error 24.
  try {
    book.search_compound(1, "心");
    ADD_FAILURE() << "no error";
  } catch (const yomido::Error& e) {
    EXPECT_EQ(e.number(), 24);
  }
  // The searches after it are as before.
  EXPECT_EQ(headings(book.search("たいさく")).size(), 2u);
}

TEST(Library, EveryIndexEntryWithItsKeyAsWritten) {
  yomido::Book book = yomido::Disc::open(DISC).book(0);
  std::map<int32_t, std::set<std::string>> keys;
  std::set<int> indexes;
  book.for_each_index_entry([&](const yomido::IndexEntry& e) {
    keys[e.position].insert(e.key);
    indexes.insert(e.index);
  });
  EXPECT_EQ(indexes, (std::set<int>{0x91, 0x71}));
  // Each entry reached, with the words of both indexes; the suffix index's
  // keys turned back.
  EXPECT_EQ(keys.size(), 8u);
  EXPECT_EQ(keys[TAISAKU_1], (std::set<std::string>{"たいさく", "大作"}));
  EXPECT_EQ(keys[JISHO], (std::set<std::string>{"じしょ", "辞書"}));
}

TEST(Library, IndexPagesThatCannotBeReadAreReportedAndPassed) {
  TempDir dir;
  fs::copy(DISC, dir.path, fs::copy_options::recursive);
  // The book cut 100 bytes into page 6, the prefix index's one page; the
  // suffix index's page 7 lies past the cut.
  fs::resize_file(dir.path / "kokugo/data/honmon", 5 * 2048 + 100);
  yomido::Book cut = yomido::Disc::open(dir.path.string()).book(0);
  size_t read = 0;
  std::vector<std::pair<int, int32_t>> damaged;
  cut.for_each_index_entry([&](const yomido::IndexEntry&) { ++read; },
                           [&](int index, int32_t page, const yomido::Error&) { damaged.emplace_back(index, page); });
  EXPECT_LT(read, 36u);
  EXPECT_EQ(damaged, (std::vector<std::pair<int, int32_t>>{{0x91, 6}, {0x71, 7}}));
}

TEST(Library, LimitAndOffsetPageThroughTheHits) {
  yomido::Book book = yomido::Disc::open(DISC).book(0);
  yomido::SearchResult first = book.search("たい", {.mode = SearchMode::prefix, .limit = 1});
  ASSERT_EQ(first.hits.size(), 1u);
  EXPECT_TRUE(first.more);
  EXPECT_EQ(first.hits[0].position, TAISAKU_1);
  yomido::SearchResult next = book.search("たい", {.mode = SearchMode::prefix, .limit = 1, .offset = 1});
  ASSERT_EQ(next.hits.size(), 1u);
  EXPECT_FALSE(next.more);
  EXPECT_EQ(next.hits[0].position, TAISAKU_2);
}

TEST(Library, EntryIsStructuredAndEndsAtTheNextItem) {
  yomido::Book book = yomido::Disc::open(DISC).book(0);
  yomido::Entry first = book.entry(TAISAKU_1);
  EXPECT_EQ(yomido::plain_text(first.nodes), "たいさく【大作】\n大掛かりな作品。\n大作を仕上げる。\n");
  // The next entry starts where the index says: at the margin set before
  // its item start code.
  EXPECT_EQ(first.next, TAISAKU_2);
  const Node* keyword = find_node(first.nodes, Node::Kind::keyword_start);
  ASSERT_NE(keyword, nullptr);
  const Node* bold = find_node(first.nodes, Node::Kind::attribute_start);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->attribute, Node::Attribute::bold);

  yomido::Entry second = book.entry(TAISAKU_2);
  const Node* reference = find_node(second.nodes, Node::Kind::reference_end);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->position, TAISAKU_1);
  EXPECT_NE(find_node(second.nodes, Node::Kind::reference_start), nullptr);

  // The full-width gaiji of the heading, the half-width one in narrow text.
  yomido::Entry jisho = book.entry(JISHO);
  std::vector<std::pair<uint16_t, bool>> gaiji;
  for (const Node& node : jisho.nodes) {
    if (node.kind == Node::Kind::gaiji) gaiji.emplace_back(node.code, node.full_width);
  }
  EXPECT_EQ(gaiji, (std::vector<std::pair<uint16_t, bool>>{{0xA121, true}, {0xA121, true}, {0xA121, false}}));
}

TEST(Library, MenuAndRightsNotice) {
  yomido::Disc disc = yomido::Disc::open(DISC);
  yomido::Book kokugo = disc.book(0);
  std::optional<yomido::Entry> menu = kokugo.menu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(yomido::plain_text(menu->nodes).substr(0, std::string("テスト用国語辞典　メニュー\n").size()),
            "テスト用国語辞典　メニュー\n");
  EXPECT_NE(find_node(menu->nodes, Node::Kind::reference_end), nullptr);
  std::optional<yomido::Entry> notice = kokugo.copyright();
  ASSERT_TRUE(notice);
  EXPECT_EQ(yomido::plain_text(notice->nodes),
            "テスト用国語辞典\nCopyright (C) 2024 YOMIDO test data.\n自由に使ってかまいません。\n");
  EXPECT_FALSE(disc.book(1).menu());
}

TEST(Library, GaijiBitmapsAreTheFontsBits) {
  yomido::Book book = yomido::Disc::open(DISC).book(0);
  struct Case {
    uint16_t code;
    bool full;
    const char* file;
    int width;
  };
  for (const Case& c : {Case{0xA121, false, "gai16h", 8}, Case{0xA121, true, "gai16f", 16}}) {
    SCOPED_TRACE(c.file);
    std::optional<yomido::Bitmap> bitmap = book.gaiji_bitmap(c.code, c.full);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, c.width);
    EXPECT_EQ(bitmap->height, 16);
    std::vector<unsigned char> font = file_bytes(DISC + "/kokugo/gaiji/" + c.file);
    size_t size = static_cast<size_t>(c.width / 8 * 16);
    ASSERT_GE(font.size(), 2048 + size);
    EXPECT_EQ(bitmap->bits, std::vector<uint8_t>(font.begin() + 2048, font.begin() + 2048 + size));
  }
  EXPECT_FALSE(book.gaiji_bitmap(0xA122, false));  // past the font's one character
  EXPECT_FALSE(book.gaiji_bitmap(0xA121, false, 24));
}

// The picture book: a BMP, a JPEG and a WAV, each with its caption.
TEST(Library, ColourGraphicsAndSoundsAreNodesWithTheirData) {
  const std::string disc = YOMIDO_TEST_DATA "/freepwing/picture-disc";
  const std::string media = YOMIDO_TEST_DATA "/freepwing/src/picture/media/";
  yomido::Book book = yomido::Disc::open(disc).book(0);
  struct Case {
    const char* word;
    Node::Kind kind;
    uint16_t type;
    const char* file;
    const char* caption;
  };
  const Case cases[] = {
      {"きんぎょ", Node::Kind::color_graphic_start, 0x0009, "kingyo.bmp", "〔金魚の図〕"},
      {"さくら", Node::Kind::color_graphic_start, 0x1209, "sakura.jpg", "〔桜の写真〕"},
      {"すず", Node::Kind::sound_start, 0x0001, "suzu.wav", "〔鈴の音〕"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    yomido::SearchResult hits = book.search(c.word);
    ASSERT_EQ(hits.hits.size(), 1u);
    yomido::Entry entry = book.entry(hits.hits[0].position);
    auto start = std::find_if(entry.nodes.begin(), entry.nodes.end(), [&](const Node& n) { return n.kind == c.kind; });
    ASSERT_NE(start, entry.nodes.end());
    EXPECT_EQ(start->type, c.type);
    // The caption lies between the start and its end.
    ASSERT_LT(start + 2, entry.nodes.end());
    EXPECT_EQ((start + 1)->text, c.caption);
    EXPECT_EQ((start + 2)->kind, c.kind == Node::Kind::sound_start ? Node::Kind::sound_end
                                                                  : Node::Kind::color_graphic_end);
    std::optional<std::vector<uint8_t>> data = c.kind == Node::Kind::sound_start
                                                   ? book.sound(start->position, start->end)
                                                   : book.color_graphic(start->position);
    ASSERT_TRUE(data);
    std::vector<unsigned char> file = file_bytes(media + c.file);
    EXPECT_EQ(*data, std::vector<uint8_t>(file.begin(), file.end()));
  }
  // Positions that hold no data give none.
  EXPECT_FALSE(book.color_graphic(1 << 30));
  EXPECT_FALSE(book.sound(100, 50));
}

// The sample book's map gives its hot-spring mark as ♨: headings and
// entries show the character, keeping the code, and a keyword holding it
// finds the entries whose keys hold the gaiji.
TEST(Library, GaijiMapsGiveCharactersAndSearches) {
  yomido::Book book = yomido::Disc::open(YOMIDO_SAMPLE_BOOK).book(0);
  EXPECT_TRUE(book.search("♨").hits.empty());
  EXPECT_EQ(book.load_gaiji_map(YOMIDO_SAMPLES "/SAMPLE.map"), std::vector<std::string>{});
  EXPECT_EQ(headings(book.search("ゆのしるし")), std::vector<std::string>{"ゆのしるし【♨】"});
  yomido::SearchResult hits = book.search("♨", {.mode = SearchMode::prefix});
  EXPECT_EQ(headings(hits), (std::vector<std::string>{"ゆのしるし【♨】", "ゆマーク【♨マーク】"}));
  const Node* gaiji = find_node(hits.hits.at(0).heading, Node::Kind::gaiji);
  ASSERT_NE(gaiji, nullptr);
  EXPECT_EQ(gaiji->code, 0xA121);
  EXPECT_TRUE(gaiji->mapped);
  EXPECT_TRUE(book.gaiji_bitmap(gaiji->code, gaiji->full_width));
}

TEST(Library, GaijiMapLinesAndWhereMapsAreFound) {
  TempDir dir;
  fs::path map = dir.path / "picture.map";
  // A code with a character, one with "-" and a replacement, one with "-"
  // alone, and a line that cannot be read.
  std::ofstream(map) << "zA121\tu2605\nhA121\t-\t(s)\nzA122\t-\nnot a line\n";
  yomido::Book book = yomido::Disc::open(YOMIDO_TEST_DATA "/freepwing/picture-disc").book(0);
  std::vector<std::string> problems;
  EXPECT_EQ(book.find_gaiji_map(map.string(), &problems), map.string());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].substr(0, 2), "4:");
  yomido::Entry suzu = book.entry(book.search("すず").hits.at(0).position);
  EXPECT_NE(yomido::plain_text(suzu.nodes).find("鳴る形は★、小さい形は(s)。"), std::string::npos)
      << yomido::plain_text(suzu.nodes);
  EXPECT_THROW(book.load_gaiji_map((dir.path / "missing.map").string()), yomido::Error);
}

namespace {

// Big-endian bytes and JIS codes for the small discs below.
struct Writer {
  std::string bytes;
  Writer& u16(unsigned v) {
    bytes += static_cast<char>(v >> 8);
    bytes += static_cast<char>(v & 0xFF);
    return *this;
  }
  Writer& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  Writer& zeros(size_t n) {
    bytes.append(n, '\0');
    return *this;
  }
  Writer& raw(const std::string& b) {
    bytes += b;
    return *this;
  }
  Writer& pad(size_t to) { return zeros(to - bytes.size() % to == to ? 0 : to - bytes.size() % to); }
};

// A book of three pages: the directory, the text 本文 at page 2, the menu
// (a line 目次) at page 3.
std::string small_book() {
  Writer b;
  b.u16(2).zeros(14);
  b.raw(std::string("\x00\x00", 2)).u32(2).u32(1).zeros(6);
  b.raw(std::string("\x01\x00", 2)).u32(3).u32(1).zeros(6);
  b.pad(2048);
  b.raw("\x4B\x5C\x4A\x38").pad(2048);  // 本文
  // At position 4096 + 8: a monochrome figure, 20 by 10, its caption 図,
  // its data at page 3 (position 4096).
  b.raw("\x4C\x5C\x3C\x21\x1F\x0A");  // 目次, a line end
  b.raw("\x1F\x03\x00\x00");            // the end of the menu
  b.raw("\x1F\x44").u16(1).u16(0).u16(0x20).u16(0).u16(0x10);
  b.raw("\x3F\x5E").raw("\x1F\x64").u16(0).u16(3).u16(0).raw("\x1F\x03").pad(2048);  // 図
  return b.bytes;
}

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// The EB layout's catalog (40-byte records, 15-code titles) and the
// Heibonsha disc's (one title; the book spread over the files of its
// built-in table).
TEST(Library, EbAndHeibonshaDiscs) {
  TempDir dir;
  fs::path eb = dir.path / "eb", heibonsha = dir.path / "heibonsha";
  Writer catalog;
  catalog.u16(2).zeros(14);
  catalog.u16(0).raw("\x31\x51\x4F\x42\x3C\x2D\x45\x35").zeros(22).raw("EIWA    ");    // 英和辞典
  catalog.u16(0).raw("\x39\x71\x38\x6C\x3C\x2D\x45\x35").zeros(22).raw("JITEN   ");    // 国語辞典
  write(eb / "CATALOG", catalog.bytes);
  write(eb / "EIWA/START", small_book());
  write(eb / "JITEN/START", small_book());
  yomido::Disc eb_disc = yomido::Disc::open(eb.string());
  ASSERT_EQ(eb_disc.books().size(), 2u);
  EXPECT_EQ(eb_disc.books()[0].title, "英和辞典");
  EXPECT_EQ(eb_disc.books()[1].directory, "JITEN");
  EXPECT_EQ(eb_disc.books()[1].layout, yomido::Layout::eb);
  EXPECT_TRUE(eb_disc.books()[1].has_menu);
  yomido::Book jiten = eb_disc.book(1);
  EXPECT_EQ(yomido::plain_text(jiten.entry(2048).nodes), "本文");
  EXPECT_EQ(yomido::plain_text(jiten.menu()->nodes), "目次\n");
  yomido::Entry figure = jiten.entry(4096 + 8);
  const Node* node = find_node(figure.nodes, Node::Kind::figure);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->width, 20);
  EXPECT_EQ(node->height, 10);
  EXPECT_EQ(node->position, 4096);
  EXPECT_EQ(yomido::plain_text(figure.nodes), "図");

  write(heibonsha / "catalog/catalog1", Writer().zeros(6).raw("\x40\x24\x33\x26").zeros(76).bytes);  // 世界
  std::string book = small_book();
  write(heibonsha / "start", book.substr(0, 2048));
  write(heibonsha / "index/kana.idx", book.substr(2048));
  yomido::Disc sekai = yomido::Disc::open(heibonsha.string());
  ASSERT_EQ(sekai.books().size(), 1u);
  EXPECT_EQ(sekai.books()[0].title, "世界");
  EXPECT_EQ(sekai.books()[0].layout, yomido::Layout::heibonsha);
  EXPECT_EQ(yomido::plain_text(sekai.book(0).entry(2048).nodes), "本文");
  EXPECT_EQ(yomido::plain_text(sekai.book(0).menu()->nodes), "目次\n");

  // The same book through a file-definition table of two files.
  fs::path split = dir.path / "split";
  write(split / "one", book.substr(0, 2048));
  write(split / "two", book.substr(2048));
  write(dir.path / "table", "0,\tone\n1,\ttwo\n");
  yomido::Disc table = yomido::Disc::open_with_file_table(split.string(), (dir.path / "table").string());
  EXPECT_TRUE(table.books()[0].has_menu);
  EXPECT_EQ(yomido::plain_text(table.book(0).entry(2048).nodes), "本文");
  try {
    yomido::Disc::open_with_file_table(split.string(), (dir.path / "missing").string());
    ADD_FAILURE() << "no error";
  } catch (const yomido::Error& e) {
    EXPECT_EQ(e.code(), yomido::ErrorCode::cannot_open);
  }
  EXPECT_THROW(yomido::Disc::open_book_file((dir.path / "missing").string()), yomido::Error);
}

TEST(Library, Errors) {
  EXPECT_THROW(yomido::Disc::open("/nonexistent/disc"), yomido::Error);
  try {
    yomido::Disc::open("/nonexistent/disc");
  } catch (const yomido::Error& e) {
    EXPECT_EQ(e.code(), yomido::ErrorCode::cannot_open);
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
  }
  yomido::Disc disc = yomido::Disc::open(DISC);
  EXPECT_THROW(disc.book(2), yomido::Error);
  yomido::Book book = disc.book(0);
  EXPECT_THROW(book.entry(-1), yomido::Error);
  EXPECT_THROW(book.entry(1 << 30), yomido::Error);
  // A keyword the index cannot hold gives the console's conversion error.
  try {
    book.search("ab", {.mode = SearchMode::suffix});
  } catch (const yomido::Error& e) {
    EXPECT_GT(e.number(), 0);
  }
}

TEST(Library, DamagedBookGivesErrorsNotCrashes) {
  TempDir dir;
  fs::copy(DISC, dir.path, fs::copy_options::recursive);
  fs::path honmon = dir.path / "kokugo/data/honmon";
  // Cut inside the text: the index still points past the end.
  fs::resize_file(honmon, 2300);
  yomido::Disc disc = yomido::Disc::open(dir.path.string());
  yomido::Book book = disc.book(0);
  for (const char* word : {"たいさく", "じしょ", "みず"}) {
    for (SearchMode mode : {SearchMode::exact, SearchMode::prefix, SearchMode::suffix}) {
      try {
        book.search(word, {.mode = mode});
      } catch (const yomido::Error& e) {
        EXPECT_GT(e.number(), 0);
      }
    }
  }
  EXPECT_THROW(book.entry(2536), yomido::Error);
  // Reading goes on after an error.
  EXPECT_EQ(yomido::plain_text(book.entry(TAISAKU_1).nodes).substr(0, 24), "たいさく【大作】");
}

// A menu whose page lies far past the book (a fuzzer's find): the reader's
// error for the page, not an overflow of its position.
TEST(Library, PartPastTheBookIsAnError) {
  TempDir dir;
  fs::copy(DISC, dir.path, fs::copy_options::recursive);
  fs::path honmon = dir.path / "kokugo/data/honmon";
  std::vector<unsigned char> book = file_bytes(honmon.string());
  unsigned records = book[0] << 8 | book[1];
  for (unsigned i = 0; i < records; ++i) {
    unsigned char* record = &book[16 + 16 * i];
    if (record[0] == 0x01) record[2] = 0x24, record[3] = 0, record[4] = 0, record[5] = 0;
  }
  std::ofstream(honmon, std::ios::binary).write(reinterpret_cast<const char*>(book.data()),
                                                static_cast<std::streamsize>(book.size()));
  yomido::Book patched = yomido::Disc::open(dir.path.string()).book(0);
  EXPECT_THROW(patched.menu(), yomido::Error);
  EXPECT_TRUE(patched.copyright());
}

TEST(Library, TwoBooksFromTwoThreadsReadAsOneAfterTheOther) {
  yomido::Disc disc = yomido::Disc::open(DISC);
  auto work = [&disc](int number) {
    yomido::Book book = disc.book(number);
    std::string out;
    for (int round = 0; round < 50; ++round) {
      for (const char* word : {"た", "じ", "あ", "ＢＯＯＫ", "ＡＰＰＬＥ"}) {
        for (const yomido::Hit& hit : book.search(word, {.mode = SearchMode::prefix}).hits) {
          out += yomido::plain_text(book.entry(hit.position).nodes);
        }
      }
    }
    return out;
  };
  std::string alone0 = work(0), alone1 = work(1);
  ASSERT_FALSE(alone0.empty());
  ASSERT_FALSE(alone1.empty());
  auto a = std::async(std::launch::async, work, 0);
  auto b = std::async(std::launch::async, work, 1);
  auto c = std::async(std::launch::async, work, 0);
  EXPECT_EQ(a.get(), alone0);
  EXPECT_EQ(b.get(), alone1);
  EXPECT_EQ(c.get(), alone0);
}

// Stepping back through the book retraces the items that `next` steps
// through, whether a reading starts at an item's start or at the position
// an index names (the margin code before it), and stops at the first.
TEST(Library, EntryBeforeRetracesTheItems) {
  yomido::Book book = yomido::Disc::open(DISC).book(0);
  std::vector<int32_t> items{TAISAKU_1};
  for (int32_t p = TAISAKU_1; items.size() < 6; items.push_back(p)) p = book.entry(p).next;
  EXPECT_EQ(book.entry_before(TAISAKU_1), std::nullopt);
  // The entry before: where the item before starts, or where an index
  // names it; the same reading either way.
  for (size_t i = 1; i < items.size(); ++i) {
    std::optional<int32_t> before = book.entry_before(items[i]);
    ASSERT_TRUE(before) << items[i];
    EXPECT_EQ(yomido::plain_text(book.entry(*before).nodes), yomido::plain_text(book.entry(items[i - 1]).nodes));
    EXPECT_EQ(book.entry(*before).next, items[i]);
  }
  // The hit of 対策 is the margin code 4 bytes before its item's start:
  // from either, the item before is 大作's.
  EXPECT_EQ(items[1], TAISAKU_2);
  EXPECT_EQ(book.entry_before(TAISAKU_2), TAISAKU_1);
  EXPECT_EQ(book.entry_before(TAISAKU_2 + 4), TAISAKU_1);
  // Every entry an index names: the entry before it leads to it with `next`.
  std::set<int32_t> indexed;
  book.for_each_index_entry([&indexed](const yomido::IndexEntry& e) { indexed.insert(e.position); });
  for (int32_t position : indexed) {
    std::optional<int32_t> before = book.entry_before(position);
    if (!before) continue;
    EXPECT_LT(*before, position);
    EXPECT_EQ(book.entry(book.entry(*before).next).next, book.entry(position).next) << position;
  }
  EXPECT_THROW(book.entry_before(1 << 30), yomido::Error);
}

// A book without word indexes: the text's item starts alone say where the
// entry before begins.
TEST(Library, EntryBeforeInABookWithoutIndexes) {
  Writer b;
  b.u16(1).zeros(14);
  b.raw(std::string("\x00\x00", 2)).u32(2).u32(1).zeros(6);
  b.pad(2048);
  // Three items of two lines, 本, 文 and 字 twice: each a margin code (at
  // 2048, 2064, 2080) and an item start (at 2052, 2068, 2084).
  for (const char* character : {"\x4B\x5C", "\x4A\x38", "\x3B\x7A"}) {
    b.u16(0x1F09).u16(1).u16(0x1F41).u16(0x0100).raw(character).u16(0x1F0A).raw(character).u16(0x1F0A);
  }
  b.raw("\x1F\x03").pad(2048);
  TempDir dir;
  write(dir.path / "book", b.bytes);
  yomido::Book book = yomido::Disc::open_book_file((dir.path / "book").string()).book(0);
  ASSERT_EQ(book.entry(2048).next, 2068);
  struct Case {
    int32_t position;
    std::optional<int32_t> before;
  };
  for (const Case& c : std::vector<Case>{
           {2048, std::nullopt}, {2052, std::nullopt},  // the first item
           {2068, 2048}, {2064, 2048}, {2074, 2048},    // the second: its start, its margin, its text
           {2084, 2068}, {2090, 2068}}) {
    EXPECT_EQ(book.entry_before(c.position), c.before) << c.position;
  }
}

// The compound definitions' titles, in the order search_compound numbers
// them, across two records of the directory; blanks after a title cut.
TEST(Library, CompoundDefinitionsAreListedWithTheirTitles) {
  Writer b;
  b.u16(3).zeros(14);
  b.raw(std::string("\x00\x00", 2)).u32(2).u32(1).zeros(6);
  b.raw(std::string("\xFF\x00", 2)).u32(3).u32(1).zeros(6);
  b.raw(std::string("\xFF\x00", 2)).u32(4).u32(1).zeros(6);
  b.pad(2048);
  b.raw("\x4B\x5C\x4A\x38").pad(2048);  // 本文
  // Page 3: 人名 (one sub-index), 地名 (none); page 4: a title of blanks.
  b.u16(2).zeros(14);
  b.u16(0x0100).u16(0x3F4D).u16(0x4C3E).zeros(26).u16(0x9100).u32(5).u32(1).zeros(6);
  b.u16(0x0000).u16(0x434F).u16(0x4C3E).u16(0x2121).zeros(24);
  b.pad(2048);
  b.u16(1).zeros(14).u16(0).u16(0x2121).zeros(28).pad(2048);
  TempDir dir;
  write(dir.path / "book", b.bytes);
  yomido::Disc disc = yomido::Disc::open_book_file((dir.path / "book").string());
  EXPECT_EQ(disc.books()[0].compound_titles, (std::vector<std::string>{"人名", "地名", ""}));
  // A book without them lists none.
  EXPECT_TRUE(yomido::Disc::open(DISC).books()[0].compound_titles.empty());
}

namespace {

// The nodes' spans in short: "[b", "b]" (any other attribute "[i", "i]"),
// "[ref", "ref:POSITION]", text.
std::string span_shape(const std::vector<Node>& nodes) {
  std::string out;
  for (const Node& n : nodes) {
    switch (n.kind) {
      case Node::Kind::text: out += n.text; break;
      case Node::Kind::attribute_start: out += n.attribute == Node::Attribute::bold ? "[b" : "[i"; break;
      case Node::Kind::attribute_end: out += n.attribute == Node::Attribute::bold ? "b]" : "i]"; break;
      case Node::Kind::reference_start: out += "[ref"; break;
      case Node::Kind::reference_end: out += "ref:" + std::to_string(n.position) + "]"; break;
      case Node::Kind::line_break: out += "/"; break;
      default: out += "?"; break;
    }
  }
  return out;
}

}  // namespace

// Text whose codes open and close spans out of order, as a damaged book's
// may: the library's nodes pair every start with its end, properly
// nested, and the presenter's forms agree on the link's target.
TEST(Library, SpansPairWhateverTheCodesDo) {
  // A second attribute: subscript, shown as "[i" (1F10 is no attribute in
  // an EPWING book, where it keeps a phrase on one line).
  const std::string bold_on = "\x1F\x12", bold_off = "\x1F\x13", italic_on = "\x1F\x06", italic_off = "\x1F\x07";
  const std::string link = "\x1F\x43", line = "\x1F\x0A";
  // The end of a reference to 2194 (page 2, offset 146, in packed decimal).
  const std::string to_2194 = std::string("\x1F\x62\x00\x00\x00\x02\x01\x46", 8);
  const std::string hon = "\x4B\x5C", bun = "\x4A\x38", ji = "\x3B\x7A";  // 本 文 字
  struct Case {
    std::string text;
    std::string shape;
  };
  const std::vector<Case> cases = {
      {bold_on + hon + link + bun + to_2194 + bold_off, "[b本[ref文ref:2194]b]"},
      // A bold that ends inside the reference it holds ends after it.
      {bold_on + hon + link + bun + bold_off + ji + to_2194, "[b本[ref文字ref:2194]b]"},
      // A reference that ends inside a bold it holds: the bold ends with it
      // and goes on after it.
      {link + hon + bold_on + bun + to_2194 + ji + bold_off, "[ref本[b文b]ref:2194][b字b]"},
      {bold_on + hon + italic_on + bun + bold_off + ji + italic_off, "[b本[i文i]b][i字i]"},
      // Ends with nothing open are dropped.
      {bold_off + hon + to_2194 + bun, "本文"},
      {italic_on + hon + bold_off + bun + italic_off, "[i本文i]"},
      // Spans left open end at the entry's end; a reference that never
      // ends has no target and is no reference.
      {bold_on + link + hon + line + bun, "[b本/文b]"},
      {link + hon + italic_on + bun, "本[i文i]"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string book = small_book();
    book.replace(2048, c.text.size() + 2, c.text + "\x1F\x03");
    fs::path path = dir.path / "book" / "START";
    write(path, book);
    yomido::Entry entry = yomido::Disc::open_book_file(path.string()).book(0).entry(2048);
    EXPECT_EQ(span_shape(entry.nodes), c.shape) << c.shape;
    bool linked = c.shape.find("ref:2194") != std::string::npos;
    std::string page = yomido::html(entry.nodes, {.form = yomido::HtmlForm::page});
    EXPECT_EQ(page.find("data-position=\"2194\"") != std::string::npos, linked) << page;
    EXPECT_EQ(yomido::html(entry.nodes).find("href=\"#2194\"") != std::string::npos, linked);
    EXPECT_EQ(yomido::references(entry.nodes).size(), linked ? 1u : 0u);
  }
}

// Keys that reach the same entry (book, books) give it once, with the key
// that found it first, as the index writes it.
TEST(Library, AHitOnceWithTheKeyThatFoundIt) {
  yomido::Disc disc = yomido::Disc::open(DISC);
  yomido::Book kokugo = disc.book(0), eiwa = disc.book(1);
  struct Case {
    yomido::Book& book;
    std::string word;
    SearchMode mode;
    std::vector<std::pair<int32_t, std::string>> hits;  // position, key
  };
  const std::vector<Case> cases = {
      {eiwa, "book", SearchMode::prefix, {{2120, "ＢＯＯＫ"}}},
      {eiwa, "book", SearchMode::exact, {{2120, "ＢＯＯＫ"}}},
      {eiwa, "ks", SearchMode::suffix, {{2120, "ＢＯＯＫＳ"}}},
      {eiwa, "ook", SearchMode::suffix, {{2120, "ＢＯＯＫ"}}},
      {eiwa, "b", SearchMode::prefix, {{2120, "ＢＯＯＫ"}}},
      {kokugo, "たい", SearchMode::prefix, {{TAISAKU_1, "たいさく"}, {TAISAKU_2, "たいさく"}}},
      {kokugo, "大", SearchMode::prefix, {{TAISAKU_1, "大作"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int32_t, std::string>> hits;
    for (const yomido::Hit& hit : c.book.search(c.word, {.mode = c.mode}).hits) hits.emplace_back(hit.position, hit.key);
    EXPECT_EQ(hits, c.hits) << c.word;
  }
  // The limit and offset count entries, not keys.
  yomido::SearchResult first = eiwa.search("b", {.mode = SearchMode::prefix, .limit = 1});
  EXPECT_EQ(first.hits.size(), 1u);
  EXPECT_FALSE(first.more);
  EXPECT_TRUE(eiwa.search("b", {.mode = SearchMode::prefix, .offset = 1}).hits.empty());
}

// An entry's next position is where the index's next entry starts, on
// both books of the disc.
TEST(Library, NextIsTheIndexsNextEntry) {
  yomido::Disc disc = yomido::Disc::open(DISC);
  for (int number : {0, 1}) {
    yomido::Book book = disc.book(number);
    std::set<int32_t> starts;
    book.for_each_index_entry([&](const yomido::IndexEntry& e) { starts.insert(e.position); });
    ASSERT_GT(starts.size(), 2u);
    for (auto at = starts.begin(); std::next(at) != starts.end(); ++at) {
      EXPECT_EQ(book.entry(*at).next, *std::next(at)) << number << ": " << *at;
    }
  }
}
