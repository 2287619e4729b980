/*
 * Turns a list of nodes into HTML in one pass, collecting on the way the references, graphics and
 * sounds it meets. A node adds content, ends a line, sets the margin, or opens or closes a span; a
 * stack of open spans lets the writer repeat their tags around each line end. Both entry points
 * run the same writer: view_entry with a block per line, heading_html inline, keeping only the
 * HTML. Text and URLs go through escape_html before they reach the markup.
 */
#include "web/entry_html.h"

#include <cstdio>

namespace yomido::web {

namespace {

std::string hex4(uint16_t code) {
  // Four digits and the terminator take five bytes, since a uint16_t never exceeds FFFF. Short
  // codes are padded: 0x2A gives 002A.
  char text[8];
  std::snprintf(text, sizeof text, "%04X", code);
  return text;
}

using Kind = Node::Kind;

// The tags of an attribute span.
std::pair<std::string, std::string> attribute_tags(Node::Attribute attribute) {
  switch (attribute) {
    case Node::Attribute::bold: return {"<b>", "</b>"};
    case Node::Attribute::italic: return {"<i>", "</i>"};
    case Node::Attribute::subscript: return {"<sub>", "</sub>"};
    case Node::Attribute::superscript: return {"<sup>", "</sup>"};
    case Node::Attribute::small:
    case Node::Attribute::narrow: return {"<small>", "</small>"};
    case Node::Attribute::emphasis: return {"<em>", "</em>"};
    case Node::Attribute::none: break;
  }
  return {"<span>", "</span>"};
}

// The end node that closes the span opened at `start`; nodes.size() when
// the entry ends first.
size_t span_end(const std::vector<Node>& nodes, size_t start, Kind start_kind, Kind end_kind) {
  // The scan begins on the start node itself, which raises depth to 1, so nested spans of the same
  // kind are stepped over. With start, start, end, end at 0 to 3, a search from 0 gives 3 and one
  // from 1 gives 2.
  int depth = 0;
  for (size_t i = start; i < nodes.size(); ++i) {
    if (nodes[i].kind == start_kind) ++depth;
    if (nodes[i].kind == end_kind && --depth == 0) return i;
  }
  return nodes.size();
}

// Writes the HTML of nodes. In block mode every line is a <div> of its own,
// with the margin the last indent gave; the spans open at a line's end are
// closed there and opened again on the next line, so the HTML stays well
// formed whatever the book's spans cross.
class HtmlWriter {
 public:
  HtmlWriter(const std::vector<Node>& nodes, const EntryUrls& urls, bool blocks)
      : nodes_(nodes), urls_(urls), blocks_(blocks) {}

  // Runs once per writer, because it moves view_ out at the end. An open line must be ended before
  // close_all empties the stack, as end_line takes the closing tags from there.
  EntryView write() {
    for (size_t i = 0; i < nodes_.size(); ++i) node(i);
    if (line_open_) end_line();
    close_all();
    view_.text = plain_text(nodes_);
    return std::move(view_);
  }

 private:
  struct OpenSpan {
    Kind end_kind;
    std::string open;
    std::string close;
  };

  void node(size_t i) {
    const Node& n = nodes_[i];
    switch (n.kind) {
      case Kind::text: content(escape_html(n.text)); break;
      case Kind::line_break: line_break(); break;
      // Takes effect at the next begin_line; a line already open keeps its margin.
      case Kind::indent: indent_ = n.level; break;
      case Kind::gaiji: gaiji(n); break;
      case Kind::attribute_start: {
        auto [open, close] = attribute_tags(n.attribute);
        push(Kind::attribute_end, open, close);
        break;
      }
      case Kind::keyword_start: push(Kind::keyword_end, "<span class=\"keyword\">", "</span>"); break;
      case Kind::reference_start: reference(i); break;
      case Kind::color_graphic_start: color_graphic(n); break;
      case Kind::sound_start: sound(n); break;
      case Kind::figure: content("<span class=\"figure\">[図]</span>"); break;
      case Kind::attribute_end:
      case Kind::keyword_end:
      case Kind::reference_end:
      case Kind::color_graphic_end:
      case Kind::sound_end: pop(n.kind); break;
    }
  }

  // A gaiji that a map or a table gives is its text (or nothing); the
  // others are the book's bitmaps.
  void gaiji(const Node& n) {
    if (n.mapped) {
      content(escape_html(n.text));
      return;
    }
    // The alt text keeps the code readable when the bitmap is not shown, such as {z:A121} for a
    // full-width one. It holds only hex digits and fixed characters, so it needs no escaping.
    std::string name = std::string(n.full_width ? "{z:" : "{h:") + hex4(n.code) + "}";
    content("<img class=\"gaiji " + std::string(n.full_width ? "full" : "half") + "\" src=\"" +
            escape_html(urls_.gaiji(n.code, n.full_width)) + "\" alt=\"" + name + "\">");
  }

  void reference(size_t start) {
    // The target sits on the end node, but the href is written before the link's text, so the end
    // has to be found ahead of time.
    size_t end = span_end(nodes_, start, Kind::reference_start, Kind::reference_end);
    if (end == nodes_.size()) return;  // a reference without a target: its text stays plain
    int32_t target = nodes_[end].position;
    std::vector<Node> inside(nodes_.begin() + static_cast<long>(start) + 1, nodes_.begin() + static_cast<long>(end));
    view_.references.push_back({plain_text(inside), target});
    push(Kind::reference_end,
         "<a class=\"reference\" href=\"" + escape_html(urls_.entry(target)) + "\" data-position=\"" +
             std::to_string(target) + "\">",
         "</a>");
  }

