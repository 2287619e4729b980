#include "export/export_book.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "export/entry_list.h"
#include "export/formatted_chunks.h"
#include "export/jsonl_writer.h"
#include "export/output_file.h"
#include "export/progress.h"
#include "export/stardict_writer.h"
#include "export/yomitan_writer.h"
#include "yomido/present.h"
#include "yomido/yomido.h"

namespace yomido::exporter {
namespace {

// Reasons that end an export before anything is complete.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Messages {
 public:
  explicit Messages(FILE* err) : err_(err) {}
  void say(const std::string& text) {
    if (progress_) progress_->interrupt();
    std::fprintf(err_, "yomido-export: %s\n", text.c_str());
  }
  void watch(Progress* progress) { progress_ = progress; }

 private:
  FILE* err_;
  Progress* progress_ = nullptr;
};

std::string plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string skipped_line(size_t entries, size_t pages) {
  std::string line = "skipped ";
  if (entries) line += plural(entries, "damaged entry", "damaged entries");
  if (entries && pages) line += " and ";
  if (pages) line += plural(pages, "unreadable index page", "unreadable index pages");
  return line;
}

Disc open_disc(const Options& options) {
  Disc disc = [&] {
    try {
      return Disc::open(options.drive);
    } catch (const Error& e) {
      throw Failure(options.drive + ": " + e.what());
    }
  }();
  if (static_cast<size_t>(options.book) >= disc.books().size()) {
    throw Failure(options.drive + ": no book " + std::to_string(options.book) + " (the disc has " +
                  plural(disc.books().size(), "book", "books") + ")");
  }
  return disc;
}

// The book's gaiji map: the one --gaiji-map names, else one found where
// the reader finds them. A named map that cannot be read ends the export;
// lines of a map that cannot be read are told and skipped.
void use_gaiji_map(Book& book, const std::string& named, Messages& messages) {
  std::vector<std::string> problems;
  std::string loaded = book.find_gaiji_map(named, &problems);
  if (!named.empty() && loaded.empty()) {
    throw Failure(problems.empty() ? named + ": no gaiji map" : problems.back());
  }
  for (const std::string& problem : problems) {
    // A line of the map ("LINE: why") is told with the map's name.
    bool line = !problem.empty() && problem[0] >= '0' && problem[0] <= '9';
    messages.say(line ? loaded + ":" + problem : problem);
  }
}

std::string output_path(const Options& options, const BookInfo& info) {
  if (options.format == Format::stardict) return "";  // a folder, written by its writer
  if (!options.output.empty()) return options.output;
  if (options.format == Format::yomitan) return archive_name(info.directory);
  return "";
}

std::unique_ptr<FormatWriter> make_writer(const Options& options, const std::string& name, FILE* stream,
                                          OutputFile* file, Book& book) {
  switch (options.format) {
    case Format::jsonl: return std::make_unique<JsonlWriter>(stream);
    case Format::text: return std::make_unique<TextWriter>(stream);
    case Format::yomitan:
      file->close_stream();
      return std::make_unique<YomitanWriter>(file->temporary_path(), book);
    case Format::stardict: return std::make_unique<StardictWriter>(options.output, name, book);
  }
  return nullptr;
}

// The entries one by one through the writer. Returns how many were skipped.
size_t write_entries(Book& book, const EntryList& list, FormatWriter& writer,
                     Messages& messages, Progress& progress) {
  size_t skipped = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    ListedEntry listed = list.at(i);
    try {
      Entry entry = book.entry(listed.position);
      listed.heading = heading_text(entry.nodes);
      writer.entry(listed, entry);
    } catch (const Error& e) {
      ++skipped;
      messages.say("entry at position " + std::to_string(listed.position) + ": " + e.what() + " (skipped)");
    }
    progress.advance();
  }
  return skipped;
}

