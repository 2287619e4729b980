// The StarDict export read back by Debian's sdcv and checked by dictzip:
// every key of the JSON Lines export finds every entry it reaches, in book
// order; the files' structure; the pictures and gaiji under res/; dictzip
// files of several chunks; failures.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <map>
#include <regex>

#include "export/dictzip.h"
#include "export/stardict_writer.h"
#include "tests/export/export_support.h"

namespace yomido::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using exporter::stardict_compare;

RunResult tool(const std::string& program, const std::vector<std::string>& args, const TempDir& home) {
  return run({program, args, {{"HOME", home.path()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}}, "", "", ""});
}

// The definition sdcv shows for a word of one dictionary, "" when none.
std::string sdcv_definition(const std::string& folder, const std::string& bookname, const std::string& word,
                            const TempDir& home) {
  RunResult r = tool("/usr/bin/sdcv", {"-n", "-e", "--data-dir", folder, "-u", bookname, word}, home);
  // "Found 1 items, similar to WORD.\n-->BOOK\n-->WORD\n\nDEFINITION\n\n", after
  // a line about its cache on the first look-up.
  size_t found = r.out.find("Found 1 items");
  size_t at = r.out.find("\n\n", found);
  if (found == std::string::npos || at == std::string::npos) return "";
  std::string definition = r.out.substr(at + 2);
  while (!definition.empty() && definition.back() == '\n') definition.pop_back();
  return definition;
}

// The text a definition's HTML shows: tags left out, entities read.
std::string shown_text(const std::string& html) {
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), c);
  }
  return text;
}

// An entry's text as a definition shows it: without its line breaks, and
// with the gaiji that are shown as images left out.
std::string expected_text(const std::string& text) {
  std::string t = std::regex_replace(text, std::regex("\\{[hz]:[0-9A-F]{4}\\}"), "");
  t.erase(std::remove(t.begin(), t.end(), '\n'), t.end());
  return t;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + separator.size();
  }
}

struct Book {
  std::string disc;
  int number;
  std::string name;
};

// Each key of the JSON Lines export, looked up with sdcv in the StarDict
// export, shows the texts of exactly the entries with that key, in book
// order; the picture book's pictures go to res/ as the book holds them.
TEST(ExportStardict, SdcvFindsEveryEntryByEachKey) {
  const std::string picture_disc = std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc";
  const std::vector<Book> books = {{kDisc, 0, "kokugo"}, {kDisc, 1, "eiwa"}, {picture_disc, 0, "picture"}};
  TempDir home;
  for (const Book& book : books) {
    TempDir dir;
    RunResult r = exporter({"--format", "stardict", "--book", std::to_string(book.number), "--output", dir.path(), book.disc});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    std::vector<json> lines = json_lines(exporter({"--book", std::to_string(book.number), book.disc}).out);
    std::string title = lines[0]["book"]["title"];
    std::map<std::string, std::vector<std::string>> texts;  // key: the texts of its entries in book order
    for (size_t i = 1; i < lines.size(); ++i) {
      for (const std::string key : lines[i]["keys"]) texts[key].push_back(expected_text(lines[i]["text"]));
    }
    ASSERT_FALSE(texts.empty());
    for (const auto& [key, expected] : texts) {
      std::string definition = sdcv_definition(dir.path(), title, key, home);
      std::vector<std::string> shown;
      for (const std::string& part : split(definition, "<hr>")) shown.push_back(shown_text(part));
      EXPECT_EQ(shown, expected) << book.name << " " << key << ": " << definition;
      // Its images are files under res/, its links words the dictionary finds.
      std::smatch m;
      for (std::string rest = definition; std::regex_search(rest, m, std::regex("<img src=\"([^\"]*)\">")); rest = m.suffix()) {
        EXPECT_TRUE(fs::exists(dir.file("res/" + m[1].str()))) << m[1];
      }
      for (std::string rest = definition; std::regex_search(rest, m, std::regex("<a href=\"bword://([^\"]*)\">")); rest = m.suffix()) {
        EXPECT_NE(sdcv_definition(dir.path(), title, m[1], home), "") << m[1];
      }
    }
    EXPECT_EQ(tool("/usr/bin/dictzip", {"-t", dir.file(book.name + ".dict.dz")}, home).status, 0) << book.name;
  }
}

