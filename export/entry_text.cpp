/*
 * Gives an entry's nodes as text in several forms: plain, with references in braces, as a list of
 * references, and as a heading. The functions walk the nodes in order, take text and gaiji, and
 * use span markers only to bound a reference, heading or line. References rely on the table that
 * match_spans() fills, where a negative value means no end; the heading counts nesting depth for
 * itself.
 */
#include "export/entry_text.h"

#include "export/entry_tree.h"
#include "export/json_text.h"

namespace yomido::exporter {
namespace {

// The text and gaiji of nodes [begin, end), line breaks left out.
void append_inline_text(std::string& out, const std::vector<Node>& nodes, size_t begin, size_t end,
                        const GaijiNames& gaiji) {
  for (size_t i = begin; i < end; ++i) {
    if (nodes[i].kind == Node::Kind::text) out += nodes[i].text;
    else if (nodes[i].kind == Node::Kind::gaiji) gaiji.append_text(out, nodes[i]);
  }
}

// The text of the first line that holds any; lines end at the breaks
// outside every span.
std::string first_line_text(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  std::string text;
  // A break inside a span neither ends the line nor adds a blank. Stray ends are ignored at depth
  // 0, where the unsigned count would wrap. Blanks count as text, so a line of blanks can be the
  // result.
  size_t depth = 0;
  for (const Node& node : nodes) {
    if (is_span_start(node.kind)) ++depth;
    else if (is_span_end(node.kind) && depth > 0) --depth;
    else if (node.kind == Node::Kind::line_break && depth == 0 && !text.empty()) return text;
    else if (node.kind == Node::Kind::text) text += node.text;
    else if (node.kind == Node::Kind::gaiji) gaiji.append_text(text, node);
  }
  return text;
}

}  // namespace

void append_plain_text(std::string& out, const std::vector<Node>& nodes, const GaijiNames& gaiji, bool as_json) {
  for (const Node& node : nodes) {
    switch (node.kind) {
      case Node::Kind::text:
        if (as_json) append_json_content(out, node.text);
        else out += node.text;
        break;
      case Node::Kind::gaiji:
        if (as_json) append_json_content(out, gaiji.text(node));
        else gaiji.append_text(out, node);
        break;
      // For JSON the break is written as a backslash and an n, since a JSON string can't hold a
      // raw line break.
      case Node::Kind::line_break: out += as_json ? "\\n" : "\n"; break;
      default: break;
    }
  }
}

std::string entry_plain_text(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  std::string out;
  append_plain_text(out, nodes, gaiji);
  return out;
}

std::string entry_linked_text(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  std::vector<int32_t> ends;
  match_spans(nodes, ends);
  std::string out;
  std::vector<size_t> closing;  // the ends of the references open
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    // Tested before the node is written, so the brace closes where the end node stands. Only the
    // innermost open reference is compared, which relies on references being properly nested.
    if (!closing.empty() && closing.back() == i) {
      out += '}';
      closing.pop_back();
    }
    switch (node.kind) {
      case Node::Kind::text: out += node.text; break;
      case Node::Kind::gaiji:
        if (auto text = gaiji.replacement(node)) {
          out += *text;
        } else {
          std::string code = gaiji_code_text(node.code, node.full_width);
          // Square brackets take the place of the code's first and last character.
          out += '[' + code.substr(1, code.size() - 2) + ']';
        }
        break;
      case Node::Kind::line_break: out += '\n'; break;
      case Node::Kind::reference_start:
        if (ends[i] >= 0) {
          out += '{';
          closing.push_back(static_cast<size_t>(ends[i]));
        }
        break;
      default: break;
    }
  }
  return out;
}

void collect_references(const std::vector<Node>& nodes, const std::vector<int32_t>& ends, const GaijiNames& gaiji,
                        std::vector<Reference>& out) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind != Node::Kind::reference_start || ends[i] < 0) continue;
    auto end = static_cast<size_t>(ends[i]);
    // A start, the text "cat" and an end with position 120 give the text "cat" and 120. Text in
    // nested spans is included. out isn't cleared, so calls add up.
    Reference reference{"", nodes[end].position};
    append_inline_text(reference.text, nodes, i + 1, end, gaiji);
    out.push_back(std::move(reference));
  }
}

std::vector<Reference> entry_references(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  std::vector<int32_t> ends;
  match_spans(nodes, ends);
  std::vector<Reference> out;
  collect_references(nodes, ends, gaiji, out);
  return out;
}

std::string entry_heading(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    // The first keyword decides, even if its text is empty; the first line serves only when there
    // is no keyword.
    if (nodes[i].kind != Node::Kind::keyword_start) continue;
    // The span's content: to its end, or to the entry's end when left open.
    size_t end = i + 1;
    // With the keyword at 0, an attribute from 2 to 4 and the keyword's end at 5, depth goes 1, 2,
    // 1, 0, and nodes 1 to 4 are read.
    for (size_t depth = 1; end < nodes.size(); ++end) {
      if (is_span_start(nodes[end].kind)) ++depth;
      else if (is_span_end(nodes[end].kind) && --depth == 0) break;
    }
    std::string text;
    append_inline_text(text, nodes, i + 1, end, gaiji);
    return text;
  }
  return first_line_text(nodes, gaiji);
}

}  // namespace yomido::exporter
