/*
 * Hands the nodes to html for the markup and to plain_text and references for the text and links,
 * then scans them itself for graphics and sounds. The same EntryUrls gives the addresses for the
 * markup and for the media lists, so the two agree. A heading takes the markup alone, on one line.
 */
#include "web/entry_view.h"

#include <cstdio>

namespace yomido::web {
namespace {

std::string hex4(uint16_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", code);
  return text;
}

}  // namespace

std::string EntryUrls::entry(int32_t position) const { return "/entry/" + book_id + "/" + std::to_string(position); }

std::string EntryUrls::gaiji(uint16_t code, bool full_width) const {
  return "/api/gaiji?book=" + book_id + "&code=" + hex4(code) + "&width=" + (full_width ? "full" : "half");
}

std::string EntryUrls::graphic(int32_t position) const {
  return "/api/graphic?book=" + book_id + "&position=" + std::to_string(position);
}

std::string EntryUrls::sound(int32_t start, int32_t end) const {
  return "/api/sound?book=" + book_id + "&start=" + std::to_string(start) + "&end=" + std::to_string(end);
}

// The lambdas hold this and not a copy, so the EntryUrls must outlive the result. The entry and
// graphic ones ignore their second argument, on which these URLs do not depend.
HtmlAddresses EntryUrls::addresses() const {
  return {
      .entry = [this](int32_t position, std::string_view) { return entry(position); },
      .gaiji = [this](uint16_t code, bool full_width) { return gaiji(code, full_width); },
      .graphic = [this](int32_t position, uint16_t) { return graphic(position); },
      .sound = [this](int32_t start, int32_t end) { return sound(start, end); },
  };
}

EntryView view_entry(const std::vector<Node>& nodes, const EntryUrls& urls) {
  EntryView view;
  view.html = html(nodes, {.form = HtmlForm::page, .addresses = urls.addresses()});
  view.text = plain_text(nodes);
  view.references = references(nodes);
  // The start node alone carries what the URL and type need, so a span that is never closed is
  // listed too. The lists follow node order and keep repeats.
  for (const Node& node : nodes) {
    if (node.kind == Node::Kind::color_graphic_start) {
      view.graphics.push_back({urls.graphic(node.position), graphic_type(node.type)});
    } else if (node.kind == Node::Kind::sound_start) {
      view.sounds.push_back({urls.sound(node.position, node.end), "audio/wav"});
    }
  }
  return view;
}

std::string heading_html(const std::vector<Node>& nodes, const EntryUrls& urls) {
  return html(nodes, {.form = HtmlForm::page, .one_line = true, .addresses = urls.addresses()});
}

std::string graphic_type(uint16_t type) {
  switch (type) {
    case 0x0009: return "image/bmp";
    case 0x1209: return "image/jpeg";
    // A code not listed still gets a valid content type, so callers have no failure to handle.
    default: return "application/octet-stream";
  }
}

}  // namespace yomido::web
