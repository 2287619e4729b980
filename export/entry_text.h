// An entry's content as plain UTF-8 text, its heading, and the references
// it holds: each read in one pass over the library's flat nodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/gaiji_names.h"
#include "yomido/yomido.h"

namespace yomido::exporter {

// Line breaks as "\n", gaiji through `gaiji`, references as their text:
// the library's plain_text, with the gaiji names of the export. `as_json`
// writes it escaped as the content of a JSON string.
void append_plain_text(std::string& out, const std::vector<Node>& nodes, const GaijiNames& gaiji,
                       bool as_json = false);
std::string entry_plain_text(const std::vector<Node>& nodes, const GaijiNames& gaiji);
// The same for clients that follow links written in braces: references as
// "{TEXT}", and gaiji with no character as "[h:XXXX]" / "[z:XXXX]".
std::string entry_linked_text(const std::vector<Node>& nodes, const GaijiNames& gaiji);

struct Reference {
  std::string text;
  int32_t position = 0;  // the target's text position
};
// `ends` as match_spans gives them for the nodes.
void collect_references(const std::vector<Node>& nodes, const std::vector<int32_t>& ends, const GaijiNames& gaiji,
                        std::vector<Reference>& out);
std::vector<Reference> entry_references(const std::vector<Node>& nodes, const GaijiNames& gaiji);

// The entry's heading: the text of its first keyword span, else of its
// first line that holds any text (line breaks inside spans do not end it).
std::string entry_heading(const std::vector<Node>& nodes, const GaijiNames& gaiji);

}  // namespace yomido::exporter
