// The presenter of entries: nodes as HTML in the page's, the standalone and
// the basic form, as plain text, their references and heading; gaiji as
// text and HTML escaping for all of them.
#include "yomido/present.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <cstdio>

#include "platform/byte_words.h"

namespace yomido {
namespace {

using Kind = Node::Kind;

// The index of the node that closes the span that nodes[start] opens, or
// nodes.size() when it is left open: an end closes the span opened last.
size_t span_end(const std::vector<Node>& nodes, size_t start) {
  size_t depth = 1;
  for (size_t i = start + 1; i < nodes.size(); ++i) {
    if (is_span_start(nodes[i].kind)) ++depth;
    else if (is_span_end(nodes[i].kind) && --depth == 0) return i;
  }
  return nodes.size();
}

// The text and gaiji of nodes [begin, end), line breaks left out.
void append_inline_text(std::string& out, const std::vector<Node>& nodes, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    if (nodes[i].kind == Kind::text) out += nodes[i].text;
    else if (nodes[i].kind == Kind::gaiji) append_gaiji_text(out, nodes[i]);
  }
}

struct Tags {
  std::string_view open;
  std::string_view close;
};

Tags attribute_tags(Node::Attribute attribute, HtmlForm form) {
  const bool basic = form == HtmlForm::basic;
  switch (attribute) {
    case Node::Attribute::bold: return {"<b>", "</b>"};
    case Node::Attribute::italic: return {"<i>", "</i>"};
    case Node::Attribute::subscript: return {"<sub>", "</sub>"};
    case Node::Attribute::superscript: return {"<sup>", "</sup>"};
    case Node::Attribute::small: return basic ? Tags{} : Tags{"<small>", "</small>"};
    case Node::Attribute::emphasis: return basic ? Tags{"<b>", "</b>"} : Tags{"<em>", "</em>"};
    // Half-width text is at the text's size: marked, not made smaller.
    case Node::Attribute::narrow: return basic ? Tags{} : Tags{"<span class=\"narrow\">", "</span>"};
    case Node::Attribute::none: break;
  }
  return basic ? Tags{} : Tags{"<span>", "</span>"};
}

// One pass over the nodes. The lines are the form's: carried (the page's:
// every break ends a line, the open spans closed and opened again), outer
// (the standalone form's: lines end at the breaks outside every span) or
// none (<br> for every break).
class HtmlWriter {
 public:
  HtmlWriter(std::string& out, const std::vector<Node>& nodes, const HtmlOptions& options)
      : out_(out), nodes_(nodes), options_(options), form_(options.form) {
    lines_ = options.one_line || form_ == HtmlForm::basic ? Lines::none
             : form_ == HtmlForm::page                    ? Lines::carried
                                                          : Lines::outer;
  }

  void write() {
    for (size_t i = 0; i < nodes_.size(); ++i) node(i);
    finish();
  }

 private:
  enum class Lines { carried, outer, none };
  struct OpenSpan {
    std::string open;
    std::string_view close;
  };

  void node(size_t i) {
    const Node& n = nodes_[i];
    if (is_span_end(n.kind)) {
      if (!open_.empty()) close_span();  // an end without a start is dropped
      return;
    }
    if (n.kind == Kind::line_break || n.kind == Kind::indent) return line_node(n);
    if (lines_ == Lines::outer && !line_open_) begin_outer_line();
    content(i);
  }

  // A line break or an indent, as the form's lines take it.
  void line_node(const Node& n) {
    const bool is_break = n.kind == Kind::line_break;
    switch (lines_) {
      case Lines::carried:
        if (is_break) carried_break();
        else indent_ = n.level;
        return;
      case Lines::none:
        if (is_break) out_ += "<br>";
        return;
      case Lines::outer:
        // Inside a span a break is a <br> and a margin is passed over.
        if (!open_.empty()) {
          if (is_break) put("<br>");
        } else if (is_break) {
          end_outer_line();
        } else {
          outer_margin(n.level);
        }
        return;
    }
  }

