/*
 * Turns an entry's flat nodes into nested spans in two ways: build_tree nests them through the
 * recursive fill, and match_spans pairs indexes with a stack. Both rely on is_span_start and
 * is_span_end and pay no heed to which kind of end closes which start, so they agree on where a
 * span stops. split_lines then cuts the top level of a built tree; its lines point into that tree,
 * whose pieces point into the nodes, so both must outlive the lines.
 */
#include "export/entry_tree.h"

namespace yomido::exporter {
namespace {

// Fills `into` from nodes[i] on, up to the end that closes the span around
// it (returned), or to the end of the nodes (nullptr).
const Node* fill(const std::vector<Node>& nodes, size_t& i, std::vector<Piece>& into, int depth) {
  while (i < nodes.size()) {
    const Node& node = nodes[i++];
    if (is_span_end(node.kind)) {
      if (depth > 0) return &node;
      continue;
    }
    Piece piece{&node, nullptr, {}};
    // The index is shared by reference: the call leaves it just past the closing node and this
    // loop goes on from there. Start, text, end, text gives two pieces, the first with one child.
    if (is_span_start(node.kind)) piece.end = fill(nodes, i, piece.children, depth + 1);
    into.push_back(std::move(piece));
  }
  return nullptr;
}

}  // namespace

bool is_span_end(Node::Kind kind) {
  switch (kind) {
    case Node::Kind::attribute_end:
    case Node::Kind::keyword_end:
    case Node::Kind::reference_end:
    case Node::Kind::color_graphic_end:
    case Node::Kind::sound_end: return true;
    default: return false;
  }
}

bool is_span_start(Node::Kind kind) {
  switch (kind) {
    case Node::Kind::attribute_start:
    case Node::Kind::keyword_start:
    case Node::Kind::reference_start:
    case Node::Kind::color_graphic_start:
    case Node::Kind::sound_start: return true;
    default: return false;
  }
}

std::vector<Piece> build_tree(const std::vector<Node>& nodes) {
  std::vector<Piece> tree;
  size_t i = 0;
  fill(nodes, i, tree, 0);
  return tree;
}

void match_spans(const std::vector<Node>& nodes, std::vector<int32_t>& ends) {
  ends.assign(nodes.size(), -1);
  std::vector<int32_t> open;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (is_span_start(nodes[i].kind)) {
      open.push_back(static_cast<int32_t>(i));
    } else if (is_span_end(nodes[i].kind) && !open.empty()) {
      ends[static_cast<size_t>(open.back())] = static_cast<int32_t>(i);
      open.pop_back();
    }
  }
}

std::vector<Line> split_lines(const std::vector<Piece>& tree) {
  std::vector<Line> lines(1);
  int margin = 0;
  for (const Piece& piece : tree) {
    switch (piece.node->kind) {
      case Node::Kind::line_break:
        lines.push_back({margin, {}});
        break;
      case Node::Kind::indent:
        margin = piece.node->level;
        // An indent that follows a piece leaves the current line's indent as it was and counts
        // from the next break on.
        if (lines.back().pieces.empty()) lines.back().indent = margin;
        break;
      default: lines.back().pieces.push_back(&piece); break;
    }
  }
  // A final break opens no line: text, break gives one line, but text, break, break gives two, the
  // second empty. An empty tree still gives one empty line.
  if (lines.size() > 1 && lines.back().pieces.empty()) lines.pop_back();
  return lines;
}

}  // namespace yomido::exporter
