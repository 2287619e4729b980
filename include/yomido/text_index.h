// libyomido: full-text search over a book's entries.
//
// A TextIndex is built from one walk over the entries that a book's word
// indexes reach (each once, in book order): the entries' plain text,
// folded with Unicode NFKC and full case folding, and a suffix array over
// it, written to one file. Opened again, the file is mapped, checked
// against the book it names and searched for any substring of the folded
// text: the exact number of matching entries and a page of hits with a
// snippet of their text around the first match.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yomido/api.h"
#include "yomido/yomido.h"

namespace yomido {

// Text folded as the index folds it: NFKC and full case folding, so that
// "ＤＩＣＴ", "Dict" and "dict" are one. Invalid UTF-8 bytes become U+FFFD.
YOMIDO_API std::string fold_text(std::string_view utf8);

// The terms of a query, folded: separated by blanks, a "quoted phrase" is
// one term with its blanks. Empty terms are dropped.
YOMIDO_API std::vector<std::string> query_terms(std::string_view query);

// What identifies the book an index was built from: its disc (the path
// made absolute), number, catalog entry (title, directory, layout), the
// sizes and modification times of its files and of the gaiji map whose
// text its entries hold (`gaiji_map`, as Book::find_gaiji_map gave it).
YOMIDO_API std::string book_identity(const Disc& disc, int number, const std::string& gaiji_map = "");

// The folder of the user's indexes: $XDG_CACHE_HOME/yomido/index, else
// $HOME/.cache/yomido/index; "" when neither names an absolute path.
YOMIDO_API std::string default_index_directory();
// The index file of a book in `directory`: one name per disc path and
// book number.
YOMIDO_API std::string index_file_path(const std::string& directory, const Disc& disc, int number);

struct TextMatch {
  size_t begin = 0;  // byte offsets into the snippet
  size_t end = 0;
};

struct TextHit {
  int32_t position = 0;          // the entry's text position
  int32_t heading_position = 0;  // its heading's position, as the index gave it
  std::vector<Node> heading;     // the entry's first line of text
  bool in_heading = false;       // a term lies in the heading
  std::string snippet;           // plain text around the first match, line ends as blanks
  std::vector<TextMatch> matches;  // every match of a term within the snippet
};

struct TextSearchResult {
  size_t total = 0;  // entries that hold every term
  std::vector<TextHit> hits;  // entries holding a term in their heading first, each part in book order
};

struct TextSearchOptions {
  size_t limit = 20;
  size_t offset = 0;
};

// What a build met: the entries indexed and those that could not be read.
struct TextIndexBuild {
  size_t entries = 0;
  size_t damaged_entries = 0;
  size_t unreadable_pages = 0;
};

struct TextIndexBuildOptions {
  // Told (entries read, entries) now and then, in the calling thread; what
  // it throws ends the build, and nothing is written.
  std::function<void(size_t, size_t)> progress;
  // Opens another Book of the same book, with the same gaiji map: up to
  // two more read the entries in threads of their own, where the
  // processors allow. Without it the Book given reads them alone.
  std::function<Book()> another_book;
  // The text is sorted in pieces of about this many bytes (0: 2 MB; at
  // most eight), each by a thread of its own; each piece is a run of
  // suffixes that a search looks through.
  size_t piece_bytes = 0;
};

class YOMIDO_API TextIndex {
 public:
  ~TextIndex();
  TextIndex(TextIndex&&) noexcept;
  TextIndex& operator=(TextIndex&&) noexcept;

  // Reads every entry of the book and writes its index to `path` (a
  // temporary file beside it, renamed when complete; the folder is made).
  // Throws Error when the index cannot be written.
  static TextIndexBuild build(Book& book, const std::string& identity, const std::string& path,
                              const TextIndexBuildOptions& options = {});

  // Opens the index at `path` when it is whole and was built from the
  // book of `identity`; else nullopt, with the reason in *refusal
  // ("missing", "stale: ...", "damaged: ...").
  static std::optional<TextIndex> open(const std::string& path, const std::string& identity,
                                       std::string* refusal = nullptr);

  // The entries that hold every term of `query` (see query_terms); the
  // snippets and headings of the page of hits asked for are read from
  // `book`, the book the index was built from.
  TextSearchResult search(Book& book, std::string_view query, const TextSearchOptions& options = {}) const;

  size_t entries() const;
  size_t folded_text_bytes() const;
  size_t file_bytes() const;

  struct Data;

 private:
  explicit TextIndex(std::unique_ptr<Data> data);
  std::unique_ptr<Data> data_;
};

// The index of a book at `path`, opened, or built first when it is
// missing, stale or damaged. *built is set when it was built.
YOMIDO_API TextIndex open_or_build_text_index(Book& book, const std::string& identity, const std::string& path,
                                   const TextIndexBuildOptions& options = {}, TextIndexBuild* built = nullptr);

}  // namespace yomido
