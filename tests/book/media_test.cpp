// The data of colour graphics and sounds as the library hands it out: the
// files given to freepwing, byte for byte, also over the files of a table;
// and, for references that a damaged book gives, nothing, with nothing
// written and the book position left where it was.
#include <gtest/gtest.h>

#include "reader/book/disc.h"
#include "reader/book/file_table.h"
#include "reader/book/index_directory.h"
#include "reader/book/media.h"
#include "tests/book/reader_fixture.h"
#include "tests/support/book_writer.h"

namespace yomido::test {
namespace {

const std::string DATA = std::string(YOMIDO_TEST_DATA) + "/freepwing";
const std::string HONMON = DATA + "/picture-disc/picture/data/honmon";
const std::string MEDIA = DATA + "/src/picture/media/";

// Where the picture book's text holds its 1F4D and 1F4A codes.
constexpr int32_t BMP_CODE = 2100;
constexpr int32_t JPEG_CODE = 2196;
constexpr int32_t SOUND_CODE = 2300;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

class Media : public ReaderTest {
 protected:
  void open(const std::string& book_file) {
    r.settings.book_file = book_file;
    find_index(r, -1);
  }

  // The data, with what was written meanwhile and whether the position moved.
  template <typename Read>
  std::optional<std::vector<uint8_t>> quietly(Read read) {
    int32_t before = cdtell(r);
    std::optional<std::vector<uint8_t>> data;
    Outcome o = capture([&] { data = read(); });
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(cdtell(r), before);
    return data;
  }
};

TEST_F(Media, TheTextsReferencesGiveTheFilesGivenToFreepwing) {
  open(HONMON);
  struct Graphic {
    int32_t code_at;
    uint16_t type;
    int32_t data_position;
    const char* file;
  } graphics[] = {{BMP_CODE, 0x0009, 12288, "kingyo.bmp"}, {JPEG_CODE, 0x1209, 12398, "sakura.jpg"}};
  for (const Graphic& g : graphics) {
    cdseek(r, g.code_at + 2, 0);
    std::optional<ColorGraphicRef> ref = read_color_graphic_ref(r);
    ASSERT_TRUE(ref) << g.file;
    EXPECT_EQ(ref->type, g.type);
    EXPECT_EQ(ref->data_position, g.data_position);
    EXPECT_EQ(cdtell(r), g.code_at + 20) << "past the nine words";
    EXPECT_EQ(quietly([&] { return read_color_graphic(r, ref->data_position); }), bytes_of(read_file(MEDIA + g.file)))
        << g.file;
  }

  cdseek(r, SOUND_CODE + 2, 0);
  std::optional<SoundRef> sound = read_sound_ref(r);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->type, 1);
  EXPECT_EQ(sound->format, 0x12);
  EXPECT_EQ(sound->start, 14336);
  EXPECT_EQ(sound->end, 14767);
  EXPECT_EQ(cdtell(r), SOUND_CODE + 18);
  EXPECT_EQ(quietly([&] { return read_sound(r, sound->start, sound->end); }), bytes_of(read_file(MEDIA + "suzu.wav")));
}

// Words that are no colour graphic's are given back, the position where it
// was; so are those of no sound.
TEST_F(Media, OperandsOfAnotherFormAreGivenBack) {
  open(HONMON);
  for (int32_t at : {BMP_CODE + 4, SOUND_CODE + 2, 2050}) {
    cdseek(r, at, 0);
    EXPECT_FALSE(read_color_graphic_ref(r)) << at;
    EXPECT_EQ(cdtell(r), at);
  }
  for (int32_t at : {BMP_CODE - 2, 2050}) {
    cdseek(r, at, 0);
    EXPECT_FALSE(read_sound_ref(r)) << at;
    EXPECT_EQ(cdtell(r), at);
  }
}

// Data that crosses from one file of a table into the next is read whole.
TEST_F(Media, DataOverTheFilesOfATable) {
  std::string image = "an image that runs over a file's end";
  std::string wav_data = read_file(MEDIA + "suzu.wav").substr(12);
  std::string book(2 * 2048 - 10, '\0');
  book += "data" + std::string{static_cast<char>(image.size()), 0, 0, 0} + image;
  int32_t sound_at = static_cast<int32_t>(book.size());
  book += wav_data;
  write_split_book(disc.path(), book, {{0, "one"}, {2, "two"}});
  load_file_table(r, disc.write("t.tbl", "0,one\n2,two\n").c_str());
  cdseek(r, 100, 0);
  EXPECT_EQ(quietly([&] { return read_color_graphic(r, 2 * 2048 - 10); }), bytes_of(image));
  auto sound = quietly([&] { return read_sound(r, sound_at, sound_at + static_cast<int32_t>(wav_data.size()) - 1); });
  EXPECT_EQ(sound, bytes_of(read_file(MEDIA + "suzu.wav")));
  EXPECT_EQ(quietly([&] { return read_color_graphic(r, static_cast<int32_t>(book.size()) + 100); }), std::nullopt);
}

// A damaged copy of the picture book: the BMP's length says more than the
// book holds, the JPEG's header is gone, the book ends inside the sound.
TEST_F(Media, DamagedReferencesGiveNothing) {
  std::string book = read_file(HONMON);
  book.replace(12288 + 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  book.replace(12398, 4, "DATA");
  book.resize(14600);
  open(disc.write("book", book));
  cdseek(r, 2050, 0);
  int32_t size = static_cast<int32_t>(book.size());
  struct Case {
    const char* what;
    std::function<std::optional<std::vector<uint8_t>>()> read;
  } cases[] = {
      {"length past the book", [&] { return read_color_graphic(r, 12288); }},
      {"no header", [&] { return read_color_graphic(r, 12398); }},
      {"header past the book", [&] { return read_color_graphic(r, size - 4); }},
      {"graphic at the end", [&] { return read_color_graphic(r, size); }},
      {"negative graphic position", [&] { return read_color_graphic(r, -8); }},
      {"sound past the book", [&] { return read_sound(r, 14336, 14767); }},
      {"sound starting past the book", [&] { return read_sound(r, size + 10, size + 20); }},
      {"inverted range", [&] { return read_sound(r, 14336, 14335); }},
      {"negative start", [&] { return read_sound(r, -1, 100); }},
      {"the largest range", [&] { return read_sound(r, 0, INT32_MAX); }},
  };
  for (const Case& c : cases) EXPECT_EQ(quietly(c.read), std::nullopt) << c.what;
  // What is there is still read.
  EXPECT_EQ(quietly([&] { return read_sound(r, 14336, 14337); }), bytes_of(std::string("RIFF\x06\0\0\0WAVEfm", 14)));
}

TEST_F(Media, NoBookOpenGivesNothing) {
  EXPECT_EQ(read_color_graphic(r, 0), std::nullopt);
  EXPECT_EQ(read_sound(r, 0, 10), std::nullopt);
}

}  // namespace
}  // namespace yomido::test
