/*
 * Writes a book as a Yomitan dictionary, a zip archive of JSON term banks, images and an index.
 * begin has to come first, as it makes the staging folder and opens the archive; entry then adds
 * one row per term to the current bank, and finish closes the last bank, adds the index and closes
 * the archive. Files are written to the staging folder and added by path. libzip reads them when
 * the archive is closed, so the folder has to last until then; the destructor removes it.
 */
#include "export/yomitan_writer.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <zip.h>

#include "export/heading.h"
#include "export/image_size.h"
#include "reader/library/png/gaiji_png.h"
#include "yomido/present.h"

namespace yomido::exporter {
namespace {

using nlohmann::json;

// Compact output with characters left as UTF-8. Invalid bytes become U+FFFD; the default handler
// would throw and end the export over one bad string.
std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Goes by the leading bytes. Data of another kind, or too short to tell, gives "", and
// graphic_image then stores no image.
std::string image_suffix(const std::vector<uint8_t>& data) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return ".bmp";
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ".jpg";
  if (data.size() >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return ".png";
  return "";
}

// The letter keeps the two widths of one code apart: 0xB121 gives gaiji/zB121.png in full width
// and gaiji/hB121.png in half width.
std::string code_name(uint16_t code, bool full_width) {
  char name[32];
  std::snprintf(name, sizeof name, "gaiji/%c%04X.png", full_width ? 'z' : 'h', code);
  return name;
}

}  // namespace

std::vector<Term> entry_terms(const ListedEntry& listed) {
  HeadingForms forms = split_heading(listed.heading);
  std::string reading = forms.reading;
  // Without a よみ, a heading of kanji takes its reading from a kana key; a
  // heading without kanji is its own reading (the book's index may hold it
  // in the other kana too, which is no reading of it).
  if (reading.empty() && !forms.forms.empty() && has_kanji(forms.forms[0])) {
    // The first kana key in the list's order wins.
    for (const std::string& key : listed.keys) {
      if (is_kana(key)) {
        reading = key;
        break;
      }
    }
  }
  std::vector<Term> terms;
  // A reading equal to the form is left blank. A heading without forms gives no terms, and entry
  // then skips it.
  for (const std::string& form : forms.forms) terms.push_back({form, reading == form ? "" : reading});
  return terms;
}

std::string author_from_notice(const std::string& notice) {
  static const char* const kMarks[] = {"Copyright", "COPYRIGHT", "Ｃｏｐｙｒｉｇｈｔ", "ＣＯＰＹＲＩＧＨＴ", "(C)", "(c)",
                                       "（Ｃ）", "（ｃ）", "©", "著作権"};
  std::vector<std::string> lines;
  for (size_t from = 0; from < notice.size();) {
    size_t end = notice.find('\n', from);
    if (end == std::string::npos) end = notice.size();
    if (end > from) lines.push_back(notice.substr(from, end - from));
    // Steps over the newline; after the last line this lies past the end and stops the loop.
    from = end + 1;
  }
  // Lines are the outer loop, so the earliest line with a mark wins, whichever mark it holds.
  for (const std::string& line : lines) {
    for (const char* mark : kMarks) {
      if (line.find(mark) != std::string::npos) return line;
    }
  }
  std::string all;
  // Without a mark the lines are joined by spaces: "A\n\nB" gives "A B". An empty notice gives "",
  // for which begin sets no author.
  for (const std::string& line : lines) all += (all.empty() ? "" : " ") + line;
  return all;
}

YomitanWriter::YomitanWriter(std::string archive_path, Book& book, size_t terms_per_bank)
    : archive_path_(std::move(archive_path)), book_(book), terms_per_bank_(terms_per_bank) {}

// Also cleans up after an export that threw midway: an archive still open is discarded unwritten.
// The error_code keeps a failed removal from throwing out of the destructor.
YomitanWriter::~YomitanWriter() {
  if (bank_) std::fclose(bank_);
  if (archive_) zip_discard(archive_);
  if (!staging_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(staging_, ignored);
  }
}

void YomitanWriter::begin(const BookInfo& info, const EntryList& list) {
  // Kept as a pointer for link_target, so the list has to outlive the calls to entry.
  list_ = &list;
  std::string pattern = (std::filesystem::temp_directory_path() / "yomido-export-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no staging folder for the archive");
  // Set once mkdtemp has filled in the name, so the destructor removes a folder that was really
  // made.
  staging_ = pattern;
  int error = 0;
  archive_ = zip_open(archive_path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive_) throw std::runtime_error(archive_path_ + ": the archive cannot be created");

  index_ = {{"title", info.title.empty() ? info.directory : info.title},
            {"revision", "1"},
            {"format", 3},
            {"sequenced", true},
            {"description", "Exported from the book " + info.directory + " by yomido-export."}};
  try {
    if (auto notice = book_.copyright()) {
      std::string author = author_from_notice(plain_text(notice->nodes));
      if (!author.empty()) index_["author"] = author;
    }
  } catch (const Error&) {
    // A damaged rights notice leaves the author out; the entries still go.
  }
}

std::string YomitanWriter::stage(const std::string& name, const void* data, size_t size) {
  std::filesystem::path path = std::filesystem::path(staging_) / name;
  std::filesystem::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(data, 1, size, file) == size;
  // Buffered data may fail to reach the disk only at fclose, so its result counts too.
  if (file) ok &= std::fclose(file) == 0;
  if (!ok) throw std::runtime_error(path.string() + ": cannot be written");
  return path.string();
}

void YomitanWriter::add_file(const std::string& name, const std::string& staged) {
  zip_source_t* source = zip_source_file(archive_, staged.c_str(), 0, -1);
  if (!source || zip_file_add(archive_, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    // The archive owns the source once zip_file_add succeeds; after a failure it is still ours to
    // free.
    if (source) zip_source_free(source);
    throw std::runtime_error(archive_path_ + ": " + zip_strerror(archive_));
  }
}

void YomitanWriter::open_bank() {
  ++bank_number_;
  bank_path_ = (std::filesystem::path(staging_) / ("term_bank_" + std::to_string(bank_number_) + ".json")).string();
  bank_ = std::fopen(bank_path_.c_str(), "wb");
  if (!bank_) throw std::runtime_error(bank_path_ + ": cannot be written");
  std::fputc('[', bank_);
  bank_terms_ = 0;
}

void YomitanWriter::close_bank() {
  std::fputs("]\n", bank_);
  // The writes to the bank are not checked one by one; the stream's error flag reports them here.
  bool ok = !std::ferror(bank_);
  ok &= std::fclose(bank_) == 0;
  // Cleared before the throw, or the destructor would close the file a second time.
  bank_ = nullptr;
  if (!ok) throw std::runtime_error(bank_path_ + ": cannot be written");
  add_file("term_bank_" + std::to_string(bank_number_) + ".json", bank_path_);
}

std::optional<StoredImage> YomitanWriter::gaiji_image(const Node& node) {
  auto key = std::make_pair(node.full_width, node.code);
  if (auto found = gaiji_images_.find(key); found != gaiji_images_.end()) return found->second;
  std::optional<StoredImage> image;
  if (auto bitmap = book_.gaiji_bitmap(node.code, node.full_width, 16); bitmap && bitmap->width > 0) {
    if (std::optional<std::vector<uint8_t>> png = gaiji_png(*bitmap)) {
      std::string name = code_name(node.code, node.full_width);
      add_file(name, stage(name, png->data(), png->size()));
      image = StoredImage{name, bitmap->width, bitmap->height};
    }
  }
  // A missing image is remembered as well, so the book is asked once per code and width.
  gaiji_images_[key] = image;
  return image;
}

std::optional<StoredImage> YomitanWriter::graphic_image(const Node& node) {
  if (auto found = graphics_.find(node.position); found != graphics_.end()) return found->second;
  std::optional<StoredImage> image;
  if (auto data = book_.color_graphic(node.position)) {
    std::string suffix = image_suffix(*data);
    if (!suffix.empty()) {
      std::string name = "graphics/" + std::to_string(node.position) + suffix;
      add_file(name, stage(name, data->data(), data->size()));
      // An image whose size cannot be read is still stored.
      ImageSize size = image_size(*data).value_or(ImageSize{});
      image = StoredImage{name, size.width, size.height};
    }
  }
  graphics_[node.position] = image;
  return image;
}

// Gives the first form of the target's heading. The reference's own text serves when the position
// is not in the list, or the target is damaged or has no forms.
std::string YomitanWriter::link_target(int32_t position, const std::string& text) {
  auto target = list_->find(position);
  if (!target) return text;
  try {
    Entry entry = book_.entry(list_->position(*target));
    HeadingForms forms = split_heading(heading_text(entry.nodes));
    if (!forms.forms.empty()) return forms.forms[0];
  } catch (const Error&) {
    // A damaged target is reported where the export reaches it.
  }
  return text;
}

void YomitanWriter::entry(const ListedEntry& listed, const Entry& entry) {
  std::vector<Term> terms = entry_terms(listed);
  if (terms.empty()) return;
  ContentSources sources{[this](const Node& n) { return gaiji_image(n); },
                         [this, &listed](const Node& n) {
                           // Data that cannot be read is left out, counted where the entry was read.
                           return listed.is_missing(n.position) ? std::nullopt : graphic_image(n);
                         },
                         [this](int32_t p, const std::string& t) { return link_target(p, t); }};
  json glossary = json::array({{{"type", "structured-content"}, {"content", structured_content(entry.nodes, sources)}}});
  // Raised once per entry, so the rows of its terms share one number and one glossary.
  ++sequence_;
  for (const Term& term : terms) {
    if (!bank_) open_bank();
    json row = {term.expression, term.reading, "", "", 0, glossary, sequence_, ""};
    if (bank_terms_ > 0) std::fputc(',', bank_);
    std::string text = dumped(row);
    std::fwrite(text.data(), 1, text.size(), bank_);
    // A full bank closes at once and the next term opens another, so an entry may span two: with 2
    // terms per bank, the third of 3 goes to the next.
    if (++bank_terms_ == terms_per_bank_) close_bank();
  }
}

void YomitanWriter::finish() {
  // An export without terms still gets one bank, holding an empty array.
  if (!bank_ && bank_number_ == 0) open_bank();
  if (bank_) close_bank();
  std::string index = dumped(index_);
  add_file("index.json", stage("index.json", index.data(), index.size()));
  if (zip_close(archive_) != 0) {
    std::string reason = zip_strerror(archive_);
    throw std::runtime_error(archive_path_ + ": " + reason);
  }
  // zip_close has freed the archive, so the destructor must not discard it. After a failed close
  // the pointer stays set and the destructor does.
  archive_ = nullptr;
}

}  // namespace yomido::exporter
