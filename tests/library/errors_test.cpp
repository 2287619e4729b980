// The library's errors: a name and a message for every code, the code each
// failure gives (one for every file that cannot be opened), the calls that
// refuse their arguments, a moved-from object, and the version.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "yomido/yomido.h"

using yomido::ErrorCode;

namespace {

// The test data macro must expand to a string literal, since it is joined to the path by literal
// concatenation.
const std::string DISC = YOMIDO_TEST_DATA "/freepwing/disc";

// Kept by hand: the loop over names and messages checks only what is listed here, so a new code
// needs its own entry. A code listed twice fails the test, because the counts of distinct names
// and messages are compared with this array's size.
constexpr ErrorCode ALL_CODES[] = {
    ErrorCode::no_drive, ErrorCode::no_open_file, ErrorCode::outside_file_table, ErrorCode::table_file_unopened,
    ErrorCode::table_file_seek, ErrorCode::before_file_table, ErrorCode::seek, ErrorCode::bad_page, ErrorCode::read,
    ErrorCode::file_table, ErrorCode::gaiji_table_missing, ErrorCode::gaiji_table_size, ErrorCode::gaiji_table_read,
    ErrorCode::raw_block, ErrorCode::raw_tail, ErrorCode::no_catalog, ErrorCode::no_such_book,
    ErrorCode::suffix_split_character, ErrorCode::suffix_open_code, ErrorCode::split_character, ErrorCode::open_code,
    ErrorCode::entry_kind, ErrorCode::page_kind, ErrorCode::no_index, ErrorCode::gaiji_file, ErrorCode::lite_option,
    ErrorCode::cannot_open, ErrorCode::outside_book, ErrorCode::invalid_argument, ErrorCode::moved_from,
    ErrorCode::bad_gaiji_map, ErrorCode::cannot_write, ErrorCode::text_index,
};

// Words of the reader's insides that no message may show.
bool names_insides(const std::string& text) {
  // The search is case-sensitive and matches anywhere in the text. The blank after "error" is part
  // of the pattern, so "error 24" is caught while a message ending in "error" passes.
  for (const char* word : {"cdtell", "cdseek", "cdbyte", "cdopen", "file_table", "BYTE:pos", "error "}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

TEST(LibraryErrors, EveryCodeHasANameAndAMessage) {
  // Sets drop duplicates, so two codes sharing a name or a message leave a set smaller than
  // ALL_CODES.
  std::set<std::string> names, messages;
  for (ErrorCode code : ALL_CODES) {
    std::string name = yomido::error_name(code), message = yomido::error_message(code);
    EXPECT_NE(name, "unknown") << static_cast<int>(code);
    EXPECT_FALSE(message.empty()) << name;
    EXPECT_FALSE(names_insides(message)) << name << ": " << message;
    names.insert(name);
    messages.insert(message);
  }
  EXPECT_EQ(names.size(), std::size(ALL_CODES));
  EXPECT_EQ(messages.size(), std::size(ALL_CODES));
  // The console's numbers are the codes' numbers.
  EXPECT_EQ(static_cast<int>(ErrorCode::no_index), 24);
  // A number without a code must give the fallback name that the loop above rejects. This holds
  // only while 50 stays unassigned.
  EXPECT_EQ(std::string(yomido::error_name(static_cast<ErrorCode>(50))), "unknown");
}

// Compound definitions 0 and -3 are refused as arguments, whereas 1 is accepted as a number and
// fails only because this book has no such index.
TEST(LibraryErrors, EachFailureGivesItsCode) {
  const std::string missing = DISC + "/no-such-file";
  // Opened outside the try block, so a failure here ends the test before any case runs. The
  // lambdas hold this object and the missing path by reference.
  yomido::Disc disc = yomido::Disc::open(DISC);
  struct Case {
    const char* what;
    std::function<void()> call;
    ErrorCode code;
    const char* text;  // in the message
  } cases[] = {
      {"drive without a catalog", [] { yomido::Disc::open("/nonexistent/disc"); }, ErrorCode::cannot_open,
       "No such file"},
      {"book file", [&] { yomido::Disc::open_book_file(missing); }, ErrorCode::cannot_open, "no-such-file"},
      {"file-definition table", [&] { yomido::Disc::open_with_file_table(DISC, missing); }, ErrorCode::cannot_open,
       "no-such-file"},
      {"gaiji table", [&] { disc.book(0).load_gaiji_table(missing, true); }, ErrorCode::cannot_open, "no-such-file"},
      {"gaiji map", [&] { disc.book(0).load_gaiji_map(missing); }, ErrorCode::cannot_open, "no-such-file"},
      {"book number", [&] { disc.book(7); }, ErrorCode::no_such_book, "no book 7"},
      {"negative position", [&] { disc.book(0).entry(-1); }, ErrorCode::outside_book, "outside the book"},
      {"position past the end", [&] { disc.book(0).entry(1 << 30); }, ErrorCode::outside_book, "outside the book"},
      {"compound definition 0", [&] { disc.book(0).search_compound(0, "心"); }, ErrorCode::invalid_argument,
       "compound definition 0"},
      {"negative compound definition", [&] { disc.book(0).search_compound(-3, "心"); },
       ErrorCode::invalid_argument, "compound definition -3"},
      {"no compound index", [&] { disc.book(0).search_compound(1, "心"); }, ErrorCode::no_index,
       "no index for this search"},
  };
  for (const Case& c : cases) {
    // A call that returns normally is recorded as a failure and the loop goes on. Only the
    // library's own error type is caught; another exception would leave the test with the later
    // cases unrun.
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const yomido::Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
      EXPECT_EQ(e.number(), static_cast<int>(c.code)) << c.what;
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.what << ": " << e.what();
      EXPECT_FALSE(names_insides(e.what())) << c.what << ": " << e.what();
    }
  }
}

// Gives the code that the call throws, or the zero value if it returns normally. The comparisons
// below therefore rely on moved_from not being zero.
template <class Call>
ErrorCode code_of(Call call) {
  try {
    call();
  } catch (const yomido::Error& e) {
    return e.code();
  }
  return ErrorCode{};
}

TEST(LibraryErrors, AMovedFromObjectIsAnError) {
  yomido::Disc disc = yomido::Disc::open(DISC);
  yomido::Book book = disc.book(0);
  // The source is used after the move on purpose: each call on it must throw, while the new owner
  // still answers the same search.
  yomido::Book taken = std::move(book);
  EXPECT_EQ(code_of([&] { book.search("たいさく"); }), ErrorCode::moved_from);
  EXPECT_EQ(code_of([&] { book.info(); }), ErrorCode::moved_from);
  EXPECT_EQ(code_of([&] { book.entry(2050); }), ErrorCode::moved_from);
  EXPECT_EQ(taken.search("たいさく").hits.size(), 2u);
  // Assigned anew, it reads again.
  book = disc.book(0);
  EXPECT_EQ(book.search("たいさく").hits.size(), 2u);

  yomido::Disc kept = std::move(disc);
  EXPECT_EQ(code_of([&] { disc.books(); }), ErrorCode::moved_from);
  // Book 0 exists on the live disc, so the code must report the object's state and not a bad book
  // number.
  EXPECT_EQ(code_of([&] { disc.book(0); }), ErrorCode::moved_from);
  EXPECT_EQ(kept.books().size(), 2u);
}

TEST(LibraryVersion, OneVersionEverywhere) {
  EXPECT_EQ(std::string(yomido::version()), YOMIDO_VERSION_STRING);
  // Raising one of the numbers without changing the string, or the reverse, fails here.
  EXPECT_EQ(YOMIDO_VERSION_STRING, std::to_string(YOMIDO_VERSION_MAJOR) + "." + std::to_string(YOMIDO_VERSION_MINOR) +
                                       "." + std::to_string(YOMIDO_VERSION_PATCH));
}

TEST(LibraryBitmap, PixelsOfEveryRow) {
  // 10 dots wide: two bytes a row, the last six bits unused.
  yomido::Bitmap bitmap{.width = 10, .height = 2, .bits = {0x80, 0x40, 0x01, 0x00}};
  // The leftmost dot is a byte's highest bit: 0x40 in the second byte is x = 8 + 1 = 9 of row 0.
  // Row 1 starts at the third byte, where 0x01 is x = 7. Were rows packed without padding, (7, 1)
  // would be bit 17, which is clear.
  struct Case {
    int x, y;
    bool set;
  } cases[] = {{0, 0, true}, {1, 0, false}, {9, 0, true}, {8, 0, false}, {7, 1, true}, {0, 1, false}, {9, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(bitmap.pixel(c.x, c.y), c.set) << c.x << "," << c.y;
}

}  // namespace
