/*
 * Collects every formatted entry in memory and writes them as one StarDict dictionary, with its
 * images in the folder "res". The formatter packs an entry into a binary record; write_formatted()
 * unpacks it through take_entry(), which stores keys and HTML and writes the images at once.
 * begin() must run before formatter(), which needs the entry list it sets. finish() then sorts the
 * keys, merges those that find the same entries, writes the files under temporary names and
 * renames them.
 */
#include "export/stardict_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "export/dictzip.h"
#include "reader/library/png/gaiji_png.h"
#include "yomido/present.h"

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

// Highest byte first, as get() reads it back and as StarDict stores the numbers of .idx and .syn.
void put32(std::string& out, uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xFFFF);
}

// Reads a number of up to four bytes and moves `in` past it. The records are made by this program,
// so a short one is a logic_error, not bad input.
uint32_t get(std::string_view& in, size_t bytes) {
  if (in.size() < bytes) throw std::logic_error("a short StarDict record");
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(in[i]);
  in.remove_prefix(bytes);
  return value;
}

// The result points into the record and is good only as long as its text is.
std::string_view get_bytes(std::string_view& in, size_t size) {
  if (in.size() < size) throw std::logic_error("a short StarDict record");
  std::string_view bytes = in.substr(0, size);
  in.remove_prefix(size);
  return bytes;
}

constexpr uint16_t JPEG = 0x1209;

// The first key of the entry whose text holds `position` that StarDict
// takes; "" when there is none.
std::string target_key(const EntryList& list, int32_t position) {
  std::optional<size_t> target = list.find(position);
  if (!target) return "";
  for (const std::string& key : list.at(*target).keys) {
    // The same test as in format(), so that a link does not name a key that format() drops from
    // the index.
    if (!key.empty() && key.size() <= STARDICT_MAX_WORD) return key;
  }
  return "";
}

class StardictFormatter : public EntryFormatter {
 public:
  // The callbacks keep references to `list` and `name`, so both must outlive the formatter.
  StardictFormatter(const EntryList& list, const std::string& name) {
    options_.form = HtmlForm::basic;
    options_.addresses.entry = [&list](int32_t position, std::string_view) {
      std::string key = target_key(list, position);
      return key.empty() ? key : "bword://" + key;
    };
    options_.addresses.gaiji = [&name](uint16_t code, bool full_width) {
      return stardict_gaiji_file(name, code, full_width);
    };
    options_.addresses.graphic = [&name](int32_t position, uint16_t type) {
      return stardict_graphic_file(name, position, type);
    };
  }
  // Writes the keys, the gaiji, the graphics and the HTML, each with its count or length before
  // it. take_entry() reads them in this same order and with the same widths, so the two must
  // change together.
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
      // A gaiji that has a text is shown as that text and needs no image.
      if (node.kind == Node::Kind::gaiji && !gaiji_has_text(node)) gaiji.push_back(&node);
      if (node.kind == Node::Kind::color_graphic_start) graphics.push_back(&node);
    }
    // The count has 16 bits. It and the loop stop at the same limit, or the reader would take the
    // bytes after the list for the wrong thing.
    put16(out, std::min<size_t>(gaiji.size(), 0xFFFF));
    for (size_t i = 0; i < gaiji.size() && i < 0xFFFF; ++i) {
      out += gaiji[i]->full_width ? 'z' : 'h';
      put16(out, gaiji[i]->code);
    }
    put16(out, std::min<size_t>(graphics.size(), 0xFFFF));
    for (size_t i = 0; i < graphics.size() && i < 0xFFFF; ++i) {
      put32(out, static_cast<uint32_t>(graphics[i]->position));
      put16(out, graphics[i]->type);
    }
    // Kept as a member so that its buffer is reused from entry to entry.
    html_.clear();
    append_html(html_, entry.nodes, options_);
    put32(out, static_cast<uint32_t>(html_.size()));
    out += html_;
  }

 private:
  HtmlOptions options_;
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
  // A line break would end the value and let the rest be read as another field.
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Folds ASCII letters only; the bytes of other UTF-8 characters stay as they are.
unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The first 8 bytes of a key folded, as a number that orders as they do.
uint64_t folded_prefix(std::string_view key) {
  uint64_t prefix = 0;
  // A shorter key is filled up with zeros: "Ab" gives 0x6162000000000000. Equal prefixes do not
  // make equal keys, so a tie still needs stardict_compare().
  for (size_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < key.size() ? fold(static_cast<unsigned char>(key[i])) : 0);
  return prefix;
}

}  // namespace