  void color_graphic(const Node& n) {
    EntryMedia media{urls_.graphic(n.position), graphic_type(n.type)};
    content("<img class=\"graphic\" src=\"" + escape_html(media.url) + "\" alt=\"\">");
    // The move comes after the URL has gone into the HTML, since media.url is no longer usable
    // afterwards.
    view_.graphics.push_back(std::move(media));
    push(Kind::color_graphic_end, "<span class=\"caption\">", "</span>");
  }

  void sound(const Node& n) {
    EntryMedia media{urls_.sound(n.position, n.end), "audio/wav"};
    content("<audio controls preload=\"none\" src=\"" + escape_html(media.url) + "\"></audio>");
    view_.sounds.push_back(std::move(media));
    push(Kind::sound_end, "<span class=\"caption\">", "</span>");
  }

  // content comes before the span joins open_: it may begin a line, and begin_line writes the
  // opening tag of every span on the stack, so the other order would write this tag twice.
  void push(Kind end_kind, std::string open, std::string close) {
    content(open);
    open_.push_back({end_kind, std::move(open), std::move(close)});
  }

  // Closes the innermost span of this kind (and any opened inside it); an
  // end with no span open is passed over.
  void pop(Kind end_kind) {
    // For a keyword start, a bold start and then the keyword's end, both spans are closed,
    // innermost first. The bold is not opened again, and its own end later finds nothing to close
    // unless another attribute span is open.
    for (size_t i = open_.size(); i-- > 0;) {
      if (open_[i].end_kind != end_kind) continue;
      while (open_.size() > i) {
        // Between lines end_line has already written the closing tags, so the span only leaves the
        // stack and the next line does not reopen it.
        if (line_open_ || !blocks_) view_.html += open_.back().close;
        open_.pop_back();
      }
      return;
    }
  }

  // A line's block opens with its first content, not at the previous break. An indent node in
  // between can therefore still set the margin, and a break at the entry's end leaves no empty
  // block behind.
  void content(const std::string& html) {
    if (blocks_ && !line_open_) begin_line();
    view_.html += html;
    line_empty_ = false;
  }

  void line_break() {
    if (!blocks_) {
      view_.html += "<br>";
      return;
    }
    if (!line_open_) begin_line();
    // A second break in a row gives a line with nothing in it, and an empty block would collapse
    // to no height without this.
    if (line_empty_) view_.html += "<br>";
    end_line();
  }

  void begin_line() {
    view_.html += indent_ > 0 ? "<div class=\"line\" style=\"padding-left:" + std::to_string(indent_) + "em\">"
                              : "<div class=\"line\">";
    line_open_ = true;
    line_empty_ = true;
    // Outermost first, to restore the nesting. Written directly and not through content, so that
    // reopened tags alone leave line_empty_ true.
    for (const OpenSpan& span : open_) view_.html += span.open;
  }

  void end_line() {
    // Closed innermost first but kept on the stack, from which begin_line opens them again.
    for (size_t i = open_.size(); i-- > 0;) view_.html += open_[i].close;
    view_.html += "</div>";
    line_open_ = false;
  }

  void close_all() {
    // In block mode end_line has already closed the tags of whatever is still on the stack.
    if (!blocks_) {
      for (size_t i = open_.size(); i-- > 0;) view_.html += open_[i].close;
    }
    open_.clear();
  }

  const std::vector<Node>& nodes_;
  const EntryUrls& urls_;
  bool blocks_;
  EntryView view_;
  std::vector<OpenSpan> open_;
  // In em, and kept across lines until another indent node changes it; zero or less writes no
  // padding.
  int indent_ = 0;
  bool line_open_ = false;
  bool line_empty_ = true;
};

}  // namespace

std::string EntryUrls::entry(int32_t position) const { return "/entry/" + book_id + "/" + std::to_string(position); }

// The ampersands are plain here; the writer escapes the whole URL when it puts it in an attribute.
std::string EntryUrls::gaiji(uint16_t code, bool full_width) const {
  return "/api/gaiji?book=" + book_id + "&code=" + hex4(code) + "&width=" + (full_width ? "full" : "half");
}

std::string EntryUrls::graphic(int32_t position) const {
  return "/api/graphic?book=" + book_id + "&position=" + std::to_string(position);
}

std::string EntryUrls::sound(int32_t start, int32_t end) const {
  return "/api/sound?book=" + book_id + "&start=" + std::to_string(start) + "&end=" + std::to_string(end);
}

EntryView view_entry(const std::vector<Node>& nodes, const EntryUrls& urls) {
  return HtmlWriter(nodes, urls, true).write();
}

std::string heading_html(const std::vector<Node>& nodes, const EntryUrls& urls) {
  return HtmlWriter(nodes, urls, false).write().html;
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte leaves UTF-8 intact, because the bytes of a multibyte character are all
  // above the ASCII range. As an example, a<b grows from 3 bytes to 6.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string graphic_type(uint16_t type) {
  switch (type) {
    case 0x0009: return "image/bmp";
    case 0x1209: return "image/jpeg";
    default: return "application/octet-stream";
  }
}

}  // namespace yomido::web
