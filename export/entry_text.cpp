#include "export/entry_text.h"

#include "export/entry_tree.h"

namespace yomido::exporter {
namespace {

void append_text(const Piece& piece, const GaijiNames& gaiji, bool breaks, std::string& out) {
  switch (piece.node->kind) {
    case Node::Kind::text: out += piece.node->text; break;
    case Node::Kind::gaiji: out += gaiji.text(*piece.node); break;
    case Node::Kind::line_break: if (breaks) out += '\n'; break;
    default: break;
  }
  for (const Piece& child : piece.children) append_text(child, gaiji, breaks, out);
}

std::string text_of(const std::vector<Piece>& pieces, const GaijiNames& gaiji, bool breaks) {
  std::string out;
  for (const Piece& piece : pieces) append_text(piece, gaiji, breaks, out);
  return out;
}

void collect_references(const std::vector<Piece>& pieces, const GaijiNames& gaiji, std::vector<Reference>& out) {
  for (const Piece& piece : pieces) {
    if (piece.node->kind == Node::Kind::reference_start && piece.end) {
      out.push_back({text_of(piece.children, gaiji, false), piece.end->position});
    }
    collect_references(piece.children, gaiji, out);
  }
}

const Piece* first_keyword(const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    if (piece.node->kind == Node::Kind::keyword_start) return &piece;
    if (const Piece* inner = first_keyword(piece.children)) return inner;
  }
  return nullptr;
}

}  // namespace

std::string entry_plain_text(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  return entry_plain_text(build_tree(nodes), gaiji);
}

std::string entry_plain_text(const std::vector<Piece>& tree, const GaijiNames& gaiji) {
  return text_of(tree, gaiji, true);
}

std::vector<Reference> entry_references(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  return entry_references(build_tree(nodes), gaiji);
}

std::vector<Reference> entry_references(const std::vector<Piece>& tree, const GaijiNames& gaiji) {
  std::vector<Reference> out;
  collect_references(tree, gaiji, out);
  return out;
}

std::string inline_text(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  return text_of(build_tree(nodes), gaiji, false);
}

std::string entry_heading(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  std::vector<Piece> tree = build_tree(nodes);
  if (const Piece* keyword = first_keyword(tree)) return text_of(keyword->children, gaiji, false);
  for (const Line& line : split_lines(tree)) {
    std::string text;
    for (const Piece* piece : line.pieces) append_text(*piece, gaiji, false, text);
    if (!text.empty()) return text;
  }
  return "";
}

}  // namespace yomido::exporter
