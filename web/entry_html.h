// An entry's nodes as the page shows them: HTML with every text escaped,
// and the references, colour graphics and sounds that the entry holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "yomido/yomido.h"

namespace yomido::web {

struct EntryReference {
  std::string text;
  int32_t position = 0;
};

struct EntryMedia {
  std::string url;
  std::string type;  // the content type
};

struct EntryView {
  std::string text;  // plain UTF-8
  std::string html;
  std::vector<EntryReference> references;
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
};

// A whole entry: one block per line, indented as the book says.
EntryView view_entry(const std::vector<Node>& nodes, const EntryUrls& urls);
// A heading: its line as inline HTML.
std::string heading_html(const std::vector<Node>& nodes, const EntryUrls& urls);

// Text escaped for HTML content and attribute values.
std::string escape_html(std::string_view text);

// The content type of a colour graphic from its node's type code.
std::string graphic_type(uint16_t type);

}  // namespace yomido::web
