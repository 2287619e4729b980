// JSON written straight into a text, for the lines the export streams out:
// strings escaped as JSON wants them, invalid UTF-8 (text that went wrong
// in a damaged book) written as U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yomido::exporter {

void append_json_string(std::string& out, std::string_view utf8);
// The same without the quotes around it, for a string written in pieces;
// true when it was written as it is (nothing escaped or replaced).
bool append_json_content(std::string& out, std::string_view utf8);
// True when no sequence starts in the last bytes of `utf8` that it ends
// too soon for: the content of `utf8` and of a text after it, each
// appended by append_json_content, is then the content of the two joined.
bool ends_whole(std::string_view utf8);
// Mark-up that the program writes (ASCII, no control characters) as the
// content of a JSON string: its quotes escaped.
void append_json_markup(std::string& out, std::string_view ascii);
void append_json_number(std::string& out, int64_t value);

// `,"name":` — or without the comma after an opening brace or bracket.
// The name is written as it is: a name of the format, never book text.
void append_json_key(std::string& out, std::string_view name);

}  // namespace yomido::exporter
