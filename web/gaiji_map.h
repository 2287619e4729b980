// Characters for gaiji: where a gaiji map gives one, the page shows it in
// place of the book's bitmap. The map files themselves are read elsewhere;
// this is what the web side asks of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "yomido/yomido.h"

namespace yomido::web {

class GaijiCharacters {
 public:
  virtual ~GaijiCharacters() = default;
  // The UTF-8 text for a gaiji of a book, nullopt when the map has none.
  virtual std::optional<std::string> character(const BookInfo& book, uint16_t code, bool full_width) const = 0;
};

// No map: every gaiji is shown as its bitmap.
class NoGaijiCharacters : public GaijiCharacters {
 public:
  std::optional<std::string> character(const BookInfo&, uint16_t, bool) const override { return std::nullopt; }
};

}  // namespace yomido::web