  void content(size_t i) {
    const Node& n = nodes_[i];
    switch (n.kind) {
      case Kind::text: put_text(n.text); break;
      case Kind::gaiji: gaiji(n); break;
      case Kind::attribute_start: {
        Tags tags = attribute_tags(n.attribute, form_);
        open_span(tags.open, tags.close);
        break;
      }
      case Kind::keyword_start:
        if (form_ == HtmlForm::basic) open_span("<b>", "</b>");
        else open_span("<span class=\"keyword\">", "</span>");
        break;
      case Kind::reference_start: reference(i); break;
      case Kind::figure: figure(n); break;
      case Kind::color_graphic_start: color_graphic(n); break;
      case Kind::sound_start: sound(n); break;
      default: break;
    }
  }

  void gaiji(const Node& n) {
    if (gaiji_has_text(n)) return put_text(n.text);
    std::string code = gaiji_code_text(n.code, n.full_width);
    std::string src = options_.addresses.gaiji ? options_.addresses.gaiji(n.code, n.full_width) : "";
    if (!src.empty()) {
      std::string img = form_ == HtmlForm::basic ? "<img src=\""
                        : n.full_width            ? "<img class=\"gaiji full\" src=\""
                                                  : "<img class=\"gaiji half\" src=\"";
      append_html_escaped(img, src);
      put(img + (form_ == HtmlForm::basic ? "\">" : "\" alt=\"" + code + "\">"));
    } else if (form_ == HtmlForm::basic) {
      put_text(code);
    } else {
      put("<span class=\"gaiji\" data-code=\"" + code.substr(1, code.size() - 2) + "\">" + code + "</span>");
    }
  }

  void reference(size_t start) {
    size_t end = span_end(nodes_, start);
    int32_t target = end == nodes_.size() ? 0 : nodes_[end].position;
    std::string href;
    if (end == nodes_.size()) {
      // no target: no link
    } else if (options_.addresses.entry) {
      std::string text;
      append_inline_text(text, nodes_, start + 1, end);
      href = options_.addresses.entry(target, text);
    } else {
      href = "#" + std::to_string(target);
    }
    if (href.empty()) {
      open_span(form_ == HtmlForm::standalone ? "<span>" : "", form_ == HtmlForm::standalone ? "</span>" : "");
      return;
    }
    std::string open = form_ == HtmlForm::page ? "<a class=\"reference\" href=\"" : "<a href=\"";
    append_html_escaped(open, href);
    if (form_ == HtmlForm::page) open += "\" data-position=\"" + std::to_string(target);
    open_span(open + "\">", "</a>");
  }

  void figure(const Node& n) {
    if (form_ == HtmlForm::page) put("<span class=\"figure\">[図]</span>");
    if (form_ != HtmlForm::standalone) return;
    put("<span class=\"figure\"" + data("position", n.position) + data("width", n.width) + data("height", n.height) +
        "></span>");
  }

  void color_graphic(const Node& n) {
    if (form_ == HtmlForm::standalone) {
      return open_span("<span class=\"graphic\"" + data("type", n.type) + data("position", n.position) + ">",
                       "</span>");
    }
    if (options_.addresses.graphic) {
      std::string img = form_ == HtmlForm::page ? "<img class=\"graphic\" src=\"" : "<img src=\"";
      append_html_escaped(img, options_.addresses.graphic(n.position, n.type));
      put(img + (form_ == HtmlForm::basic ? "\">" : "\" alt=\"\">"));
    }
    caption();
  }

  void sound(const Node& n) {
    if (form_ == HtmlForm::standalone) {
      return open_span("<span class=\"sound\"" + data("position", n.position) + data("end", n.end) + ">", "</span>");
    }
    if (form_ == HtmlForm::page && options_.addresses.sound) {
      std::string audio = "<audio controls preload=\"none\" src=\"";
      append_html_escaped(audio, options_.addresses.sound(n.position, n.end));
      put(audio + "\"></audio>");
    }
    caption();
  }

  void caption() {
    if (form_ == HtmlForm::page) open_span("<span class=\"caption\">", "</span>");
    else open_span("", "");
  }

  // ` data-name="value"` inside an opening tag.
  static std::string data(const char* name, int64_t value) {
    return std::string(" data-") + name + "=\"" + std::to_string(value) + "\"";
  }

  void open_span(std::string_view open, std::string_view close) {
    if (!open.empty()) put(open);
    // Only the page's lines open spans again.
    open_.push_back({lines_ == Lines::carried ? std::string(open) : std::string(), close});
  }

  void close_span() {
    if (lines_ != Lines::carried || line_open_) out_ += open_.back().close;
    open_.pop_back();
  }

