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

// One pass over the nodes. Lines end at the breaks outside every span;
// inside a span a break is a <br> and the span's content stays in its line.
class HtmlWriter {
 public:
  HtmlWriter(std::string& out, const std::vector<Node>& nodes, const std::vector<int32_t>& ends,
             const GaijiNames& gaiji)
      : out_(out), nodes_(nodes), ends_(ends), gaiji_(gaiji) {}

  void write() {
    for (size_t i = 0; i < nodes_.size(); ++i) node(i);
    while (!open_.empty()) close_span();
    // A last line with nothing on it is left out, unless it is the only one.
    if (line_open_) out_ += "</div>";
    else if (!lines_done_) empty_line();
  }

 private:
  void node(size_t i) {
    const Node& node = nodes_[i];
    if (is_span_end(node.kind)) {
      if (!open_.empty()) close_span();  // an end without a start is dropped
      return;
    }
    if (open_.empty()) {
      if (node.kind == Node::Kind::line_break) return end_line();
      if (node.kind == Node::Kind::indent) {
        margin_ = node.level;
        if (!line_open_) indent_ = margin_;
        return;
      }
      if (!line_open_) begin_line();
    }
    content(i);
  }

  void content(size_t i) {
    const Node& node = nodes_[i];
    switch (node.kind) {
      case Node::Kind::text: append_html_escaped(out_, node.text); break;
      case Node::Kind::gaiji: gaiji(node); break;
      case Node::Kind::line_break: out_ += "<br>"; break;
      case Node::Kind::attribute_start: {
        const char* tag = attribute_tag(node.attribute);
        out_ += '<';
        out_ += tag;
        out_ += '>';
        opened(tag);
        break;
      }
      case Node::Kind::keyword_start:
        out_ += "<span class=\"keyword\">";
        opened("span");
        break;
      case Node::Kind::reference_start:
        if (ends_[i] < 0) {
          out_ += "<span>";  // no target: no link
          opened("span");
        } else {
          out_ += "<a href=\"#";
          out_ += std::to_string(nodes_[static_cast<size_t>(ends_[i])].position);
          out_ += "\">";
          opened("a");
        }
        break;
      case Node::Kind::figure:
        out_ += "<span class=\"figure\" data-position=\"" + std::to_string(node.position) + "\" data-width=\"" +
                std::to_string(node.width) + "\" data-height=\"" + std::to_string(node.height) + "\"></span>";
        break;
      case Node::Kind::color_graphic_start:
        out_ += "<span class=\"graphic\" data-type=\"" + std::to_string(node.type) + "\" data-position=\"" +
                std::to_string(node.position) + "\">";
        opened("span");
        break;
      case Node::Kind::sound_start:
        out_ += "<span class=\"sound\" data-position=\"" + std::to_string(node.position) + "\" data-end=\"" +
                std::to_string(node.end) + "\">";
        opened("span");
        break;
      default: break;  // an indent inside a span
    }
  }

  void gaiji(const Node& node) {
    if (auto text = gaiji_.replacement(node)) {
      append_html_escaped(out_, *text);
      return;
    }
    std::string code = gaiji_code_text(node.code, node.full_width);
    out_ += "<span class=\"gaiji\" data-code=\"" + code.substr(1, code.size() - 2) + "\">" + code + "</span>";
  }

  // A span's opening tag was written: its closing tag is `tag`.
  void opened(const char* tag) { open_.push_back(tag); }

  void close_span() {
    out_ += "</";
    out_ += open_.back();
    out_ += '>';
    open_.pop_back();
  }

  void begin_line() {
    if (indent_ > 0) {
      out_ += "<div style=\"margin-left:";
      out_ += std::to_string(indent_);
      out_ += "em\">";
    } else {
      out_ += "<div>";
    }
    line_open_ = true;
  }

  void empty_line() {
    begin_line();
    out_ += "<br></div>";
  }

  void end_line() {
    if (line_open_) out_ += "</div>";
    else empty_line();
    line_open_ = false;
    lines_done_ = true;
    indent_ = margin_;
  }

  std::string& out_;
  const std::vector<Node>& nodes_;
  const std::vector<int32_t>& ends_;
  const GaijiNames& gaiji_;
  std::vector<const char*> open_;  // the closing tags of the spans open
  int margin_ = 0;                 // the margin from the last indent on
  int indent_ = 0;                 // the margin of the line being written
  bool line_open_ = false;
  bool lines_done_ = false;
};

}  // namespace

void append_html_escaped(std::string& out, std::string_view text) {
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      default: continue;
    }
    out.append(text, plain, i - plain);
    out += entity;
    plain = i + 1;
  }
  out.append(text, plain);
}

void append_entry_html(std::string& out, const std::vector<Node>& nodes, const std::vector<int32_t>& ends,
                       const GaijiNames& gaiji) {
  HtmlWriter(out, nodes, ends, gaiji).write();
}

std::string entry_html(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  std::vector<int32_t> ends;
  match_spans(nodes, ends);
  std::string out;
  append_entry_html(out, nodes, ends, gaiji);
  return out;
}

}  // namespace yomido::exporter
