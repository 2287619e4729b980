// yomido-export run on the freepwing books: the command line, the JSON Lines
// and text formats against what the library gives, the exit statuses, and
// books damaged by truncation and by an index that points outside the book.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <set>

#include "tests/export/export_support.h"
#include "yomido/yomido.h"

namespace yomido::test {
namespace {

using nlohmann::json;

const std::string kTryHelp = "Try 'yomido-export --help' for more information.\n";

struct CommandLineCase {
  std::vector<std::string> args;
  int status;
  std::string out;  // compared whole when err is compared; a prefix for --help
  std::string err;
};

TEST(ExportCommandLine, StatusesAndMessages) {
  const std::vector<CommandLineCase> cases = {
      {{"--version"}, 0, "yomido-export 0.1.0\n", ""},
      {{}, 1, "", "yomido-export: no drive given\n" + kTryHelp},
      {{"--format", "xml", kDisc}, 1, "", "yomido-export: unknown format 'xml' (jsonl, yomitan, text or stardict)\n" + kTryHelp},
      {{"--book=x", kDisc}, 1, "", "yomido-export: --book wants a book number from 0, not 'x'\n" + kTryHelp},
      {{"-B-1", kDisc}, 1, "", "yomido-export: --book wants a book number from 0, not '-1'\n" + kTryHelp},
      {{"--bogus", kDisc}, 1, "", "yomido-export: unknown option '--bogus'\n" + kTryHelp},
      {{kDisc, kDisc}, 1, "", "yomido-export: one drive only: '" + kDisc + "' is one too many\n" + kTryHelp},
      {{kDisc, "--output"}, 1, "", "yomido-export: --output wants a value\n" + kTryHelp},
      {{"--book", "2", kDisc}, 1, "", "yomido-export: " + kDisc + ": no book 2 (the disc has 2 books)\n"},
  };
  for (const auto& c : cases) {
    RunResult r = exporter(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.out, c.out) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
  }
}

TEST(ExportCommandLine, HelpNamesEveryOption) {
  RunResult r = exporter({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Usage: yomido-export [--format jsonl|yomitan|text|stardict] [--book N]\n", 0), 0u);
  for (const char* option : {"--format", "--book", "--gaiji-map", "--output", "--help", "--version"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

// The entries of the kokugo book as the tests/data README lists them.
const std::vector<std::string> kKokugoHeadings = {
    "たいさく【大作】", "たいさく【対策】", "あい【愛】",   "こい【恋】",
    "カナ【仮名】",     "みず【水】",       "じしょ【辞書】{z:A121}", "シーディーロム【CD-ROM】"};

TEST(ExportJsonl, EveryEntryOnceWithTheLibrarysText) {
  RunResult r = exporter({kDisc});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), kKokugoHeadings.size() + 1);
  EXPECT_EQ(lines[0], json::parse(R"({"book": {"title": "テスト用国語辞典", "directory": "KOKUGO",
      "layout": "epwing", "indexes": [0, 5, 7, 145, 113, 128, 1, 2], "entries": 8}})"));

  Disc disc = Disc::open(kDisc);
  Book book = disc.book(0);
  std::vector<std::string> headings;
  int32_t previous = -1;
  for (size_t i = 1; i < lines.size(); ++i) {
    const json& e = lines[i];
    int32_t position = e["position"];
    EXPECT_GT(position, previous) << "book order, each position once";
    previous = position;
    headings.push_back(e["heading"]);
    Entry entry = book.entry(position);
    EXPECT_EQ(e["text"], plain_text(entry.nodes)) << position;
    EXPECT_EQ(e["graphics"], json::array());
    EXPECT_EQ(e["sounds"], json::array());
  }
  EXPECT_EQ(headings, kKokugoHeadings);
}

// The keys are the words of the library's index entries for the position,
// each once, in the order the indexes give them; every position is there.
TEST(ExportJsonl, KeysAreTheIndexWords) {
  for (int number : {0, 1}) {
    Disc disc = Disc::open(kDisc);
    Book book = disc.book(number);
    std::map<int32_t, std::vector<std::string>> expected;
    book.for_each_index_entry([&](const IndexEntry& e) {
      std::vector<std::string>& keys = expected[e.position];
      if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) keys.push_back(e.key);
    });
    std::map<int32_t, std::vector<std::string>> exported;
    for (const json& e : json_lines(exporter({"--book", std::to_string(number), kDisc}).out)) {
      if (e.contains("position")) exported[e["position"]] = e["keys"].get<std::vector<std::string>>();
    }
    EXPECT_EQ(exported, expected) << "book " << number;
  }
  std::vector<json> lines = json_lines(exporter({kDisc}).out);
  EXPECT_EQ(lines[5]["keys"], json::parse(R"(["かな", "カナ", "仮名"])"));
  EXPECT_EQ(lines[8]["keys"], json::parse(R"(["ＣＤＲＯＭ", "しーでぃーろむ", "シーディーロム"])"));
}

// The links book: references that begin with mark-up whole, with their
// targets; the Latin key as its letters.
TEST(ExportJsonl, ReferencesAndLatinKeysOfTheLinksBook) {
  const std::string disc = std::string(YOMIDO_TEST_DATA) + "/freepwing/links-disc";
  RunResult r = exporter({disc});
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<int32_t, json> entries;
  for (const json& e : json_lines(r.out)) {
    if (e.contains("position")) entries[e["position"]] = e;
  }
  EXPECT_EQ(entries[2104]["references"], json::parse(R"([{"text": "dictionary", "position": 2050}])"));
  EXPECT_EQ(entries[2286]["references"],
            json::parse(R"([{"text": "italicの語", "position": 2208}, {"text": "boldの語", "position": 2050}])"));
  EXPECT_NE(entries[2286]["html"].get<std::string>().find("<i><span class=\"narrow\">italic</span></i>の語"), std::string::npos);
  EXPECT_EQ(entries[2608]["keys"], json::parse(R"(["ＡＴＩＣＳ", "あてぃっくす", "アティックス"])"));
}

// The picture book's colour graphics and sound, as the library's nodes give them.
TEST(ExportJsonl, GraphicsAndSoundsOfThePictureBook) {
  const std::string disc = std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc";
  RunResult r = exporter({disc});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1]["graphics"], json::parse(R"([{"type": 9, "position": 12288}])"));
  EXPECT_EQ(lines[2]["graphics"], json::parse(R"([{"type": 4617, "position": 12398}])"));
  EXPECT_EQ(lines[3]["sounds"], json::parse(R"([{"type": 1, "format": 18, "start": 14336, "end": 14767}])"));
  EXPECT_EQ(lines[2]["references"], json::parse(R"([{"text": "きんぎょ【金魚】", "position": 2050}])"));
  EXPECT_NE(lines[1]["html"].get<std::string>().find(
                "<span class=\"graphic\" data-type=\"9\" data-position=\"12288\">〔金魚の図〕</span>"),
            std::string::npos);
  for (size_t i = 1; i < lines.size(); ++i) {
    if (i != 3) {
      EXPECT_EQ(lines[i]["sounds"], json::array()) << i;
    }
    if (i > 2) {
      EXPECT_EQ(lines[i]["graphics"], json::array()) << i;
    }
  }
}

// Every entry an exact search of the book's search words reaches is there.
TEST(ExportJsonl, PositionsAreThoseTheSearchesReach) {
  Disc disc = Disc::open(kDisc);
  Book book = disc.book(0);
  std::set<int32_t> searched;
  for (const char* word : {"たいさく", "大作", "対策", "あい", "愛", "こい", "恋", "カナ", "かな", "仮名", "みず",
                           "水", "じしょ", "辞書", "シーディーロム", "しーでぃーろむ"}) {
    for (const Hit& hit : book.search(word).hits) searched.insert(hit.position);
  }
  std::set<int32_t> exported;
  for (const json& e : json_lines(exporter({kDisc}).out)) {
    if (e.contains("position")) exported.insert(e["position"].get<int32_t>());
  }
  EXPECT_EQ(exported, searched);
}

TEST(ExportJsonl, KeysHtmlAndReferences) {
  std::vector<json> lines = json_lines(exporter({kDisc}).out);
  std::map<int32_t, json> by_position;
  for (size_t i = 1; i < lines.size(); ++i) by_position[lines[i]["position"]] = lines[i];
  const json& taisaku = lines[2];
  EXPECT_EQ(taisaku["heading"], "たいさく【対策】");
  EXPECT_EQ(taisaku["keys"], json::parse(R"(["たいさく", "対策"])"));
  ASSERT_EQ(taisaku["references"].size(), 1u);
  int32_t target = taisaku["references"][0]["position"];
  ASSERT_TRUE(by_position.count(target)) << "a reference leads to an exported entry";
  EXPECT_EQ(by_position[target]["heading"], taisaku["references"][0]["text"]);
  EXPECT_EQ(taisaku["html"],
            "<div><span class=\"keyword\">たいさく【対策】</span></div><div>状況に応じてとる手段や策略。</div>"
            "<div>→<a href=\"#" + std::to_string(target) + "\">たいさく【大作】</a></div>");

  const json& ai = lines[3];
  EXPECT_EQ(ai["references"][0]["text"], "こい【恋】");
  EXPECT_EQ(by_position[ai["references"][0]["position"]]["heading"], "こい【恋】");
  EXPECT_NE(ai["html"].get<std::string>().find("<div style=\"margin-left:1em\">（関連）<a href="), std::string::npos);

  const json& jisho = lines[7];
  EXPECT_EQ(jisho["text"], "じしょ【辞書】{z:A121}\n言葉を集めて意味を説いた本。{z:A121}\n半角の外字：{h:A121}。\n"
                           "分割しない語句。\n");
  for (const char* code : {"z:A121", "h:A121"}) {
    std::string span = std::string("<span class=\"gaiji\" data-code=\"") + code + "\">{" + code + "}</span>";
    EXPECT_NE(jisho["html"].get<std::string>().find(span), std::string::npos) << code;
  }
  EXPECT_NE(lines[1]["html"].get<std::string>().find("<b>大作</b>を仕上げる。"), std::string::npos);
}

// A gaiji map gives the characters of the gaiji it names ("-": none); a
// line it cannot read is told and skipped.
TEST(ExportGaijiMap, MappedCharactersInEveryFormat) {
  TempDir dir;
  std::string map = dir.write("kokugo.map", "zA121\tu2605\nhA121\t-\nbad line\n");
  RunResult text = exporter({"--format", "text", "--gaiji-map", map, kDisc});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "yomido-export: " + map + ":3: not a code such as hA121 or zB021: bad\n");
  EXPECT_NE(text.out.find("じしょ【辞書】★\n言葉を集めて意味を説いた本。★\n半角の外字：。\n"), std::string::npos);

