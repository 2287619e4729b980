#include "export/entry_html.h"

#include "export/entry_tree.h"

namespace yomido::exporter {
namespace {

const char* attribute_tag(Node::Attribute attribute) {
  switch (attribute) {
    case Node::Attribute::bold: return "b";
    case Node::Attribute::italic: return "i";
    case Node::Attribute::subscript: return "sub";
    case Node::Attribute::superscript: return "sup";
    case Node::Attribute::small: return "small";
    case Node::Attribute::emphasis: return "em";
    case Node::Attribute::none: break;
  }
  return "span";
}

void write_piece(const Piece& piece, const GaijiNames& gaiji, std::string& out);

void write_children(const Piece& piece, const GaijiNames& gaiji, std::string& out) {
  for (const Piece& child : piece.children) write_piece(child, gaiji, out);
}

void write_span(const std::string& open, const std::string& tag, const Piece& piece, const GaijiNames& gaiji,
                std::string& out) {
  out += "<" + open + ">";
  write_children(piece, gaiji, out);
  out += "</" + tag + ">";
}

void write_piece(const Piece& piece, const GaijiNames& gaiji, std::string& out) {
  const Node& node = *piece.node;
  switch (node.kind) {
    case Node::Kind::text: out += html_escaped(node.text); break;
    case Node::Kind::gaiji:
      if (auto text = gaiji.replacement(node)) {
        out += html_escaped(*text);
      } else {
        std::string code = gaiji_code_text(node.code, node.full_width);
        out += "<span class=\"gaiji\" data-code=\"" + code.substr(1, code.size() - 2) + "\">" + code + "</span>";
      }
      break;
    case Node::Kind::line_break: out += "<br>"; break;
    case Node::Kind::attribute_start: {
      std::string tag = attribute_tag(node.attribute);
      write_span(tag, tag, piece, gaiji, out);
      break;
    }
    case Node::Kind::keyword_start: write_span("span class=\"keyword\"", "span", piece, gaiji, out); break;
    case Node::Kind::reference_start:
      if (piece.end) write_span("a href=\"#" + std::to_string(piece.end->position) + "\"", "a", piece, gaiji, out);
      else write_span("span", "span", piece, gaiji, out);
      break;
    case Node::Kind::figure:
      out += "<span class=\"figure\" data-position=\"" + std::to_string(node.position) + "\" data-width=\"" +
             std::to_string(node.width) + "\" data-height=\"" + std::to_string(node.height) + "\"></span>";
      break;
    case Node::Kind::color_graphic_start:
      write_span("span class=\"graphic\" data-type=\"" + std::to_string(node.type) + "\" data-position=\"" +
                     std::to_string(node.position) + "\"",
                 "span", piece, gaiji, out);
      break;
    case Node::Kind::sound_start:
      write_span("span class=\"sound\" data-position=\"" + std::to_string(node.position) + "\" data-end=\"" +
                     std::to_string(node.end) + "\"",
                 "span", piece, gaiji, out);
      break;
    default: break;
  }
}

}  // namespace

std::string html_escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string entry_html(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  return entry_html(build_tree(nodes), gaiji);
}

std::string entry_html(const std::vector<Piece>& tree, const GaijiNames& gaiji) {
  std::string out;
  for (const Line& line : split_lines(tree)) {
    out += line.indent > 0 ? "<div style=\"margin-left:" + std::to_string(line.indent) + "em\">" : "<div>";
    if (line.pieces.empty()) out += "<br>";
    for (const Piece* piece : line.pieces) write_piece(*piece, gaiji, out);
    out += "</div>";
  }
  return out;
}

}  // namespace yomido::exporter