// Compares the folded bytes, then the lengths, then the bytes as they are: "abc" comes before
// "abcd", and "AB" before "ab". The last step leaves 0 for identical keys only, so equal keys end
// up side by side after a sort.
int stardict_compare(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0;; ++i) {
    while (i < n && a[i] == b[i]) ++i;  // equal bytes need no folding
    if (i == n) break;
    int ca = fold(static_cast<unsigned char>(a[i])), cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

std::string stardict_gaiji_file(const std::string& name, uint16_t code, bool full_width) {
  char file[16];
  // Code 0xA121 in full width gives "-zA121.png". The formatter's links and write_gaiji() both
  // take the name from here, so they agree.
  std::snprintf(file, sizeof file, "-%c%04X.png", full_width ? 'z' : 'h', code);
  return name + file;
}

std::string stardict_graphic_file(const std::string& name, int32_t position, uint16_t type) {
  return name + "-" + std::to_string(position) + (type == JPEG ? ".jpg" : ".bmp");
}

std::string stardict_name(const std::string& directory) {
  std::string name;
  // Goes byte by byte: "My Dict" becomes "my_dict", and a character of three bytes becomes three
  // underscores.
  for (unsigned char c : directory) {
    if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') name += static_cast<char>(c);
    else name += '_';
  }
  return name.empty() ? "book" : name;
}

StardictWriter::StardictWriter(std::string folder, std::string name, Book& book)
    : folder_(std::move(folder)), name_(std::move(name)), book_(book) {}

StardictWriter::~StardictWriter() {
  std::error_code ignored;
  // parts_ holds the temporary files not yet put in place; finish() empties it on success. The
  // error code keeps fs::remove from throwing out of a destructor.
  for (const std::string& part : parts_) fs::remove(part, ignored);
}

std::unique_ptr<EntryFormatter> StardictWriter::formatter() const {
  return std::make_unique<StardictFormatter>(*list_, name_);
}

std::string StardictWriter::path(const std::string& suffix) const { return (fs::path(folder_) / (name_ + suffix)).string(); }

std::string StardictWriter::part_path(const std::string& suffix) const {
  return (fs::path(folder_) / ("." + name_ + suffix + ".part")).string();
}

void StardictWriter::begin(const BookInfo& info, const EntryList& list) {
  info_ = info;
  // Only the address is kept, so the list must live as long as this writer and its formatters use
  // it.
  list_ = &list;
  std::error_code error;
  fs::create_directories(fs::path(folder_) / "res", error);
  if (error) throw std::runtime_error(folder_ + ": " + error.message());
}

void StardictWriter::write_gaiji(bool full_width, uint16_t code) {
  // Each gaiji is tried once, however many entries show it, so a missing one is also listed once.
  if (!gaiji_written_.insert({full_width, code}).second) return;
  std::optional<std::vector<uint8_t>> png;
  try {
    if (auto bitmap = book_.gaiji_bitmap(code, full_width, 16)) png = gaiji_png(*bitmap);
  } catch (const Error&) {
    // A font that cannot be read gives no image; the entry still goes.
  }
  // Reached both when the font has no bitmap and when reading it threw. The entries' HTML already
  // links to the image, which unlink_missing_gaiji() puts right at the end.
  if (!png) {
    gaiji_missing_.emplace_back(full_width, code);
    return;
  }
  write_file((fs::path(folder_) / "res" / stardict_gaiji_file(name_, code, full_width)).string(),
             std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

void StardictWriter::write_graphic(int32_t position, uint16_t type) {
  // Marked before it is read, so a picture that fails is not tried again.
  if (!graphics_written_.insert(position).second) return;
  try {
    auto data = book_.color_graphic(position);
    if (!data) return;
    write_file((fs::path(folder_) / "res" / stardict_graphic_file(name_, position, type)).string(),
               std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  } catch (const Error&) {
    // A picture that cannot be read is left out; its entry still goes.
  }
}

void StardictWriter::take_entry(std::string_view& record) {
  // The entry's number is its place in body_places_, which gets its element only at the end of
  // this method.
  auto entry = static_cast<uint32_t>(body_places_.size());
  for (size_t keys = get(record, 2); keys > 0; --keys) {
    // The inner get() runs first and moves `record` past the length, so get_bytes() starts at the
    // key itself.
    std::string_view key = get_bytes(record, get(record, 2));
    // A use holds its key as a 32-bit offset into keys_. An offset stays right when keys_ grows
    // and moves, where a view would not.
    if (keys_.size() + key.size() > UINT32_MAX) throw std::runtime_error(info_.title + ": too many keys for StarDict");
    uses_.push_back({folded_prefix(key), static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()), entry});
    keys_ += key;
  }
  for (size_t gaiji = get(record, 2); gaiji > 0; --gaiji) {
    // The width is read in a statement of its own because the order in which arguments are
    // evaluated is not fixed.
    bool full_width = get(record, 1) == 'z';
    write_gaiji(full_width, static_cast<uint16_t>(get(record, 2)));
  }
  for (size_t graphics = get(record, 2); graphics > 0; --graphics) {
    auto position = static_cast<int32_t>(get(record, 4));
    write_graphic(position, static_cast<uint16_t>(get(record, 2)));
  }
  std::string_view html = get_bytes(record, get(record, 4));
  body_places_.emplace_back(bodies_.size(), html.size());
  bodies_ += html;
}

void StardictWriter::unlink_missing_gaiji() {
  // The images of gaiji whose font gives no bitmap: their codes instead,
  // as the presenter writes a gaiji without an image.
  if (gaiji_missing_.empty()) return;
  std::vector<std::pair<std::string, std::string>> replaced;
  for (auto [full_width, code] : gaiji_missing_) {
    // This must match the tag in the HTML byte for byte, or the search below does not find it.
    replaced.emplace_back("<img src=\"" + stardict_gaiji_file(name_, code, full_width) + "\">",
                          gaiji_code_text(code, full_width));
  }
  std::string bodies;
  for (auto& [at, size] : body_places_) {
    std::string body = bodies_.substr(at, size);
    for (const auto& [img, text] : replaced) {
      for (size_t found; (found = body.find(img)) != std::string::npos;) body.replace(found, img.size(), text);
    }
    // `at` and `size` refer into body_places_, so each entry keeps its number while its place
    // moves to the rebuilt text.
    at = bodies.size();
    size = body.size();
    bodies += body;
  }
  bodies_ = std::move(bodies);
}

void StardictWriter::write_formatted(const std::string& text) {
  std::string_view records = text;
  while (!records.empty()) take_entry(records);
}

std::vector<StardictWriter::Key> StardictWriter::distinct_keys() {
  // In the dictionary's order, each key's entries in book order (an
  // entry's keys are distinct: each use is another entry).
  std::sort(uses_.begin(), uses_.end(), [this](const KeyUse& a, const KeyUse& b) {
    // The prefix orders keys as stardict_compare() does and settles most comparisons without
    // touching the key texts.
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int order = stardict_compare(key_text(a), key_text(b));
    return order != 0 ? order < 0 : a.entry < b.entry;
  });
  std::vector<Key> keys;
  for (uint32_t i = 0; i < uses_.size(); ++i) {
    // Compared unfolded, so "AB" and "ab" stay two keys.
    if (!keys.empty() && key_text(uses_[i]) == key_text(uses_[keys.back().first])) {
      ++keys.back().count;
      continue;
    }
    // A key is a run of uses_: with "a" in entries 1 and 4 and "b" in entry 2, the keys are {0, 2}
    // and {2, 1}.
    keys.push_back({i, 1});
  }
  return keys;
}

void StardictWriter::write_dictionary(std::vector<Key>& keys) {
  // Keys that find the same entries side by side; the first of each group
  // in the dictionary's order is its word, the others its synonyms.
  auto entries_less = [this](const Key& a, const Key& b) {
    return std::lexicographical_compare(
        uses_.begin() + a.first, uses_.begin() + a.first + a.count, uses_.begin() + b.first,
        uses_.begin() + b.first + b.count, [](const KeyUse& x, const KeyUse& y) { return x.entry < y.entry; });
  };
  // Ordered by their first entry (a bucket each), then by all of them.
  std::vector<uint32_t> bucket(body_places_.size() + 1, 0);
  // A counting sort. Keys whose first entries are 2, 0, 2 among three entries give the counts 0,
  // 1, 0, 2 and the sums 0, 1, 1, 3: entry 2 has places 1 and 2 of `grouped`.
  for (const Key& key : keys) ++bucket[uses_[key.first].entry + 1];
  for (size_t e = 1; e < bucket.size(); ++e) bucket[e] += bucket[e - 1];
  std::vector<uint32_t> grouped(keys.size());
  {
    // The next free place of each bucket. A copy, since the starts in `bucket` are needed again
    // for the sorts below.
    std::vector<uint32_t> next(bucket.begin(), bucket.end() - 1);
    for (uint32_t k = 0; k < keys.size(); ++k) grouped[next[uses_[keys[k].first].entry]++] = k;
  }
  for (size_t e = 0; e + 1 < bucket.size(); ++e) {
    std::sort(grouped.begin() + bucket[e], grouped.begin() + bucket[e + 1], [&](uint32_t a, uint32_t b) {
      if (entries_less(keys[a], keys[b])) return true;
      // Among keys with the same entries the lower index goes first, which makes the first key in
      // the dictionary's order the word of its group.
      return !entries_less(keys[b], keys[a]) && a < b;
    });
  }
  auto same_entries = [&](uint32_t a, uint32_t b) {
    return !entries_less(keys[a], keys[b]) && !entries_less(keys[b], keys[a]);
  };
  // DictzipWriter takes the total size before the first byte, so the writing loop below is run
  // here for its lengths alone. The two must count the same bytes.
  uint64_t total = 0;
  for (size_t g = 0; g < grouped.size(); ++g) {
    if (g > 0 && same_entries(grouped[g - 1], grouped[g])) continue;
    const Key& key = keys[grouped[g]];
    for (uint32_t u = key.first; u < key.first + key.count; ++u) total += body_places_[uses_[u].entry].second;
    // Separators stand only between entries: three entries take two, 8 bytes.
    total += SEPARATOR.size() * (key.count - 1);
  }
  // Offsets and sizes are 32-bit numbers in .idx; past this they would wrap.
  if (total > UINT32_MAX) throw std::runtime_error(info_.title + ": the definitions pass StarDict's 4 GB");

  std::string dz = part_path(".dict.dz");
  // Listed before it is opened, so that the destructor removes it whatever fails from here on.
  parts_.push_back(dz);
  FILE* file = std::fopen(dz.c_str(), "wb");
  if (!file) throw std::runtime_error(path(".dict.dz") + ": cannot be written");
  // Closes the file when a write throws. On success it is released and closed by hand, as the
  // result of that close must be checked.
  std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
  DictzipWriter dict(file, total);
  uint32_t offset = 0;
  int64_t word = -1;
  for (size_t g = 0; g < grouped.size(); ++g) {
    Key& key = keys[grouped[g]];
    if (g > 0 && same_entries(grouped[g - 1], grouped[g])) {
      // A synonym holds the index of its group's word and a word holds its own;
      // write_index_files() tells them apart by this. Only words get an offset and a size.
      key.word = word;
      continue;
    }
    word = grouped[g];
    key.word = word;
    key.offset = offset;
    for (uint32_t u = key.first; u < key.first + key.count; ++u) {
      if (u > key.first) dict.write(SEPARATOR);
      auto [at, length] = body_places_[uses_[u].entry];
      dict.write(std::string_view(bodies_).substr(at, length));
    }
    key.size = static_cast<uint32_t>(SEPARATOR.size() * (key.count - 1));
    for (uint32_t u = key.first; u < key.first + key.count; ++u) key.size += body_places_[uses_[u].entry].second;
    offset += key.size;
  }
  dict.finish();
  if (std::fclose(closer.release()) != 0) throw std::runtime_error(path(".dict.dz") + ": cannot be written");
}

void StardictWriter::write_index_files(const std::vector<Key>& keys) {
  // The keys are in the dictionary's order already: a word's place in
  // .idx is the count of words before it.
  std::vector<uint32_t> place(keys.size());
  std::string idx, syn;
  uint32_t words = 0, synonyms = 0;
  for (uint32_t k = 0; k < keys.size(); ++k) {
    if (keys[k].word != static_cast<int64_t>(k)) continue;
    // Counts words only: when keys 0 and 2 are words and key 1 is a synonym of key 0, key 2 has
    // place 1.
    place[k] = words++;
    idx += key_text(uses_[keys[k].first]);
    idx += '\0';
    put32(idx, keys[k].offset);
    put32(idx, keys[k].size);
  }
  for (uint32_t k = 0; k < keys.size(); ++k) {
    if (keys[k].word == static_cast<int64_t>(k)) continue;
    ++synonyms;
    syn += key_text(uses_[keys[k].first]);
    syn += '\0';
    // StarDict wants the word's place in .idx here, not its index in `keys`.
    put32(syn, place[static_cast<size_t>(keys[k].word)]);
  }
  for (const auto& [suffix, bytes] : {std::pair<const char*, const std::string&>{".idx", idx}, {".syn", syn}}) {
    parts_.push_back(part_path(suffix));
    write_file(parts_.back(), bytes);
  }
  write_ifo(words, synonyms, idx.size());
}

void StardictWriter::write_ifo(size_t words, size_t synonyms, uint64_t idx_size) {
  std::string description;
  try {
    if (auto notice = book_.copyright()) {
      std::string text = plain_text(notice->nodes);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      // Joins the lines with "<br>": "a\n\nb" becomes "a<br><br>b". Empty lines at the start add
      // nothing, as the description is still empty then.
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
  // Each definition is a single piece of HTML, so .dict.dz carries no type marks.
  ifo += "sametypesequence=h\n";
  if (!description.empty()) ifo += "description=" + ifo_value(description) + "\n";
  parts_.push_back(part_path(".ifo"));
  write_file(parts_.back(), ifo);
}

void StardictWriter::finish() {
  // Must come first, since it changes the bodies' places and sizes that write_dictionary() adds
  // up. That call in turn fills in the word, offset and size of each key for the index files.
  unlink_missing_gaiji();
  std::vector<Key> keys = distinct_keys();
  write_dictionary(keys);
  write_index_files(keys);
  // Put in place together, the .ifo last: a client finds a dictionary only
  // once it is whole.
  for (const char* suffix : {".dict.dz", ".idx", ".syn", ".ifo"}) {
    std::error_code error;
    // The temporary file lies in the same folder as its target, so this is a plain rename that
    // replaces an older file.
    fs::rename(part_path(suffix), path(suffix), error);
    if (error) throw std::runtime_error(path(suffix) + ": " + error.message());
  }
  parts_.clear();
}

}  // namespace yomido::exporter