  std::vector<json> lines = json_lines(exporter({"--gaiji-map", map, kDisc}).out);
  EXPECT_EQ(lines[7]["heading"], "じしょ【辞書】★");
  EXPECT_EQ(lines[7]["html"].get<std::string>().find("gaiji"), std::string::npos);

  RunResult yomitan = exporter({"--format", "yomitan", "--gaiji-map", map, "--output", dir.file("k.zip"), kDisc});
  EXPECT_EQ(yomitan.status, 0);
  std::string archive = read_file(dir.file("k.zip"));
  EXPECT_EQ(archive.find("gaiji/"), std::string::npos) << "no image for a mapped gaiji";
}

TEST(ExportText, EntriesSeparatedByABlankLine) {
  RunResult r = exporter({"--format", "text", "--book", "1", kDisc});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "apple\nりんご。\nan apple a day\n\n"
            "book\n本、書物。\n→dictionary\n\n"
            "dictionary\n辞書、辞典。\n\n"
            "reader\n読者、読本。\n\n"
            "search\n探す、検索する。\n");
}

// DRIVE as the reader's -D takes it: an ISO 9660 image of the disc (made
// by genisoimage, upper-case names with versions) gives the same export.
TEST(ExportDrive, DiscImage) {
  TempDir dir;
  std::string iso = dir.file("disc.iso");
  RunResult made = run({"/usr/bin/genisoimage", {"-quiet", "-o", iso, kDisc}, {}});
  ASSERT_EQ(made.status, 0) << made.err << " (scripts/setup installs genisoimage)";
  for (const char* format : {"jsonl", "text"}) {
    RunResult from_image = exporter({"--format", format, "--book", "1", iso});
    RunResult from_folder = exporter({"--format", format, "--book", "1", kDisc});
    EXPECT_EQ(from_image.status, 0) << from_image.err;
    EXPECT_EQ(from_image.out, from_folder.out) << format;
  }
}

