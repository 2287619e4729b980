// The reader's settings, the number syntax and the drive path form.
#pragma once

#include <cstdint>
#include <string>

namespace yomido {

// drive_path and book_file hold at most this many bytes.
inline constexpr size_t MAX_PATH_TEXT = 511;

struct Settings {
  std::string drive_path;  // normalised; empty: no drive set
  std::string book_file;   // when not empty, the book's main file
  uint32_t debug_flags = 0;
  int16_t book_number = 0;
  int16_t index_id = -1;
  int16_t lines_per_screen = 20;
  int16_t line_width = 0;
  int16_t max_search_length = 0;
  int32_t cut_length = 0;
  int16_t compound_number = 0;
};

// Decimal, "0x" hexadecimal, octal with a leading "0", an optional "-".
// Leading ASCII white space is skipped. *stop (when given) receives the
// index of the first character not consumed. Never fails: no digits give 0.
int32_t parse_number(const std::string& text, size_t* stop = nullptr);
int32_t parse_number(const char* text, const char** stop = nullptr);

// Backslashes become "/" (unless no_backslash), and a "/" is appended when
// the path does not end in one.
void normalise_drive_path(std::string& path, bool no_backslash);

// Cuts a text setting to its 511-byte store.
std::string cut_path_text(const std::string& text);

}  // namespace yomido