// The same for a writer that formats its entries apart: formatted by
// threads each with a book of its own (with the gaiji map the first one
// chose, whose problems were told already), written in order here.
size_t write_formatted_entries(Book& book, const Disc& disc, const Options& options, const EntryList& list,
                               FormatWriter& writer, Messages& messages,
                               Progress& progress) {
  std::vector<Book> more;
  for (size_t i = 1; i < formatting_threads(); ++i) {
    more.push_back(disc.book(book.info().number));
    more.back().find_gaiji_map(options.gaiji_map);
  }
  std::vector<EntryFormatting> formattings;
  formattings.push_back({&book, writer.formatter()});
  for (Book& b : more) formattings.push_back({&b, writer.formatter()});
  FormattedChunks chunks(std::move(formattings), list);
  size_t skipped = 0;
  for (FormattedChunk chunk; chunks.next(chunk);) {
    for (const auto& [position, why] : chunk.skipped) {
      messages.say("entry at position " + std::to_string(position) + ": " + why + " (skipped)");
    }
    skipped += chunk.skipped.size();
    writer.write_formatted(chunk.text);
    for (size_t i = 0; i < chunk.entries; ++i) progress.advance();
  }
  return skipped;
}

// One book of the disc; `name` names its StarDict files.
void export_one(const Disc& disc, int number, const std::string& name, const Options& options, FILE* out,
                Messages& messages, FILE* err) {
  Book book = disc.book(number);
  if (!has_word_index(book.info())) throw Failure(book.info().title + ": the book has no word index");
  use_gaiji_map(book, options.gaiji_map, messages);
  EntryList list = list_index_entries(book, [&](const std::string& message) { messages.say(message + " (skipped)"); });
  if (list.empty() && list.unreadable_pages > 0) {
    throw Failure(book.info().title + ": no index of the book could be read");
  }

  std::string path = output_path(options, book.info());
  std::optional<OutputFile> file;
  if (!path.empty()) file.emplace(path);
  FILE* stream = file ? file->stream() : out;
  std::unique_ptr<FormatWriter> writer = make_writer(options, name, stream, file ? &*file : nullptr, book);

  Progress progress(err, list.size());
  messages.watch(&progress);
  writer->begin(book.info(), list);
  size_t skipped = writer->formatter()
                       ? write_formatted_entries(book, disc, options, list, *writer, messages, progress)
                       : write_entries(book, list, *writer, messages, progress);
  if (skipped > 0 && skipped == list.size()) throw Failure(book.info().title + ": no entry of the book could be read");
  writer->finish();
  if (file) file->commit();
  progress.finish();
  messages.watch(nullptr);
  if (skipped || list.unreadable_pages) messages.say(skipped_line(skipped, list.unreadable_pages));
}

// The books' StarDict names, told apart by -2, -3 ... where they clash.
std::vector<std::string> stardict_names(const Disc& disc) {
  std::vector<std::string> names;
  for (const BookInfo& info : disc.books()) {
    std::string base = stardict_name(info.directory), name = base;
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n) name = base + "-" + std::to_string(n);
    names.push_back(name);
  }
  return names;
}

int run_export(const Options& options, FILE* out, Messages& messages, FILE* err) {
  Disc disc = open_disc(options);
  std::vector<std::string> names = stardict_names(disc);
  if (options.format != Format::stardict || options.book_given) {
    export_one(disc, options.book, names[static_cast<size_t>(options.book)], options, out, messages, err);
    return 0;
  }
  // Every book: one that cannot be written is told, and the others go on.
  int status = 0;
  for (size_t n = 0; n < disc.books().size(); ++n) {
    try {
      export_one(disc, static_cast<int>(n), names[n], options, out, messages, err);
    } catch (const std::exception& e) {
      messages.watch(nullptr);
      messages.say(e.what());
      status = 1;
    }
  }
  return status;
}

}  // namespace

std::string archive_name(const std::string& directory) {
  bool plain = !directory.empty() && directory != "." && directory != ".." &&
               directory.find_first_of("/\\") == std::string::npos && directory[0] != '-';
  return (plain ? directory : "book") + ".zip";
}

int export_book(const Options& options, FILE* out, FILE* err) {
  Messages messages(err);
  try {
    return run_export(options, out, messages, err);
  } catch (const std::exception& e) {
    // Failure, a library error outside an entry, a write that failed.
    messages.watch(nullptr);
    messages.say(e.what());
    return 1;
  }
}

}  // namespace yomido::exporter