TEST(ExportOutput, FileHoldsWhatStandardOutputWouldAndNothingElseIsLeft) {
  TempDir dir;
  for (const char* format : {"jsonl", "text"}) {
    std::string path = dir.file(std::string("book.") + format);
    RunResult r = exporter({"--format", format, "--output", path, kDisc});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(path), exporter({"--format", format, kDisc}).out) << format;
  }
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"book.jsonl", "book.text"}));
}

// A path that is no regular file (a pipe here, /dev/null in use) gets the
// export's bytes and stays what it is: the finished file never replaces it.
TEST(ExportOutput, PipeIsWrittenToNotReplaced) {
  TempDir dir;
  for (const char* format : {"jsonl", "yomitan"}) {
    std::string pipe = dir.file(std::string("pipe.") + format);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::future<std::string> read = std::async(std::launch::async, [&] { return read_file(pipe); });
    RunResult r = exporter({"--format", format, "--book", "1", "--output", pipe, kDisc});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string bytes = read.get();
    if (std::string(format) == "jsonl") {
      EXPECT_EQ(bytes, exporter({"--book", "1", kDisc}).out);
    } else {
      EXPECT_EQ(bytes.rfind("PK", 0), 0u) << "a zip archive";
    }
    struct stat st {};
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << format;
  }
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"pipe.jsonl", "pipe.yomitan"}));
}

