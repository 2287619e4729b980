// An entry's content as plain UTF-8 text, and the references, colour
// graphics and sounds it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/entry_tree.h"
#include "export/gaiji_names.h"
#include "yomido/yomido.h"

namespace yomido::exporter {

// Line breaks as "\n", gaiji through `gaiji`, references as their text:
// the library's plain_text, with the gaiji names of the export.
std::string entry_plain_text(const std::vector<Node>& nodes, const GaijiNames& gaiji);
std::string entry_plain_text(const std::vector<Piece>& tree, const GaijiNames& gaiji);

struct Reference {
  std::string text;
  int32_t position = 0;  // the target's text position
};
std::vector<Reference> entry_references(const std::vector<Node>& nodes, const GaijiNames& gaiji);
std::vector<Reference> entry_references(const std::vector<Piece>& tree, const GaijiNames& gaiji);

// The text of a heading or keyword span: its text and gaiji, line breaks left out.
std::string inline_text(const std::vector<Node>& nodes, const GaijiNames& gaiji);

// The entry's heading: the text of its first keyword span, else of its
// first line that holds any text.
std::string entry_heading(const std::vector<Node>& nodes, const GaijiNames& gaiji);

}  // namespace yomido::exporter