TEST(ExportStardict, PicturesAndGaijiUnderRes) {
  const std::string disc = std::string(YOMIDO_TEST_DATA) + "/freepwing/picture-disc";
  const std::string media = std::string(YOMIDO_TEST_DATA) + "/freepwing/src/picture/media/";
  TempDir dir;
  RunResult r = exporter({"--format", "stardict", "--output", dir.path(), disc});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"picture.dict.dz", "picture.idx", "picture.ifo",
                                                                "picture.syn", "res"}));
  EXPECT_EQ(folder_names(dir.file("res")), (std::vector<std::string>{"picture-12288.bmp", "picture-12398.jpg",
                                                                     "picture-hA121.png", "picture-zA121.png"}));
  EXPECT_EQ(read_file(dir.file("res/picture-12288.bmp")), read_file(media + "kingyo.bmp"));
  EXPECT_EQ(read_file(dir.file("res/picture-12398.jpg")), read_file(media + "sakura.jpg"));
  EXPECT_EQ(read_file(dir.file("res/picture-zA121.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The definitions name them as StarDict's HTML does, and link to words.
  TempDir home;
  EXPECT_EQ(sdcv_definition(dir.path(), "テスト用図鑑", "さくら", home),
            "<b>さくら【桜】</b><br>春に咲く花。<br><img src=\"picture-12398.jpg\">〔桜の写真〕<br>"
            "→<a href=\"bword://きんぎょ\">きんぎょ【金魚】</a><br>");
}

// The .ifo's fields, and .idx and .syn in the order clients search them,
// each .syn record pointing at a word that finds the same definition.
TEST(ExportStardict, IfoIdxAndSyn) {
  TempDir dir;
  RunResult r = exporter({"--format", "stardict", "--output", dir.path(), kDisc});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder_names(dir.path()),
            (std::vector<std::string>{"eiwa.dict.dz", "eiwa.idx", "eiwa.ifo", "eiwa.syn", "kokugo.dict.dz",
                                      "kokugo.idx", "kokugo.ifo", "kokugo.syn", "res"}));
  std::string idx = read_file(dir.file("kokugo.idx")), syn = read_file(dir.file("kokugo.syn"));
  auto number = [](const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  std::vector<std::string> words;
  for (size_t at = 0; at < idx.size();) {
    size_t end = idx.find('\0', at);
    words.push_back(idx.substr(at, end - at));
    at = end + 9;
  }
  std::vector<std::pair<std::string, uint32_t>> synonyms;
  for (size_t at = 0; at < syn.size();) {
    size_t end = syn.find('\0', at);
    synonyms.emplace_back(syn.substr(at, end - at), number(syn, end + 1));
    at = end + 5;
  }
  EXPECT_EQ(read_file(dir.file("kokugo.ifo")),
            "StarDict's dict ifo file\nversion=3.0.0\nbookname=テスト用国語辞典\nwordcount=" +
                std::to_string(words.size()) + "\nsynwordcount=" + std::to_string(synonyms.size()) +
                "\nidxfilesize=" + std::to_string(idx.size()) +
                "\nsametypesequence=h\ndescription=テスト用国語辞典<br>Copyright (C) 2024 YOMIDO test data.<br>"
                "自由に使ってかまいません。\n");
  for (size_t i = 1; i < words.size(); ++i) EXPECT_LT(stardict_compare(words[i - 1], words[i]), 0) << words[i];
  for (size_t i = 1; i < synonyms.size(); ++i) EXPECT_LT(stardict_compare(synonyms[i - 1].first, synonyms[i].first), 0);
  // 愛 finds the one entry あい finds: the word is the first in order.
  EXPECT_NE(std::find(words.begin(), words.end(), "あい"), words.end());
  auto ai = std::find_if(synonyms.begin(), synonyms.end(), [](const auto& s) { return s.first == "愛"; });
  ASSERT_NE(ai, synonyms.end());
  ASSERT_LT(ai->second, words.size());
  EXPECT_EQ(words[ai->second], "あい");
  // たいさく finds two entries, 大作 one of them: two definitions.
  EXPECT_NE(std::find(words.begin(), words.end(), "大作"), words.end());
}

TEST(ExportStardict, ClientOrder) {
  // g_ascii_strcasecmp, then strcmp: ASCII letters folded, other bytes as they are.
  struct Case {
    std::string a, b;
    int order;
  };
  const std::vector<Case> cases = {
      {"apple", "Banana", -1}, {"Apple", "apple", -1}, {"apple", "apple", 0}, {"app", "Apple", -1},
      {"Zoo", "[", 1},  // Z is compared as z, after [
      {"_", "A", -1},   {"a", "あ", -1}, {"あ", "ア", -1}, {"ÄB", "äa", -1},  // no folding beyond ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stardict_compare(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(stardict_compare(c.b, c.a), -c.order) << c.a << " " << c.b;
  }
}

// Data of several chunks, and of none: dictzip accepts the file, lists its
// chunks, and gzip gives the data back.
TEST(ExportStardict, DictzipChunks) {
  TempDir home, dir;
  std::string big;
  for (uint32_t i = 0; big.size() < 3 * exporter::DictzipWriter::CHUNK + 100; ++i) {
    big += std::to_string(i * 2654435761u) + (i % 7 ? " " : "\n");
  }
  for (const std::string& data : {big, std::string()}) {
    std::string path = dir.file("test.dict.dz");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
      exporter::DictzipWriter writer(file, data.size());
      writer.write(std::string_view(data).substr(0, 1000));
      writer.write(std::string_view(data).substr(std::min<size_t>(1000, data.size())));
      writer.finish();
    }
    std::fclose(file);
    EXPECT_EQ(tool("/usr/bin/dictzip", {"-t", path}, home).status, 0);
    RunResult list = tool("/usr/bin/dictzip", {"-l", path}, home);
    std::string chunks = data.empty() ? "1" : "4";
    EXPECT_NE(list.out.find(" " + chunks + " 58315 "), std::string::npos) << list.out;
    RunResult unzipped = tool("/bin/gzip", {"-dc", path}, home);
    EXPECT_EQ(unzipped.status, 0);
    EXPECT_TRUE(unzipped.out == data) << data.size();
  }
}

// A gaiji whose font is missing has no image: the definition gives its code.
TEST(ExportStardict, GaijiWithoutABitmapIsItsCode) {
  TempDir dir, home;
  std::string disc = copy_disc(dir);
  fs::remove(disc + "/kokugo/gaiji/gai16f");
  std::string out = dir.file("out");
  RunResult r = exporter({"--format", "stardict", "--book", "0", "--output", out, disc});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder_names(out + "/res"), std::vector<std::string>{"kokugo-hA121.png"});
  EXPECT_EQ(sdcv_definition(out, "テスト用国語辞典", "じしょ", home),
            "<b>じしょ【辞書】{z:A121}</b><br>言葉を集めて意味を説いた本。{z:A121}<br>"
            "半角の外字：<img src=\"kokugo-hA121.png\">。<br>分割しない語句。<br>");
}

TEST(ExportStardict, Failures) {
  TempDir dir;
  RunResult r = exporter({"--format", "stardict", kDisc});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yomido-export: --format stardict wants --output FOLDER\n"
                   "Try 'yomido-export --help' for more information.\n");
  // A book whose indexes cannot be read: the other book is still written.
  std::string disc = copy_disc(dir);
  fs::resize_file(disc + "/kokugo/data/honmon", 4096);
  std::string out = dir.file("out");
  r = exporter({"--format", "stardict", "--output", out, disc});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(last_line(r.err), "yomido-export: テスト用国語辞典: no index of the book could be read");
  EXPECT_EQ(folder_names(out), (std::vector<std::string>{"eiwa.dict.dz", "eiwa.idx", "eiwa.ifo", "eiwa.syn", "res"}));
  // A folder that cannot be made.
  std::string below_file = dir.write("file", "") + "/x";
  r = exporter({"--format", "stardict", "--output", below_file, "--book", "1", kDisc});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("yomido-export: " + below_file + ": ", 0), 0u) << r.err;
}

}  // namespace
}  // namespace yomido::test