// A failure before the export is complete leaves no file, not even an old
// one replaced halfway.
TEST(ExportOutput, FailuresLeaveNoFile) {
  TempDir dir;
  dir.write("empty/readme", "no catalog here");
  struct Case {
    std::vector<std::string> args;
    std::string err_start;
  };
  const std::vector<Case> cases = {
      {{dir.file("empty")}, "yomido-export: " + dir.file("empty") + ": "},
      {{"--book", "9", kDisc}, "yomido-export: " + kDisc + ": no book 9"},
      {{"--gaiji-map", dir.file("map.txt"), kDisc}, "yomido-export: " + dir.file("map.txt") + ": "},
  };
  for (const char* format : {"jsonl", "yomitan", "text", "stardict"}) {
    for (const Case& c : cases) {
      std::vector<std::string> args{"--format", format, "--output", dir.file("out")};
      args.insert(args.end(), c.args.begin(), c.args.end());
      RunResult r = exporter(args);
      EXPECT_EQ(r.status, 1) << c.err_start;
      EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"empty"}) << format << " " << c.err_start;
    }
  }
}

TEST(ExportOutput, UnwritableFolderIsAFailure) {
  RunResult r = exporter({"--output", "/nonexistent-folder/book.jsonl", kDisc});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yomido-export: /nonexistent-folder/book.jsonl: No such file or directory\n");
}

