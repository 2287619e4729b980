// An entry's content as an HTML fragment: a div per line (its margin in em),
// emphasis as tags, references as links to "#<position>".
#pragma once

#include <string>
#include <vector>

#include "export/entry_tree.h"
#include "export/gaiji_names.h"
#include "yomido/yomido.h"

namespace yomido::exporter {

std::string entry_html(const std::vector<Node>& nodes, const GaijiNames& gaiji);
std::string entry_html(const std::vector<Piece>& tree, const GaijiNames& gaiji);

// Text with &, <, > and " escaped.
std::string html_escaped(const std::string& text);

}  // namespace yomido::exporter
