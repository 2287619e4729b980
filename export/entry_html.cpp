/*
 * Turns an entry's nodes into an HTML fragment in one forward pass, appending to the caller's
 * string. A first step decides whether a node ends a span, ends a line, sets the margin or is
 * content; content outside every span opens a line's div when none is open. An opening tag pushes
 * its closing tag on a stack and a span's end pops the top one, so the tags stay nested. Output
 * passes through a small sink that writes either HTML or HTML escaped for a JSON string, so the
 * pass is the same for both.
 */
#include "export/entry_html.h"

#include "export/entry_tree.h"
#include "export/json_text.h"

namespace yomido::exporter {
namespace {

const char* attribute_tag(Node::Attribute attribute) {
  switch (attribute) {
    case Node::Attribute::bold: return "b";
    case Node::Attribute::italic: return "i";
    case Node::Attribute::subscript: return "sub";
    case Node::Attribute::superscript: return "sup";
    case Node::Attribute::small:
    // Narrow and small text share a tag and can't be told apart in the output.
    case Node::Attribute::narrow: return "small";
    case Node::Attribute::emphasis: return "em";
    case Node::Attribute::none: break;
  }
  // An attribute of none still gets a tag: its start must push something, or its end would close
  // the span around it.
  return "span";
}

// Where the HTML goes: as it is, or as the content of a JSON string.
class HtmlOut {
 public:
  HtmlOut(std::string& out, bool json) : out_(out), json_(json) {}
  void markup(std::string_view html) {
    // Plain HTML is appended here as it is, so the entry's own text must go through text()
    // instead.
    if (json_) append_json_markup(out_, html);
    else out_ += html;
  }
  void number(int64_t value) { append_json_number(out_, value); }
  void text(std::string_view utf8) {
    if (json_) append_json_content(out_, utf8, true);
    else append_html_escaped(out_, utf8);
  }

 private:
  std::string& out_;
  bool json_;
};

// One pass over the nodes. Lines end at the breaks outside every span;
// inside a span a break is a <br> and the span's content stays in its line.
class HtmlWriter {
 public:
  HtmlWriter(HtmlOut out, const std::vector<Node>& nodes, const std::vector<int32_t>& ends, const GaijiNames& gaiji)
      : out_(out), nodes_(nodes), ends_(ends), gaiji_(gaiji) {}

  // Spans the entry left open are closed first, innermost first, so that their tags end inside the
  // line's div. An entry without nodes gives one empty line.
  void write() {
    for (size_t i = 0; i < nodes_.size(); ++i) node(i);
    while (!open_.empty()) close_span();
    // A last line with nothing on it is left out, unless it is the only one.
    if (line_open_) out_.markup("</div>");
    else if (!lines_done_) empty_line();
  }

