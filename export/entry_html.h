// An entry's content as an HTML fragment: a div per line (its margin in em),
// emphasis as tags, references as links to "#<position>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/gaiji_names.h"
#include "yomido/yomido.h"

namespace yomido::exporter {

// `ends` as match_spans gives them for the nodes; `as_json` writes the
// HTML escaped as the content of a JSON string.
void append_entry_html(std::string& out, const std::vector<Node>& nodes, const std::vector<int32_t>& ends,
                       const GaijiNames& gaiji, bool as_json = false);
std::string entry_html(const std::vector<Node>& nodes, const GaijiNames& gaiji);

// Text with &, <, > and " escaped.
void append_html_escaped(std::string& out, std::string_view text);

}  // namespace yomido::exporter
