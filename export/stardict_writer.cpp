#include "export/stardict_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "export/dictzip.h"
#include "export/entry_html.h"
#include "export/entry_text.h"
#include "export/entry_tree.h"
#include "export/png.h"

namespace yomido::exporter {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view SEPARATOR = "<hr>";

// The record a formatter hands the writer for each entry: its keys, the
// gaiji and graphics its HTML shows, and the HTML.
void put16(std::string& out, size_t value) {
  out += static_cast<char>(value >> 8 & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

void put32(std::string& out, uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xFFFF);
}

uint32_t get(std::string_view& in, size_t bytes) {
  if (in.size() < bytes) throw std::logic_error("a short StarDict record");
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(in[i]);
  in.remove_prefix(bytes);
  return value;
}

std::string_view get_bytes(std::string_view& in, size_t size) {
  if (in.size() < size) throw std::logic_error("a short StarDict record");
  std::string_view bytes = in.substr(0, size);
  in.remove_prefix(size);
  return bytes;
}

std::string image_suffix(const std::vector<uint8_t>& data) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return ".bmp";
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ".jpg";
  return "";
}

class StardictFormatter : public EntryFormatter {
 public:
  explicit StardictFormatter(const GaijiNames& gaiji) : gaiji_(gaiji) {}
  void format(const ListedEntry& listed, const Entry& entry, std::string& out) override {
    std::vector<const std::string*> keys;
    for (const std::string& key : listed.keys) {
      if (!key.empty() && key.size() <= STARDICT_MAX_WORD) keys.push_back(&key);
    }
    put16(out, keys.size());
    for (const std::string* key : keys) {
      put16(out, key->size());
      out += *key;
    }
    std::vector<const Node*> gaiji, graphics;
    for (const Node& node : entry.nodes) {
      if (node.kind == Node::Kind::gaiji && !gaiji_.replacement(node)) gaiji.push_back(&node);
      if (node.kind == Node::Kind::color_graphic_start) graphics.push_back(&node);
    }
    put16(out, std::min<size_t>(gaiji.size(), 0xFFFF));
    for (size_t i = 0; i < gaiji.size() && i < 0xFFFF; ++i) {
      out += gaiji[i]->full_width ? 'z' : 'h';
      put16(out, gaiji[i]->code);
    }
    put16(out, std::min<size_t>(graphics.size(), 0xFFFF));
    for (size_t i = 0; i < graphics.size() && i < 0xFFFF; ++i) put32(out, static_cast<uint32_t>(graphics[i]->position));
    match_spans(entry.nodes, ends_);
    html_.clear();
    append_entry_html(html_, entry.nodes, ends_, gaiji_);
    put32(out, static_cast<uint32_t>(html_.size()));
    out += html_;
  }

 private:
  const GaijiNames& gaiji_;
  std::vector<int32_t> ends_;
  std::string html_;
};

void write_file(const std::string& path, std::string_view bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file) ok &= std::fclose(file) == 0;
  if (!ok) throw std::runtime_error(path + ": cannot be written");
}