 private:
  void node(size_t i) {
    const Node& node = nodes_[i];
    if (is_span_end(node.kind)) {
      if (!open_.empty()) close_span();  // an end without a start is dropped
      return;
    }
    // Breaks and indents are handled before a line is opened: an indent alone must not start a
    // div, and a break alone must give an empty line.
    if (open_.empty()) {
      if (node.kind == Node::Kind::line_break) return end_line();
      if (node.kind == Node::Kind::indent) {
        // An indent before a line's first content sets that line's margin; a later one waits for
        // the next line, as the div is already written. Indent 2, text, indent 3, text, break,
        // text gives lines of 2em and 3em.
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
      case Node::Kind::text: out_.text(node.text); break;
      case Node::Kind::gaiji: gaiji(node); break;
      case Node::Kind::line_break: out_.markup("<br>"); break;
      case Node::Kind::attribute_start: {
        const char* tag = attribute_tag(node.attribute);
        out_.markup("<");
        out_.markup(tag);
        out_.markup(">");
        opened(tag);
        break;
      }
      case Node::Kind::keyword_start:
        out_.markup("<span class=\"keyword\">");
        opened("span");
        break;
      case Node::Kind::reference_start:
        // The target position is held by the end node, so an unmatched reference has none. Its
        // span is pushed all the same, to keep the stack in step with later ends.
        if (ends_[i] < 0) {
          out_.markup("<span>");  // no target: no link
          opened("span");
        } else {
          out_.markup("<a href=\"#");
          out_.number(nodes_[static_cast<size_t>(ends_[i])].position);
          out_.markup("\">");
          opened("a");
        }
        break;
      case Node::Kind::figure:
        out_.markup("<span class=\"figure\"");
        attribute("data-position", node.position);
        attribute("data-width", node.width);
        attribute("data-height", node.height);
        out_.markup("></span>");
        break;
      case Node::Kind::color_graphic_start:
        out_.markup("<span class=\"graphic\"");
        attribute("data-type", node.type);
        attribute("data-position", node.position);
        out_.markup(">");
        opened("span");
        break;
      case Node::Kind::sound_start:
        out_.markup("<span class=\"sound\"");
        attribute("data-position", node.position);
        attribute("data-end", node.end);
        out_.markup(">");
        opened("span");
        break;
      default: break;  // an indent inside a span
    }
  }

  void gaiji(const Node& node) {
    if (auto text = gaiji_.replacement(node)) {
      out_.text(*text);
      return;
    }
    // Without a replacement the code is shown whole, and data-code gets it without its first and
    // last character.
    std::string code = gaiji_code_text(node.code, node.full_width);
    out_.markup("<span class=\"gaiji\" data-code=\"" + code.substr(1, code.size() - 2) + "\">" + code + "</span>");
  }

  // ` name="value"` inside an opening tag.
  void attribute(const char* name, int64_t value) {
    out_.markup(" ");
    out_.markup(name);
    out_.markup("=\"");
    out_.number(value);
    out_.markup("\"");
  }

  // A span's opening tag was written: its closing tag is `tag`.
  void opened(const char* tag) { open_.push_back(tag); }

  // Needs an open span, as back() on an empty stack is undefined; callers test for it. The kind of
  // end isn't looked at: the innermost span closes.
  void close_span() {
    out_.markup("</");
    out_.markup(open_.back());
    out_.markup(">");
    open_.pop_back();
  }

  void begin_line() {
    if (indent_ > 0) {
      out_.markup("<div style=\"margin-left:");
      out_.number(indent_);
      out_.markup("em\">");
    } else {
      out_.markup("<div>");
    }
    line_open_ = true;
  }

  // Leaves line_open_ set; end_line() clears it, and write() has no further use for it.
  void empty_line() {
    begin_line();
    out_.markup("<br></div>");
  }

  void end_line() {
    if (line_open_) out_.markup("</div>");
    else empty_line();
    line_open_ = false;
    // Lets write() tell an entry that ended with a break from one that never had a line.
    lines_done_ = true;
    indent_ = margin_;
  }

  HtmlOut out_;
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
  // Start of the run not yet copied. For "a&b", i = 1 appends "a" and the entity and moves plain
  // to 2; the last append adds "b".
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      // Continues the loop, not just the switch, so the character joins the run.
      default: continue;
    }
    out.append(text, plain, i - plain);
    out += entity;
    plain = i + 1;
  }
  out.append(text, plain);
}

void append_entry_html(std::string& out, const std::vector<Node>& nodes, const std::vector<int32_t>& ends,
                       const GaijiNames& gaiji, bool as_json) {
  // ends is indexed by node number, so it must come from these same nodes.
  HtmlWriter(HtmlOut(out, as_json), nodes, ends, gaiji).write();
}

std::string entry_html(const std::vector<Node>& nodes, const GaijiNames& gaiji) {
  std::vector<int32_t> ends;
  // Matched beforehand because a link's opening tag needs the position that only its end node
  // holds.
  match_spans(nodes, ends);
  std::string out;
  append_entry_html(out, nodes, ends, gaiji);
  return out;
}

}  // namespace yomido::exporter
