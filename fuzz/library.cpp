// The library's entry points on a book from the fuzzer: the input is the
// book's main file and, again, its disc's catalog (its first bytes). Every
// search mode, the entries its hits and references reach, the menu and the
// rights notice, gaiji bitmaps, colour graphics and sounds; errors are the
// library's exceptions, and nothing else may come out of a damaged book.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/scratch_folder.h"
#include "yomido/present.h"
#include "yomido/yomido.h"

namespace {

std::string drive;  // the temporary disc: catalogs, and book/data/honmon

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The library's promise: every span's start has its end, properly nested.
void check_spans(const std::vector<yomido::Node>& nodes) {
  std::vector<const yomido::Node*> open;
  for (const yomido::Node& node : nodes) {
    if (yomido::is_span_start(node.kind)) {
      open.push_back(&node);
    } else if (yomido::is_span_end(node.kind)) {
      // Each *_end follows its *_start in Node::Kind.
      if (open.empty() || static_cast<int>(open.back()->kind) + 1 != static_cast<int>(node.kind) ||
          open.back()->attribute != node.attribute) {
        std::abort();
      }
      open.pop_back();
    }
  }
  if (!open.empty()) std::abort();
}

// Every form of the presenter over an entry's nodes.
void present(const std::vector<yomido::Node>& nodes) {
  check_spans(nodes);
  yomido::plain_text(nodes);
  for (yomido::HtmlForm form : {yomido::HtmlForm::page, yomido::HtmlForm::standalone, yomido::HtmlForm::basic}) {
    yomido::html(nodes, {.form = form});
  }
  yomido::references(nodes);
  yomido::heading_text(nodes);
}

// Reads an entry and what its nodes point at: the targets of references,
// the data of graphics and sounds, the bitmaps of gaiji.
void read_entry(yomido::Book& book, int32_t position, int depth) {
  yomido::Entry entry;
  try {
    entry = book.entry(position);
  } catch (const yomido::Error&) {
    return;
  }
  present(entry.nodes);
  // Two references of each hit's entry are followed: a damaged entry may
  // hold thousands, and each is an entry like the hits'.
  int references = 0;
  for (const yomido::Node& node : entry.nodes) {
    try {
      switch (node.kind) {
        case yomido::Node::Kind::reference_end:
          if (depth < 1 && ++references <= 2) read_entry(book, node.position, depth + 1);
          break;
        case yomido::Node::Kind::color_graphic_start: book.color_graphic(node.position); break;
        case yomido::Node::Kind::sound_start: book.sound(node.position, node.end); break;
        case yomido::Node::Kind::gaiji: book.gaiji_bitmap(node.code, node.full_width); break;
        default: break;
      }
    } catch (const yomido::Error&) {
    }
  }
}

void exercise(yomido::Book& book) {
  // A kana, a kanji and a Latin key: each chooses its index.
  static const char* const words[] = {"かな", "漢字", "ab"};
  for (const char* word : words) {
    for (yomido::SearchMode mode : {yomido::SearchMode::exact, yomido::SearchMode::prefix, yomido::SearchMode::suffix}) {
      try {
        for (const yomido::Hit& hit : book.search(word, {.mode = mode, .limit = 4}).hits) {
          present(hit.heading);
          read_entry(book, hit.position, 0);
        }
      } catch (const yomido::Error&) {
      }
    }
  }
  try {
    book.search_conditional({"かな", "漢字"});
  } catch (const yomido::Error&) {
  }
  try {
    book.search_compound(1, "かな");
  } catch (const yomido::Error&) {
  }
  for (int32_t position : {0, 2048, 2050, 4096}) read_entry(book, position, 0);
  try {
    if (auto menu = book.menu()) present(menu->nodes);
    if (auto notice = book.copyright()) present(notice->nodes);
  } catch (const yomido::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  drive = yomido::fuzz::scratch_folder("library");
  for (const char* dir : {"book", "book/data", "book/gaiji"}) mkdir((drive + dir).c_str(), 0700);
  return 0;
}

// The catalog is the input's first bytes, as many as two EPWING records
// take (a header and 164 bytes a book): only two books are read, and a
// catalog of hundreds would cost a walk of it for each.
constexpr size_t CATALOG_BYTES = 16 + 2 * 164;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_file(drive + "book/data/honmon", data, size);
  write_file(drive + "catalogs", data, std::min(size, CATALOG_BYTES));
  try {
    yomido::Disc single = yomido::Disc::open_book_file(drive + "book/data/honmon");
    yomido::Book book = single.book(0);
    exercise(book);
  } catch (const yomido::Error&) {
  }
  try {
    yomido::Disc disc = yomido::Disc::open(drive);
    // A book that cannot be read says so once, as the programs ask it:
    // the books of a catalog read from the fuzzer's bytes are seldom there.
    for (size_t i = 0; i < disc.books().size() && i < 2; ++i) {
      if (!disc.books()[i].damage.empty()) continue;
      yomido::Book book = disc.book(static_cast<int>(i));
      exercise(book);
    }
  } catch (const yomido::Error&) {
  }
  return 0;
}