// A value of the .ifo: one line.
std::string ifo_value(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

int stardict_compare(std::string_view a, std::string_view b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = fold(static_cast<unsigned char>(a[i])), cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

std::string stardict_name(const std::string& directory) {
  std::string name;
  for (unsigned char c : directory) {
    if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') name += static_cast<char>(c);
    else name += '_';
  }
  return name.empty() ? "book" : name;
}

StardictWriter::StardictWriter(std::string folder, std::string name, Book& book, const GaijiNames& gaiji)
    : folder_(std::move(folder)), name_(std::move(name)), book_(book), gaiji_(gaiji) {}

StardictWriter::~StardictWriter() {
  std::error_code ignored;
  for (const std::string& part : parts_) fs::remove(part, ignored);
}

std::unique_ptr<EntryFormatter> StardictWriter::formatter() const {
  return std::make_unique<StardictFormatter>(gaiji_);
}

std::string StardictWriter::path(const std::string& suffix) const { return (fs::path(folder_) / (name_ + suffix)).string(); }

std::string StardictWriter::part_path(const std::string& suffix) const {
  return (fs::path(folder_) / ("." + name_ + suffix + ".part")).string();
}

void StardictWriter::begin(const BookInfo& info, const EntryList&) {
  info_ = info;
  std::error_code error;
  fs::create_directories(fs::path(folder_) / "res", error);
  if (error) throw std::runtime_error(folder_ + ": " + error.message());
}

void StardictWriter::write_gaiji(bool full_width, uint16_t code) {
  if (!gaiji_written_.insert({full_width, code}).second) return;
  auto bitmap = book_.gaiji_bitmap(code, full_width, 16);
  if (!bitmap || bitmap->width == 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "-%c%04X.png", full_width ? 'z' : 'h', code);
  std::vector<uint8_t> png = bitmap_png(*bitmap);
  write_file((fs::path(folder_) / "res" / (name_ + name)).string(),
             std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

void StardictWriter::write_graphic(int32_t position) {
  if (!graphics_written_.insert(position).second) return;
  try {
    auto data = book_.color_graphic(position);
    if (!data) return;
    std::string suffix = image_suffix(*data);
    if (suffix.empty()) return;
    write_file((fs::path(folder_) / "res" / (name_ + "-" + std::to_string(position) + suffix)).string(),
               std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  } catch (const Error&) {
    // A picture that cannot be read is left out; its entry still goes.
  }
}

void StardictWriter::take_entry(std::string_view& record) {
  auto entry = static_cast<uint32_t>(body_places_.size());
  for (size_t keys = get(record, 2); keys > 0; --keys) {
    std::string_view key = get_bytes(record, get(record, 2));
    std::vector<uint32_t>& entries = key_entries_[std::string(key)];
    if (entries.empty() || entries.back() != entry) entries.push_back(entry);
  }
  for (size_t gaiji = get(record, 2); gaiji > 0; --gaiji) {
    bool full_width = get(record, 1) == 'z';
    write_gaiji(full_width, static_cast<uint16_t>(get(record, 2)));
  }
  for (size_t graphics = get(record, 2); graphics > 0; --graphics) {
    write_graphic(static_cast<int32_t>(get(record, 4)));
  }
  std::string_view html = get_bytes(record, get(record, 4));
  body_places_.emplace_back(bodies_.size(), html.size());
  bodies_ += html;
}

void StardictWriter::write_formatted(const std::string& text) {
  std::string_view records = text;
  while (!records.empty()) take_entry(records);
}

void StardictWriter::write_dictionary(std::vector<Word>& words,
                                      std::vector<std::pair<std::string, uint32_t>>& synonyms) {
  // Keys that find the same entries side by side, each group in the
  // dictionary's order: the first its word, the others its synonyms.
  using KeyEntries = std::pair<const std::string, std::vector<uint32_t>>;
  std::vector<const KeyEntries*> keys;
  keys.reserve(key_entries_.size());
  for (const KeyEntries& k : key_entries_) keys.push_back(&k);
  std::sort(keys.begin(), keys.end(), [](const KeyEntries* a, const KeyEntries* b) {
    if (a->second != b->second) return a->second < b->second;
    return stardict_compare(a->first, b->first) < 0;
  });
  uint64_t total = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i]->second == keys[i - 1]->second) continue;
    for (uint32_t e : keys[i]->second) total += body_places_[e].second;
    total += SEPARATOR.size() * (keys[i]->second.size() - 1);
  }
  if (total > UINT32_MAX) throw std::runtime_error(info_.title + ": the definitions pass StarDict's 4 GB");

  std::string dz = part_path(".dict.dz");
  parts_.push_back(dz);
  FILE* file = std::fopen(dz.c_str(), "wb");
  if (!file) throw std::runtime_error(path(".dict.dz") + ": cannot be written");
  std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
  DictzipWriter dict(file, total);
  uint32_t offset = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i]->second == keys[i - 1]->second) {
      synonyms.emplace_back(keys[i]->first, static_cast<uint32_t>(words.size() - 1));
      continue;
    }
    uint32_t size = 0;
    for (uint32_t e : keys[i]->second) {
      if (size > 0) {
        dict.write(SEPARATOR);
        size += SEPARATOR.size();
      }
      auto [at, length] = body_places_[e];
      dict.write(std::string_view(bodies_).substr(at, length));
      size += static_cast<uint32_t>(length);
    }
    words.push_back({keys[i]->first, offset, size});
    offset += size;
  }
  dict.finish();
  if (std::fclose(closer.release()) != 0) throw std::runtime_error(path(".dict.dz") + ": cannot be written");
}

