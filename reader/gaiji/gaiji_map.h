// Gaiji maps: the shared text files that give a book's gaiji codes as
// Unicode characters. Reading them, and looking codes and characters up.
//
// One line per code: a letter and four hex digits, a tab, the value, and
// optionally a tab and a replacement text; "#" at the start of a line or
// after a blank begins a comment; blank lines are ignored.
//
//     hA121	u00E0	a
//     hA124	-
//     zB021	u0061,u0301
//
// "h" is a half-width code, "z" a full-width one; lines with any other
// letter (codes of other character sets) are skipped. The value is "u" and
// hex digits, several joined by commas (a combining sequence), or "-" for
// none. A file is UTF-8 when it is valid UTF-8 as a whole, else Shift-JIS
// (CP932). Everything is kept in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yomido {

enum class GaijiWidth : uint8_t { half, full };

struct GaijiMapEntry {
  std::string text;         // the characters, UTF-8; empty for "-"
  std::string replacement;  // UTF-8; empty when there is none
};

// A line that could not be read; it was skipped.
struct MapDiagnostic {
  size_t line;
  std::string message;
};

class GaijiMap {
 public:
  // A longer file is not read; a longer line is skipped as bad.
  static constexpr size_t MAX_FILE_BYTES = 4 * 1024 * 1024;
  static constexpr size_t MAX_LINE_BYTES = 1024;
  // The most code points of one value, and of a replacement text.
  static constexpr size_t MAX_VALUE_CHARACTERS = 8;
  static constexpr size_t MAX_REPLACEMENT_BYTES = 64;

  // Reads a map from the bytes of a file. Bad lines are skipped, each
  // reported once in `diagnostics` with its line number; the rest loads.
  static GaijiMap parse(std::string_view bytes, std::vector<MapDiagnostic>& diagnostics);

  // The entry of a code; null when the map lacks it.
  const GaijiMapEntry* find(GaijiWidth width, uint16_t code) const;

  // The code whose characters begin `utf8`, the longest that does; the
  // first line wins where several codes give the same characters.
  struct Match {
    GaijiWidth width;
    uint16_t code;
    size_t length;  // bytes of utf8 that the characters take
  };
  std::optional<Match> match_at(std::string_view utf8) const;

  size_t size() const { return entries_.size(); }
  template <typename Visit>
  void for_each(Visit visit) const {
    for (const auto& [key, entry] : entries_) visit(width_of(key), static_cast<uint16_t>(key), entry);
  }

 private:
  static uint32_t key_of(GaijiWidth width, uint16_t code) {
    return static_cast<uint32_t>(width == GaijiWidth::full) << 16 | code;
  }
  static GaijiWidth width_of(uint32_t key) { return (key >> 16) ? GaijiWidth::full : GaijiWidth::half; }
  // Reads one line (without its end); a message when it is bad.
  std::optional<std::string> add_line(std::string_view line);

  std::unordered_map<uint32_t, GaijiMapEntry> entries_;
  std::unordered_map<std::string, uint32_t> by_text_;  // characters to key
  size_t longest_text_ = 0;                            // bytes
};

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view bytes);

// The outcome of reading a map file.
struct MapLoad {
  std::optional<GaijiMap> map;  // none when the file could not be read
  std::string error;            // why not, then
  bool unopened = false;        // the file could not be opened
  std::vector<MapDiagnostic> diagnostics;
};

// Reads a map file under exactly that name, or, with `on_disc`, through the
// DOS-style lookup of a book's files (which also reads inside disc images).
MapLoad load_gaiji_map(const std::string& path, bool on_disc);

}  // namespace yomido
