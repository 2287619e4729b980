// An entry as the page shows it: the presenter's HTML in its page form at
// the server's addresses, and the references, colour graphics and sounds
// that the entry holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "yomido/present.h"

namespace yomido::web {

struct EntryMedia {
  std::string url;
  std::string type;  // the content type
};

struct EntryView {
  std::string text;  // plain UTF-8
  std::string html;
  std::vector<Reference> references;
  std::vector<EntryMedia> graphics;
  std::vector<EntryMedia> sounds;
};

// Where the links and images of a book's entries point.
struct EntryUrls {
  std::string book_id;
  std::string entry(int32_t position) const;
  std::string gaiji(uint16_t code, bool full_width) const;
  std::string graphic(int32_t position) const;
  std::string sound(int32_t start, int32_t end) const;
  // The presenter's addresses for these URLs.
  HtmlAddresses addresses() const;
};

// A whole entry: one block per line, indented as the book says.
EntryView view_entry(const std::vector<Node>& nodes, const EntryUrls& urls);
// A heading: its line as inline HTML.
std::string heading_html(const std::vector<Node>& nodes, const EntryUrls& urls);

// The content type of a colour graphic from its node's type code.
std::string graphic_type(uint16_t type);

}  // namespace yomido::web