void StardictWriter::write_index_files(const std::vector<Word>& words,
                                       const std::vector<std::pair<std::string, uint32_t>>& synonyms) {
  // Words sorted with the places they had, so that synonyms point at them.
  std::vector<uint32_t> order(words.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return stardict_compare(words[a].word, words[b].word) < 0; });
  std::vector<uint32_t> place(words.size());
  std::string idx;
  for (uint32_t i = 0; i < order.size(); ++i) {
    const Word& w = words[order[i]];
    place[order[i]] = i;
    idx += w.word;
    idx += '\0';
    put32(idx, w.offset);
    put32(idx, w.size);
  }
  std::vector<const std::pair<std::string, uint32_t>*> sorted;
  for (const auto& s : synonyms) sorted.push_back(&s);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto* a, const auto* b) { return stardict_compare(a->first, b->first) < 0; });
  std::string syn;
  for (const auto* s : sorted) {
    syn += s->first;
    syn += '\0';
    put32(syn, place[s->second]);
  }
  for (const auto& [suffix, bytes] : {std::pair<const char*, const std::string&>{".idx", idx}, {".syn", syn}}) {
    parts_.push_back(part_path(suffix));
    write_file(parts_.back(), bytes);
  }
  write_ifo(words.size(), synonyms.size(), idx.size());
}

void StardictWriter::write_ifo(size_t words, size_t synonyms, uint64_t idx_size) {
  std::string description;
  try {
    if (auto notice = book_.copyright()) {
      std::string text = entry_plain_text(notice->nodes, gaiji_);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      for (size_t from = 0; from <= text.size();) {
        size_t end = std::min(text.find('\n', from), text.size());
        if (!description.empty()) description += "<br>";
        append_html_escaped(description, std::string_view(text).substr(from, end - from));
        from = end + 1;
      }
    }
  } catch (const Error&) {
    // A damaged rights notice leaves the description out.
  }
  std::string ifo = "StarDict's dict ifo file\nversion=3.0.0\n";
  ifo += "bookname=" + ifo_value(info_.title.empty() ? info_.directory : info_.title) + "\n";
  ifo += "wordcount=" + std::to_string(words) + "\n";
  ifo += "synwordcount=" + std::to_string(synonyms) + "\n";
  ifo += "idxfilesize=" + std::to_string(idx_size) + "\n";
  ifo += "sametypesequence=h\n";
  if (!description.empty()) ifo += "description=" + ifo_value(description) + "\n";
  parts_.push_back(part_path(".ifo"));
  write_file(parts_.back(), ifo);
}

void StardictWriter::finish() {
  std::vector<Word> words;
  std::vector<std::pair<std::string, uint32_t>> synonyms;
  write_dictionary(words, synonyms);
  write_index_files(words, synonyms);
  // Put in place together, the .ifo last: a client finds a dictionary only
  // once it is whole.
  for (const char* suffix : {".dict.dz", ".idx", ".syn", ".ifo"}) {
    std::error_code error;
    fs::rename(part_path(suffix), path(suffix), error);
    if (error) throw std::runtime_error(path(suffix) + ": " + error.message());
  }
  parts_.clear();
}

}  // namespace yomido::exporter
