// An entry's flat nodes as a tree of spans, and its top-level content cut
// into lines with the margin each one starts at.
#pragma once

#include <vector>

#include "yomido/yomido.h"

namespace yomido::exporter {

// A node; for a *_start node, its span: the closing node and what is inside.
struct Piece {
  const Node* node = nullptr;
  const Node* end = nullptr;  // the *_end node of a span; nullptr for a leaf or an unclosed span
  std::vector<Piece> children;
};

// The nodes must outlive the tree. An end without a start is dropped; a
// span left open runs to the end.
std::vector<Piece> build_tree(const std::vector<Node>& nodes);

bool is_span_start(Node::Kind kind);

struct Line {
  int indent = 0;  // the margin at the line's start
  std::vector<const Piece*> pieces;
};

// Top-level pieces cut at their line breaks (which are left out); indent
// nodes set the margin of the line they start and are left out too.
std::vector<Line> split_lines(const std::vector<Piece>& tree);

}  // namespace yomido::exporter
