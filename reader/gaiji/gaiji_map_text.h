// How the console reader writes the codes of a gaiji map: for each entry,
// made once when the map is loaded, the text for the console's code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/private_characters.h"
#include "reader/gaiji/gaiji_map.h"

namespace yomido {

class GaijiMapText {
 public:
  // console_code: the console's iconv name, "" for Shift-JIS.
  GaijiMapText(const GaijiMap& map, const std::string& console_code);

  // Appends the program text of a code that the map holds: the character
  // where the console can write it (in Shift-JIS text itself, or as a
  // placeholder of `characters` when Shift-JIS lacks it), else the map's
  // replacement, else nothing for a "-" value. False, with nothing
  // appended, when the code keeps its bracketed form.
  bool append(GaijiWidth width, uint16_t code, PrivateCharacters& characters, std::string& out) const;

 private:
  struct Text {
    std::string console;              // the character in the console's code, through a placeholder; "": none
    std::optional<std::string> sjis;  // Shift-JIS text: without a placeholder, or when none is left
  };
  static uint32_t key_of(GaijiWidth width, uint16_t code) {
    return static_cast<uint32_t>(width == GaijiWidth::full) << 16 | code;
  }
  std::unordered_map<uint32_t, Text> texts_;
};

// A keyword in UTF-8 with each character (or sequence) that the map gives
// for a code written as that code in brackets ("[B021]"), which the key
// conversion reads as the code itself; only characters that the key
// conversion cannot take as JIS X 0208 characters are replaced (those
// Shift-JIS lacks, and CP932's own extensions), so that a map that gives a
// code as "a" leaves the letter a alone. nullopt when nothing is replaced.
std::optional<std::string> with_gaiji_codes(const GaijiMap& map, std::string_view utf8);

}  // namespace yomido
