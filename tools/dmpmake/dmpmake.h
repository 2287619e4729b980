// dmpmake: turns a text list of gaiji replacements into the binary
// replacement table (.DMP) that the readers load with -G and -H.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_code.h"
#include "platform/output.h"

namespace yomido::dmpmake {

// The exit codes of the program.
inline constexpr int EXIT_DONE = 0;               // also after the usage text
inline constexpr int EXIT_INPUT = 1;              // the input cannot be opened or read
inline constexpr int EXIT_DERIVED_OUTPUT = 2;     // the derived output cannot be created
inline constexpr int EXIT_NAMED_OUTPUT = 3;       // the named output cannot be created
inline constexpr int EXIT_CODE_WRITE = 4;         // a record's code bytes were not written
inline constexpr int EXIT_REPLACEMENT_WRITE = 5;  // a replacement was not written whole
inline constexpr int EXIT_END_WRITE = 6;          // the end record was not written whole

// The largest table the readers load (-G, -H, CDGAIJI, CDHANKAKU); a larger
// one is written all the same, with a warning.
inline constexpr size_t READER_TABLE_LIMIT = 65500;

// An input line is read in pieces of at most this many bytes, its line feed
// included; the rest of a longer line is read as the next line.
inline constexpr size_t LINE_PIECE = 511;

// The output name when none is given: the text after the last "." of the
// file's own name replaced by "DMP", or ".DMP" appended when it has no ".".
std::string derived_output_name(const std::string& from);

// Reads the next line piece of the list into `line`, its line feed removed;
// a carriage return before a line feed is taken with it. False at the end
// of the input or on a read error (the stream's error flag tells them apart).
bool read_line(FILE* in, std::string& line);

// One accepted line of the list.
struct Record {
  uint16_t code = 0;
  std::string replacement;  // Shift-JIS; no 0 byte inside
  size_t unconvertible = 0; // characters that Shift-JIS lacks, stored as "?"
};

// Applies the list grammar to one line; nothing for comments, lines without
// a code and lines whose code is 0. The list is in the user's code: with a
// converter, the replacement's text is turned into Shift-JIS, while the
// bytes of octal escapes are stored as they are.
std::optional<Record> parse_line(std::string_view line, InConverter* to_sjis = nullptr);

// Writes program text (Shift-JIS) to the console, in the console's code.
void echo(OutputStream& console, std::string_view sjis);

// The whole program: arguments as main receives them; returns the exit code.
int run(int argc, const char* const* argv, Streams& io);

}  // namespace yomido::dmpmake
