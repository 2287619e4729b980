/*
 * Builds the JSON of one entry's content from its nodes. structured_content turns the nodes into a
 * tree of pieces, splits the tree into lines and has a Converter make a div of each line it keeps.
 * The Converter walks a piece and its children recursively, appending what they give to the array
 * its caller passes. Images and link targets come through the ContentSources callbacks during that
 * walk.
 */
#include "export/structured_content.h"

#include <algorithm>

namespace yomido::exporter {
namespace {

using nlohmann::json;

// An attribute without a style gives an empty object, on which add leaves "style" out of the span.
json style_of(Node::Attribute attribute) {
  switch (attribute) {
    case Node::Attribute::bold:
    case Node::Attribute::emphasis: return {{"fontWeight", "bold"}};
    case Node::Attribute::italic: return {{"fontStyle", "italic"}};
    case Node::Attribute::subscript: return {{"verticalAlign", "sub"}, {"fontSize", "smaller"}};
    case Node::Attribute::superscript: return {{"verticalAlign", "super"}, {"fontSize", "smaller"}};
    case Node::Attribute::small: return {{"fontSize", "small"}};
    case Node::Attribute::narrow:  // half-width: narrow characters at the text's size
    case Node::Attribute::none: break;
  }
  return json::object();
}

// A gaiji image stands in the line as a character: one em high.
json gaiji_img(const StoredImage& image, const std::string& alt) {
  // Width in em for a height of 1: 8 by 16 dots gives 0.5. The cast keeps that from truncating to
  // 0; a height of 0 is taken as square.
  double width = image.height > 0 ? static_cast<double>(image.width) / image.height : 1.0;
  return {{"tag", "img"},          {"path", image.path},         {"width", width},
          {"height", 1},           {"sizeUnits", "em"},          {"appearance", "monochrome"},
          {"background", false},   {"collapsible", false},       {"collapsed", false},
          {"verticalAlign", "text-bottom"}, {"alt", alt}};
}

// A colour graphic at its own size: in dots where it stands on a line of
// its own, one em high where the book draws it in a line of text.
json graphic_img(const StoredImage& image, bool in_text) {
  json img = {{"tag", "img"}, {"path", image.path}, {"collapsible", true}, {"collapsed", false}};
  // An image of unknown size goes out without measures, which also keeps a zero height out of the
  // division below.
  if (image.width <= 0 || image.height <= 0) return img;
  if (in_text) {
    img["width"] = static_cast<double>(image.width) / image.height;
    img["height"] = 1;
    img["sizeUnits"] = "em";
    img["verticalAlign"] = "text-bottom";
  } else {
    img["width"] = image.width;
    img["height"] = image.height;
  }
  return img;
}

// Looks at the piece itself, not inside it: a graphic nested in a bold span makes its line count
// as text.
bool is_graphic(const Piece* piece) { return piece->node->kind == Node::Kind::color_graphic_start; }

class Converter {
 public:
  explicit Converter(const ContentSources& sources) : s_(sources) {}

  json pieces(const std::vector<Piece>& list) {
    json out = json::array();
    for (const Piece& piece : list) add(piece, out);
    return out;
  }

  json line(const PieceLine& line) {
    // Has to be set before the pieces are added, since add reads it for graphics at any depth of
    // the line.
    in_text_ = !std::all_of(line.pieces.begin(), line.pieces.end(), is_graphic);
    json content = json::array();
    for (const Piece* piece : line.pieces) add(*piece, content);
    // A line that yielded nothing gets a br so that it still shows as a line; structured_content
    // knows trailing empty lines by this lone br.
    if (content.empty()) content.push_back({{"tag", "br"}});
    json div = {{"tag", "div"}, {"content", content}};
    if (line.indent > 0) div["style"] = {{"marginLeft", line.indent}};
    return div;
  }

 private:
  void add(const Piece& piece, json& out) {
    const Node& node = *piece.node;
    switch (node.kind) {
      case Node::Kind::text: out.push_back(node.text); break;
      case Node::Kind::gaiji: add_gaiji(node, out); break;
      case Node::Kind::line_break: out.push_back({{"tag", "br"}}); break;
      case Node::Kind::attribute_start: {
        json span = {{"tag", "span"}, {"content", pieces(piece.children)}};
        if (json style = style_of(node.attribute); !style.empty()) span["style"] = style;
        out.push_back(span);
        break;
      }
      case Node::Kind::keyword_start:
        out.push_back({{"tag", "span"}, {"style", {{"fontWeight", "bold"}}}, {"content", pieces(piece.children)}});
        break;
      case Node::Kind::reference_start: add_reference(piece, out); break;
      case Node::Kind::color_graphic_start:
        if (auto image = s_.graphic_image(node)) out.push_back(graphic_img(*image, in_text_));
        // The children follow the image, and stay when there is no image.
        out.push_back({{"tag", "span"}, {"content", pieces(piece.children)}});
        break;
      case Node::Kind::sound_start: out.push_back({{"tag", "span"}, {"content", pieces(piece.children)}}); break;
      default: break;
    }
  }

  void add_gaiji(const Node& node, json& out) {
    if (gaiji_has_text(node)) {
      if (!node.text.empty()) out.push_back(node.text);
      return;
    }
    // The code stands in for the character: as the image's alt text, or as plain text without an
    // image.
    std::string code = gaiji_code_text(node.code, node.full_width);
    if (auto image = s_.gaiji_image(node)) out.push_back(gaiji_img(*image, code));
    else out.push_back(code);
  }

  void add_reference(const Piece& piece, json& out) {
    json content = pieces(piece.children);
    // The target's position is on the end node, so a reference without one keeps its content but
    // becomes no link.
    if (!piece.end) {
      out.push_back({{"tag", "span"}, {"content", content}});
      return;
    }
    // Joins the strings directly in the content, not those inside spans: "ab", a bold "c" and "d"
    // give "abd".
    std::string text;
    for (const json& part : content) {
      if (part.is_string()) text += part.get<std::string>();
    }
    out.push_back({{"tag", "a"}, {"href", lookup_href(s_.link_target(piece.end->position, text))}, {"content", content}});
  }

  const ContentSources& s_;
  bool in_text_ = false;  // the line being converted holds more than graphics
};

bool keyword_only(const PieceLine& line) {
  return line.pieces.size() == 1 && line.pieces[0]->node->kind == Node::Kind::keyword_start;
}

}  // namespace

json structured_content(const std::vector<Node>& nodes, const ContentSources& sources) {
  std::vector<Piece> tree = build_tree(nodes);
  std::vector<PieceLine> lines = split_lines(tree);
  Converter converter(sources);
  json out = json::array();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 && keyword_only(lines[i])) continue;
    out.push_back(converter.line(lines[i]));
  }
  // Trailing empty lines give nothing to read.
  while (!out.empty() && out.back()["content"].size() == 1 && out.back()["content"][0].is_object() &&
         out.back()["content"][0].value("tag", "") == "br") {
    // Works from the end and stops at the first line with something in it, so empty lines between
    // text stay. The result may be an empty array.
    out.erase(out.size() - 1);
  }
  return out;
}

std::string lookup_href(const std::string& word) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "?query=";
  // Encodes byte by byte, so one UTF-8 character becomes several escapes: あ gives %E3%81%82. The
  // unsigned type keeps c >> 4 within the 16 digits.
  for (unsigned char c : word) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out + "&wildcards=off";
}

}  // namespace yomido::exporter