  void put(std::string_view markup) {
    if (lines_ == Lines::carried && !line_open_) begin_carried_line();
    out_ += markup;
    line_empty_ = false;
  }

  void put_text(std::string_view text) {
    if (lines_ == Lines::carried && !line_open_) begin_carried_line();
    append_html_escaped(out_, text);
    line_empty_ = false;
  }

  void finish() {
    if (lines_ == Lines::carried) {
      if (line_open_) end_carried_line();
      open_.clear();
      return;
    }
    while (!open_.empty()) close_span();
    // A last line with nothing on it is left out, unless it is the only one.
    if (lines_ == Lines::outer) {
      if (line_open_) out_ += "</div>";
      else if (!lines_done_) empty_outer_line();
    }
  }

  // The page's lines.
  void begin_carried_line() {
    out_ += indent_ > 0 ? "<div class=\"line\" style=\"padding-left:" + std::to_string(indent_) + "em\">"
                        : "<div class=\"line\">";
    line_open_ = true;
    line_empty_ = true;
    for (const OpenSpan& span : open_) out_ += span.open;
  }

  void carried_break() {
    if (!line_open_) begin_carried_line();
    if (line_empty_) out_ += "<br>";
    end_carried_line();
  }

  void end_carried_line() {
    for (size_t i = open_.size(); i-- > 0;) out_ += open_[i].close;
    out_ += "</div>";
    line_open_ = false;
  }

  // The standalone form's lines.
  void begin_outer_line() {
    if (indent_ > 0) {
      // In pieces: no string made for the tag.
      out_ += "<div style=\"margin-left:";
      out_ += std::to_string(indent_);
      out_ += "em\">";
    } else {
      out_ += "<div>";
    }
    line_open_ = true;
  }

  void outer_margin(int level) {
    margin_ = level;
    if (!line_open_) indent_ = margin_;
  }

  void empty_outer_line() {
    begin_outer_line();
    out_ += "<br></div>";
  }

  void end_outer_line() {
    if (line_open_) out_ += "</div>";
    else empty_outer_line();
    line_open_ = false;
    lines_done_ = true;
    indent_ = margin_;
  }

  std::string& out_;
  const std::vector<Node>& nodes_;
  const HtmlOptions& options_;
  HtmlForm form_;
  Lines lines_;
  std::vector<OpenSpan> open_;
  int margin_ = 0;  // the margin from the last indent on
  int indent_ = 0;  // the margin of the line being written
  bool line_open_ = false;
  bool line_empty_ = true;
  bool lines_done_ = false;
};

// The text of the first line that holds any; lines end at the breaks
// outside every span.
std::string first_line_text(const std::vector<Node>& nodes) {
  std::string text;
  size_t depth = 0;
  for (const Node& node : nodes) {
    if (is_span_start(node.kind)) ++depth;
    else if (is_span_end(node.kind) && depth > 0) --depth;
    else if (node.kind == Kind::line_break && depth == 0 && !text.empty()) return text;
    else if (node.kind == Kind::text) text += node.text;
    else if (node.kind == Kind::gaiji) append_gaiji_text(text, node);
  }
  return text;
}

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
    if (is_span_start(node.kind)) piece.end = fill(nodes, i, piece.children, depth + 1);
    into.push_back(std::move(piece));
  }
  return nullptr;
}

}  // namespace

bool is_span_start(Node::Kind kind) {
  switch (kind) {
    case Kind::attribute_start:
    case Kind::keyword_start:
    case Kind::reference_start:
    case Kind::color_graphic_start:
    case Kind::sound_start: return true;
    default: return false;
  }
}

bool is_span_end(Node::Kind kind) {
  switch (kind) {
    case Kind::attribute_end:
    case Kind::keyword_end:
    case Kind::reference_end:
    case Kind::color_graphic_end:
    case Kind::sound_end: return true;
    default: return false;
  }
}

std::vector<Piece> build_tree(const std::vector<Node>& nodes) {
  std::vector<Piece> tree;
  size_t i = 0;
  fill(nodes, i, tree, 0);
  return tree;
}

std::vector<PieceLine> split_lines(const std::vector<Piece>& tree) {
  std::vector<PieceLine> lines(1);
  int margin = 0;
  for (const Piece& piece : tree) {
    switch (piece.node->kind) {
      case Kind::line_break: lines.push_back({margin, {}}); break;
      case Kind::indent:
        margin = piece.node->level;
        if (lines.back().pieces.empty()) lines.back().indent = margin;
        break;
      default: lines.back().pieces.push_back(&piece); break;
    }
  }
  if (lines.size() > 1 && lines.back().pieces.empty()) lines.pop_back();
  return lines;
}

