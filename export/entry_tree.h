// An entry's flat nodes as spans: a tree of them, for the writers that
// build nested output, and the closing node of each span, for the writers
// that go through the nodes once.
#pragma once

#include <cstdint>
#include <vector>

#include "yomido/yomido.h"

namespace yomido::exporter {

// A node; for a *_start node, its span: the closing node and what is inside.
struct Piece {
  const Node* node = nullptr;
  const Node* end = nullptr;  // the *_end node of a span; nullptr for a leaf or an unclosed span
  std::vector<Piece> children;
};

// The nodes must outlive the tree. Any end closes the span opened last; an
// end without a start is dropped; a span left open runs to the end.
std::vector<Piece> build_tree(const std::vector<Node>& nodes);

bool is_span_start(Node::Kind kind);
bool is_span_end(Node::Kind kind);

// By the same rule as build_tree: for each span start, the index of the
// node that closes it, -1 for one left open (and for every other node).
void match_spans(const std::vector<Node>& nodes, std::vector<int32_t>& ends);

struct Line {
  int indent = 0;  // the margin at the line's start
  std::vector<const Piece*> pieces;
};

// Top-level pieces cut at their line breaks (which are left out); indent
// nodes set the margin of the line they start and are left out too.
std::vector<Line> split_lines(const std::vector<Piece>& tree);

}  // namespace yomido::exporter
