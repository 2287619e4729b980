// An entry's content as Yomitan structured content: a div per line (the
// margin in em), emphasis as styled spans, references as links that look
// up the target's expression, gaiji without a character and colour
// graphics as images stored in the archive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "yomido/present.h"

namespace yomido::exporter {

struct StoredImage {
  std::string path;  // inside the archive
  int width = 0;     // in dots, 0 when unknown
  int height = 0;
};

struct ContentSources {
  // The image of a gaiji that has no character; nullopt when there is none.
  std::function<std::optional<StoredImage>(const Node& gaiji)> gaiji_image;
  // The image of a colour graphic; nullopt when it cannot be had.
  std::function<std::optional<StoredImage>(const Node& graphic)> graphic_image;
  // The expression a reference to `position` looks up.
  std::function<std::string(int32_t position, const std::string& text)> link_target;
};

// The content of a glossary entry of type "structured-content". A first
// line that is only the entry's keyword (its heading) is left out.
nlohmann::json structured_content(const std::vector<Node>& nodes, const ContentSources& sources);

// "?query=<word>&wildcards=off" with the word percent-encoded.
std::string lookup_href(const std::string& word);

}  // namespace yomido::exporter