std::string gaiji_code_text(uint16_t code, bool full_width) {
  char out[16];
  std::snprintf(out, sizeof out, "{%c:%04X}", full_width ? 'z' : 'h', code);
  return out;
}

// A map's "-" maps to nothing: mapped, with no text.
bool gaiji_has_text(const Node& gaiji) { return gaiji.mapped || !gaiji.text.empty(); }

void append_gaiji_text(std::string& out, const Node& gaiji) {
  if (gaiji_has_text(gaiji)) out += gaiji.text;
  else out += gaiji_code_text(gaiji.code, gaiji.full_width);
}

namespace {

// Whether one of the eight bytes at `p` is escaped in HTML: & < > or a
// quote, tested on all eight at once.
bool holds_html_special(const char* p) {
  uint64_t word = eight_bytes_at(p);
  return (bytes_equal(word, '&') | bytes_equal(word, '<') | bytes_equal(word, '>') | bytes_equal(word, '"')) != 0;
}

}  // namespace

void append_html_escaped(std::string& out, std::string_view text) {
  static constexpr auto ESCAPED = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'&', '<', '>', '"'}) t[c] = true;
    return t;
  }();
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Eight bytes without any of them passed at once.
    while (text.size() - i >= 8 && !holds_html_special(text.data() + i)) i += 8;
    if (i >= text.size()) break;
    if (!ESCAPED[static_cast<unsigned char>(text[i])]) continue;
    const char* entity = text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;" : text[i] == '>' ? "&gt;" : "&quot;";
    out.append(text, plain, i - plain);
    out += entity;
    plain = i + 1;
  }
  out.append(text, plain);
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_html_escaped(out, text);
  return out;
}

void append_plain_text(std::string& out, const std::vector<Node>& nodes, const TextOptions& options) {
  std::vector<bool> closes;  // the reference ends that are written as "}"
  if (options.braced_references) closes.assign(nodes.size(), false);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    switch (node.kind) {
      case Kind::text: out += node.text; break;
      case Kind::gaiji:
        if (options.bracketed_gaiji && !gaiji_has_text(node)) {
          std::string code = gaiji_code_text(node.code, node.full_width);
          out += '[' + code.substr(1, code.size() - 2) + ']';
        } else {
          append_gaiji_text(out, node);
        }
        break;
      case Kind::line_break: out += '\n'; break;
      case Kind::reference_start:
        if (!options.braced_references) break;
        if (size_t end = span_end(nodes, i); end < nodes.size()) {
          out += '{';
          closes[end] = true;
        }
        break;
      default:
        if (options.braced_references && closes[i]) out += '}';
        break;
    }
  }
}

std::string plain_text(const std::vector<Node>& nodes) {
  std::string out;
  append_plain_text(out, nodes);
  return out;
}

void append_html(std::string& out, const std::vector<Node>& nodes, const HtmlOptions& options) {
  HtmlWriter(out, nodes, options).write();
}

std::string html(const std::vector<Node>& nodes, const HtmlOptions& options) {
  std::string out;
  append_html(out, nodes, options);
  return out;
}

void append_references(std::vector<Reference>& out, const std::vector<Node>& nodes) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind != Kind::reference_start) continue;
    size_t end = span_end(nodes, i);
    if (end == nodes.size()) continue;
    Reference reference{"", nodes[end].position};
    append_inline_text(reference.text, nodes, i + 1, end);
    out.push_back(std::move(reference));
  }
}

std::vector<Reference> references(const std::vector<Node>& nodes) {
  std::vector<Reference> out;
  append_references(out, nodes);
  return out;
}

std::string heading_text(const std::vector<Node>& nodes) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind != Kind::keyword_start) continue;
    // The span's content: to its end, or to the entry's end when left open.
    size_t end = i + 1;
    for (size_t depth = 1; end < nodes.size(); ++end) {
      if (is_span_start(nodes[end].kind)) ++depth;
      else if (is_span_end(nodes[end].kind) && --depth == 0) break;
    }
    std::string text;
    append_inline_text(text, nodes, i + 1, end);
    return text;
  }
  return first_line_text(nodes);
}

}  // namespace yomido