// The kokugo book's text holds the entries from 2048 on, its prefix index
// is page 6 (from 10240) and its suffix index page 7 (from 12288).
TEST(ExportDamaged, TruncatedBook) {
  const std::string prefix_lost = "yomido-export: index 0x91, page 6: page 6 lies past the end of the book (skipped)\n";
  const std::string suffix_lost = "yomido-export: index 0x71, page 7: page 7 lies past the end of the book (skipped)\n";
  struct Case {
    uintmax_t size;
    int status;
    size_t entries;  // lines of output after the book line
    std::string err;
  };
  const std::vector<Case> cases = {
      {12288, 0, 8, suffix_lost + "yomido-export: skipped 1 unreadable index page\n"},
      {4096, 1, 0, prefix_lost + suffix_lost + "yomido-export: テスト用国語辞典: no index of the book could be read\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string disc = copy_disc(dir);
    std::filesystem::resize_file(disc + "/kokugo/data/honmon", c.size);
    std::string out = dir.file("book.jsonl");
    RunResult r = exporter({"--output", out, disc});
    EXPECT_EQ(r.status, c.status) << c.size;
    EXPECT_EQ(r.err, c.err) << c.size;
    if (c.status == 0) {
      EXPECT_EQ(json_lines(read_file(out)).size(), c.entries + 1) << c.size;
    } else {
      EXPECT_FALSE(std::filesystem::exists(out)) << c.size;
    }
  }
}

// The prefix index's entry for みず (keys 245F 243A) sent far beyond the end
// of the book: that index record is reported and counted, the suffix index
// still reaches the real one, and the export is complete.
TEST(ExportDamaged, EntryOutsideTheBookIsSkipped) {
  TempDir dir;
  std::string disc = copy_disc(dir);
  int32_t bad = send_entry_outside(disc);
  ASSERT_GT(bad, 0);

  RunResult r = exporter({disc});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "yomido-export: index 0x91: the entry of \"みず\" at position " + std::to_string(bad) +
                       ", heading 8268, is outside the book (skipped)\nyomido-export: skipped 1 unusable index record\n");
  std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 9u) << "the book line and the 8 readable entries";
  EXPECT_EQ(lines[0]["book"]["entries"], 8) << "no entry for the record outside the book";
  std::vector<std::string> headings;
  for (size_t i = 1; i < lines.size(); ++i) headings.push_back(lines[i]["heading"]);
  EXPECT_EQ(headings, kKokugoHeadings);
}

// Without its suffix index and with every entry of the prefix index sent
// outside the book, nothing can be exported: exit 1 and no file.
TEST(ExportDamaged, NoReadableEntryIsAFailure) {
  TempDir dir;
  std::string disc = copy_disc(dir);
  std::string honmon = disc + "/kokugo/data/honmon";
  std::string bytes = read_file(honmon).substr(0, 12288);
  // The leaf page: a 4-byte header whose last two bytes count the entries,
  // then each entry: key length, key, text and heading positions (6 bytes each).
  size_t page = 10240;
  size_t count = static_cast<unsigned char>(bytes[page + 2]) << 8 | static_cast<unsigned char>(bytes[page + 3]);
  ASSERT_GT(count, 8u);
  for (size_t at = page + 4, i = 0; i < count; ++i) {
    size_t key = static_cast<unsigned char>(bytes[at]);
    bytes[at + 1 + key + 2] = '\x7F';
    at += 1 + key + 12;
  }
  std::ofstream(honmon, std::ios::binary | std::ios::trunc) << bytes;

  RunResult r = exporter({"--output", dir.file("out.jsonl"), disc});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(last_line(r.err), "yomido-export: テスト用国語辞典: no entry of the book could be read");
  EXPECT_NE(r.err.find("is outside the book (skipped)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.jsonl")));
}

