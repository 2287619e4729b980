// libyomido's presenter: an entry's nodes as HTML, as plain text, and the
// pieces every front end needs on the way (gaiji as text, HTML escaping,
// the references an entry holds, its heading).
//
// One set of rules for every caller: the web reader, the exporter's
// formats and library users present entries here, with their own
// addresses for links, gaiji and media. Spans are matched as the library
// makes them: an end closes the span opened last; for nodes built by hand,
// an end with nothing open is dropped and a span left open ends with the
// nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "yomido/api.h"
#include "yomido/yomido.h"

namespace yomido {

// A gaiji's code as text: "{h:XXXX}" for a half-width gaiji, "{z:XXXX}"
// for a full-width one.
YOMIDO_API std::string gaiji_code_text(uint16_t code, bool full_width);
// What a gaiji node stands for in text: the text a table or map gives it
// (which may be empty: a map's "-"), else its code as gaiji_code_text.
YOMIDO_API bool gaiji_has_text(const Node& gaiji);
YOMIDO_API void append_gaiji_text(std::string& out, const Node& gaiji);

// Text escaped for HTML content and for attribute values in double quotes:
// &, <, > and ".
YOMIDO_API void append_html_escaped(std::string& out, std::string_view text);
YOMIDO_API std::string escape_html(std::string_view text);

struct TextOptions {
  // References written as "{TEXT}" (the DICT protocol's links), else as
  // their text.
  bool braced_references = false;
  // Gaiji without text as "[h:XXXX]" / "[z:XXXX]", so that braces stand
  // for links alone; else as gaiji_code_text.
  bool bracketed_gaiji = false;
};
// plain_text (yomido.h) with options: line breaks as "\n", gaiji through
// append_gaiji_text, references as their text.
YOMIDO_API void append_plain_text(std::string& out, const std::vector<Node>& nodes, const TextOptions& options = {});

// The forms of HTML the presenter writes.
enum class HtmlForm {
  // For a live page: each line a <div class="line"> (its margin as
  // padding-left in em; the spans open at a line's end closed there and
  // opened again on the next), links with class "reference" and
  // data-position, gaiji, colour graphics and sounds as <img> and <audio>
  // at the caller's addresses, captions as <span class="caption">.
  page,
  // A fragment that stands alone: a <div> per line (its margin as
  // margin-left in em); lines end at the breaks outside every span, a
  // break inside a span is a <br>; figures, colour graphics and sounds as
  // <span> with their positions in data attributes.
  standalone,
  // The few tags simple viewers read (StarDict's HTML): b, i, sub, sup,
  // br, img (src alone) and a (href alone); no blocks, no classes, no
  // styles; figures and sounds as their captions.
  basic,
};

// Where an entry's links and media point. An address left empty gives the
// form's default.
struct HtmlAddresses {
  // The href of a reference to `position` whose text is `text`; by
  // default "#position". An empty href writes the reference as its text,
  // without a link.
  std::function<std::string(int32_t position, std::string_view text)> entry;
  // The src of the image of a gaiji without text; without it, or where it
  // gives "", the gaiji is written as its code (in a <span class="gaiji">
  // outside the basic form).
  std::function<std::string(uint16_t code, bool full_width)> gaiji;
  // The src of a colour graphic's image (the page and basic forms).
  std::function<std::string(int32_t position, uint16_t type)> graphic;
  // The src of a sound (the page form).
  std::function<std::string(int32_t start, int32_t end)> sound;
};

struct HtmlOptions {
  HtmlForm form = HtmlForm::standalone;
  // Inline HTML of one line, such as a heading: breaks as <br>, no blocks.
  bool one_line = false;
  HtmlAddresses addresses;
};

YOMIDO_API void append_html(std::string& out, const std::vector<Node>& nodes, const HtmlOptions& options = {});
YOMIDO_API std::string html(const std::vector<Node>& nodes, const HtmlOptions& options = {});

// A link of an entry: its text (gaiji through append_gaiji_text, line
// breaks left out) and its target's text position.
struct Reference {
  std::string text;
  int32_t position = 0;
};
YOMIDO_API void append_references(std::vector<Reference>& out, const std::vector<Node>& nodes);
YOMIDO_API std::vector<Reference> references(const std::vector<Node>& nodes);

// A span node: is it a *_start or a *_end.
YOMIDO_API bool is_span_start(Node::Kind kind);
YOMIDO_API bool is_span_end(Node::Kind kind);

// The nodes as a tree of spans, for writers that build nested output: a
// node and, for a *_start node, its closing node (nullptr when it is left
// open) and what is inside. The nodes must outlive the tree.
struct Piece {
  const Node* node = nullptr;
  const Node* end = nullptr;
  std::vector<Piece> children;
};
YOMIDO_API std::vector<Piece> build_tree(const std::vector<Node>& nodes);

// Top-level pieces cut at their line breaks (which are left out); indent
// nodes set the margin of the line they start and are left out too. A
// last line with nothing on it is left out, unless it is the only one.
struct PieceLine {
  int indent = 0;  // the margin at the line's start
  std::vector<const Piece*> pieces;
};
YOMIDO_API std::vector<PieceLine> split_lines(const std::vector<Piece>& tree);

// An entry's heading as text: the text of its first keyword span, else of
// its first line that holds any text (line breaks inside spans do not end
// it).
YOMIDO_API std::string heading_text(const std::vector<Node>& nodes);

}  // namespace yomido