// Damaged copies of the kokugo book: each loss told and counted exactly on
// standard error, the same in every format, and the rest exported.
TEST(ExportDamaged, EveryLossIsToldAndCountedOnTheLastLine) {
  const std::string header = "yomido-export: ";
  // The prefix index's leaf page: a 4-byte header whose last two bytes
  // count the records, then each record: key length, key, text and heading
  // positions (6 bytes each).
  auto zero_record_positions = [](std::string& bytes, size_t records) {
    size_t at = 10240 + 4;
    for (size_t i = 0; i < records; ++i) {
      size_t key = static_cast<unsigned char>(bytes[at]);
      std::fill(bytes.begin() + static_cast<long>(at + 1 + key), bytes.begin() + static_cast<long>(at + 1 + key + 12), '\0');
      at += 1 + key + 12;
    }
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    size_t entries;        // the entries written
    std::string err_tail;  // the end of standard error
    size_t told;           // lines on standard error before the last
    std::string text = "";  // a text that an entry's text holds
  };
  const Case cases[] = {
      {"the positions of four index records zeroed", [&](std::string& b) { zero_record_positions(b, 4); }, 8,
       header + "skipped 4 unusable index records\n", 4},
      {"an entry's text zeroed",
       [](std::string& b) { std::fill(b.begin() + kTaisakuPosition, b.begin() + kAiPosition, '\0'); }, 7,
       header + "entry at position 2118: the entry has no text (skipped)\n" + header + "skipped 1 empty entry\n", 1},
      {"a character made a code of no row (状, 3E75, to 2F21)",
       [](std::string& b) { b.replace(b.find("\x3E\x75", kTaisakuPosition), 2, "\x2F\x21"); }, 8,
       header + "entry at position 2118: 1 code is no character\n" + header + "1 entry holds codes of no character\n", 1,
       "\n\xEF\xBF\xBD況に応じて"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string disc = copy_disc(dir);
    std::string honmon = disc + "/kokugo/data/honmon";
    std::string bytes = read_file(honmon);
    c.damage(bytes);
    std::ofstream(honmon, std::ios::binary | std::ios::trunc) << bytes;
    std::string first_err;
    for (const char* format : {"jsonl", "text", "yomitan"}) {
      RunResult r = exporter({"--format", format, "--output", dir.file(std::string("out.") + format), disc});
      EXPECT_EQ(r.status, 0) << c.what << " " << format << ": " << r.err;
      ASSERT_GE(r.err.size(), c.err_tail.size()) << c.what;
      EXPECT_EQ(r.err.substr(r.err.size() - c.err_tail.size()), c.err_tail) << c.what << " " << format << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<long>(c.told + 1)) << c.what << ": " << r.err;
      if (first_err.empty()) first_err = r.err;
      EXPECT_EQ(r.err, first_err) << c.what << ": the same in " << format;
    }
    std::vector<json> lines = json_lines(read_file(dir.file("out.jsonl")));
    EXPECT_EQ(lines.size(), c.entries + 1) << c.what;
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_LT(lines[i]["position"].get<int>(), 12288) << c.what;
    if (!c.text.empty()) {
      EXPECT_TRUE(std::any_of(lines.begin() + 1, lines.end(), [&](const json& line) {
        return line["text"].get<std::string>().find(c.text) != std::string::npos;
      })) << c.what << ": one U+FFFD in place of the code";
    }
  }
}

// The picture book cut inside its picture area: both graphics and the
// sound are counted, marked in JSON Lines and left out of the archive; the
// entries are all written.
TEST(ExportDamaged, MediaThatCannotBeReadAreCountedMarkedAndLeftOut) {
  TempDir dir;
  std::string disc = dir.file("picture-disc");
  std::filesystem::copy(std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc", disc,
                        std::filesystem::copy_options::recursive);
  std::filesystem::resize_file(disc + "/picture/data/honmon", 12300);
  const std::string err =
      "yomido-export: entry at position 2050: the graphic at 12288 cannot be read (left out)\n"
      "yomido-export: entry at position 2158: the graphic at 12398 cannot be read (left out)\n"
      "yomido-export: entry at position 2262: the sound at 14336 cannot be read (left out)\n"
      "yomido-export: 2 graphics and 1 sound could not be read\n";

  RunResult r = exporter({disc});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, err);
  std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1]["graphics"], json::parse(R"([{"type": 9, "position": 12288, "missing": true}])"));
  EXPECT_EQ(lines[2]["graphics"], json::parse(R"([{"type": 4617, "position": 12398, "missing": true}])"));
  EXPECT_EQ(lines[3]["sounds"],
            json::parse(R"([{"type": 1, "format": 18, "start": 14336, "end": 14767, "missing": true}])"));

  std::string archive = dir.file("picture.zip");
  r = exporter({"--format", "yomitan", "--output", archive, disc});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, err);
  for (const auto& [name, data] : unzip(archive)) EXPECT_NE(name.rfind("graphics/", 0), 0u) << name;
}

}  // namespace
}  // namespace yomido::test
