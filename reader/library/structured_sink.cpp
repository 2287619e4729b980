#include "reader/library/structured_sink.h"

#include <algorithm>

#include "platform/codeconv.h"
#include "reader/book/jis.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/gaiji/gaiji_text.h"
#include "reader/state.h"

namespace yomido {
namespace {

Node::Attribute attribute_of(uint16_t bit) {
  switch (bit) {
    case TA_SMALL: return Node::Attribute::narrow;
    case TA_SUBSCRIPT: return Node::Attribute::subscript;
    case TA_SUPERSCRIPT: return Node::Attribute::superscript;
    case TA_IT: return Node::Attribute::italic;
    case TA_BF: return Node::Attribute::bold;
    default: return Node::Attribute::none;
  }
}

Node::Kind end_of(Node::Kind start) {
  switch (start) {
    case Node::Kind::keyword_start: return Node::Kind::keyword_end;
    case Node::Kind::reference_start: return Node::Kind::reference_end;
    case Node::Kind::color_graphic_start: return Node::Kind::color_graphic_end;
    case Node::Kind::sound_start: return Node::Kind::sound_end;
    case Node::Kind::attribute_start: return Node::Kind::attribute_end;
    default: return start;
  }
}

// The UTF-8 of the half-width forms (book_code_utf8's packing), made when
// narrow text first comes; 0 where write_narrow takes its longer way (two
// one-byte codes, or none that converts).
using NarrowUtf8 = std::array<uint32_t, HALFWIDTH_END - HALFWIDTH_FIRST>;
const NarrowUtf8& narrow_utf8() {
  static const NarrowUtf8 table = [] {
    NarrowUtf8 made{};
    const HalfwidthForms& forms = halfwidth_forms();
    for (size_t i = 0; i < made.size(); ++i)
      made[i] = forms[i] <= 0xFF ? book_byte_utf8(static_cast<uint8_t>(forms[i])) : book_code_utf8(forms[i]);
    return made;
  }();
  return table;
}

}  // namespace

std::vector<Node> StructuredSink::take_nodes() {
  flush_text();
  // The spans still open end here, innermost first; a reference that
  // never ended has no target, and its text stays plain.
  for (size_t i = open_.size(); i-- > 0;) {
    long start = open_[i].start;
    if (start >= 0 && nodes_[static_cast<size_t>(start)].kind == Node::Kind::reference_start) {
      nodes_.erase(nodes_.begin() + start);
    } else {
      write_end(open_[i], std::nullopt);
    }
  }
  open_.clear();
  // A margin set just before the next item's start belongs to that item.
  if (!nodes_.empty() && nodes_.back().kind == Node::Kind::indent) dropped_margins_ = margins_at_;
  while (!nodes_.empty() && nodes_.back().kind == Node::Kind::indent) nodes_.pop_back();
  return std::move(nodes_);
}

char* StructuredSink::write_narrow(uint16_t code, char* to) {
  uint16_t sjis = narrow_character(r_, code);
  if (sjis <= 0xFF) {
    uint32_t utf8 = book_byte_utf8(static_cast<uint8_t>(sjis));
    return utf8 ? write_book_code_utf8(to, utf8) : nullptr;
  }
  if (uint32_t utf8 = book_code_utf8(sjis)) return write_book_code_utf8(to, utf8);
  // Else two one-byte codes (a lead byte alone has no character).
  uint32_t first = book_byte_utf8(static_cast<uint8_t>(sjis >> 8));
  uint32_t second = book_byte_utf8(static_cast<uint8_t>(sjis & 0xFF));
  if (!first || !second) return nullptr;
  return write_book_code_utf8(write_book_code_utf8(to, first), second);
}

size_t StructuredSink::characters(const unsigned char* p, size_t most) {
  constexpr size_t CHUNK = 128;
  char utf8[6 * CHUNK];
  const bool narrow = narrow_text(r_);
  // Without the half-width kana every form is write_narrow's own.
  const NarrowUtf8* forms = narrow && !has_flag(r_, DF_NO_HALFWIDTH_KANA) ? &narrow_utf8() : nullptr;
  size_t done = 0;
  while (done < most) {
    char* to = utf8;
    size_t end = std::min(most, done + CHUNK);
    for (; done < end; ++done, p += 2) {
      auto code = static_cast<uint16_t>(p[0] << 8 | p[1]);
      if (!is_jis_character(code)) break;
      if (narrow) {
        unsigned index = static_cast<unsigned>(code) - HALFWIDTH_FIRST;
        if (uint32_t form = forms && index < forms->size() ? (*forms)[index] : 0) {
          to = write_book_code_utf8(to, form);
          continue;
        }
        char* written = write_narrow(code, to);
        if (!written) break;
        to = written;
        continue;
      }
      uint32_t converted = book_code_utf8(jis_character_to_sjis(code));
      if (converted == 0) break;
      to = write_book_code_utf8(to, converted);
    }
    if (to != utf8) text_node().append(utf8, to);
    if (done < end) break;
  }
  return done;
}

std::string& StructuredSink::text_node() {
  flush_text();
  if (nodes_.empty() || nodes_.back().kind != Node::Kind::text) nodes_.push_back({.kind = Node::Kind::text});
  return nodes_.back().text;
}

void StructuredSink::character(uint16_t code) {
  // The first character after a code, most often: converted as a run of one.
  const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)};
  if (sjis_.empty() && is_jis_character(code) && characters(bytes, 1) == 1) return;
  gaiji_text(r_, code, sjis_);
}

void StructuredSink::other_code(uint16_t code) {
  // Control codes that no step reads have no content of their own.
  if (code == 0 || (code >= 0x1F00 && code <= 0x1FFF)) return;
  // A gaiji in narrow text is one of the half-width font.
  gaiji(code, !(r_.render.text_attributes & TA_SMALL));
}

void StructuredSink::character_or_gaiji(uint16_t code) {
  if (is_jis_character(code)) character(code);
  else other_code(code);
}

void StructuredSink::gaiji(uint16_t code, bool full_width) {
  Node& node = push(Node::Kind::gaiji);
  node.code = code;
  node.full_width = full_width;
  if (auto replacement = gaiji_lookup(r_, code)) {
    append_book_text_as_utf8(node.text, *replacement);
    node.mapped = true;
  } else if (const GaijiMapEntry* entry = mapped(full_width, code)) {
    node.text = entry->text.empty() ? entry->replacement : entry->text;
    replace_control_characters(node.text);
    node.mapped = true;
  }
}

const GaijiMapEntry* StructuredSink::mapped(bool full_width, uint16_t code) const {
  const GaijiMap* map = r_.gaiji.map.get();
  if (!map) return nullptr;
  GaijiWidth width = full_width ? GaijiWidth::full : GaijiWidth::half;
  GaijiWidth other = full_width ? GaijiWidth::half : GaijiWidth::full;
  // A map that lacks the width gives the character of the other.
  if (const GaijiMapEntry* entry = map->find(width, code)) return entry;
  return map->find(other, code);
}

void StructuredSink::attribute(unsigned, uint16_t bit, bool on) {
  // In the EPWING layout 1F10 and 1F11 keep a phrase from being broken
  // across lines: no attribute of the text's look.
  if (bit == TA_IT && epwing_layout(r_)) return;
  if (on) open_attribute(attribute_of(bit));
  else end_attribute(attribute_of(bit));
}

void StructuredSink::span_end(unsigned code) {
  if (code != FONT_CHANGE_END) return close(std::nullopt);
  // The end of a font change ends its attribute, the last one begun.
  if (font_changes_.empty()) return;
  end_attribute(font_changes_.back());
  font_changes_.pop_back();
}

void StructuredSink::modification(std::optional<uint16_t> operand) {
  // 1FE0's operand names the font: 1 italic, 3 bold; others are emphasis.
  Node::Attribute attribute = Node::Attribute::emphasis;
  if (operand == 1) attribute = Node::Attribute::italic;
  else if (operand == 3) attribute = Node::Attribute::bold;
  open_attribute(attribute);
  font_changes_.push_back(attribute);
}

void StructuredSink::indent(int16_t margin, int32_t at) {
  flush_text();
  if (nodes_.empty() || nodes_.back().kind != Node::Kind::indent) margins_at_ = at;
  push(Node::Kind::indent).level = margin;
}

void StructuredSink::sound(uint16_t first, uint16_t second, int32_t position) {
  open(Node::Kind::sound_start);
  Node& node = nodes_.back();
  node.type = first;
  node.format = second;
  node.position = position;
}

void StructuredSink::color_graphic(const ColorGraphicRef& graphic) {
  open(Node::Kind::color_graphic_start);
  nodes_.back().type = graphic.type;
  nodes_.back().position = graphic.data_position;
}

void StructuredSink::sound_start(const SoundRef& sound) {
  open(Node::Kind::sound_start);
  Node& node = nodes_.back();
  node.type = sound.type;
  node.format = sound.format;
  node.position = sound.start;
  node.end = sound.end;
}

void StructuredSink::flush_text() {
  if (sjis_.empty()) return;
  if (nodes_.empty() || nodes_.back().kind != Node::Kind::text) nodes_.push_back({.kind = Node::Kind::text});
  std::string& text = nodes_.back().text;
  append_book_text_as_utf8(text, sjis_);
  sjis_.clear();
}

Node& StructuredSink::push(Node::Kind kind) {
  flush_text();
  Node& node = nodes_.emplace_back();
  node.kind = kind;
  return node;
}

void StructuredSink::add_text(std::string_view utf8) {
  flush_text();
  if (nodes_.empty() || nodes_.back().kind != Node::Kind::text) nodes_.push_back({.kind = Node::Kind::text});
  std::string& text = nodes_.back().text;
  size_t from = text.size();
  text += utf8;
  replace_control_characters(text, from);
}

void StructuredSink::open(Node::Kind kind) {
  push(kind);
  open_.push_back({.start = static_cast<long>(nodes_.size() - 1)});
}

void StructuredSink::open_attribute(Node::Attribute attribute) {
  push(Node::Kind::attribute_start).attribute = attribute;
  open_.push_back({.start = static_cast<long>(nodes_.size() - 1), .is_attribute = true, .attribute = attribute});
}

void StructuredSink::open_ignored() { open_.push_back({}); }

void StructuredSink::open_figure(int32_t width, int32_t height) {
  Node& figure = push(Node::Kind::figure);
  figure.width = width;
  figure.height = height;
  open_.push_back({.start = static_cast<long>(nodes_.size() - 1)});
}

void StructuredSink::write_end(const OpenSpan& span, std::optional<int32_t> position) {
  if (span.start < 0) return;
  Node& opened = nodes_[static_cast<size_t>(span.start)];
  if (opened.kind == Node::Kind::figure) {
    // A figure's closing code carries its data's position.
    if (position) opened.position = *position;
    return;
  }
  Node::Kind kind = end_of(opened.kind);
  Node::Attribute attribute = opened.attribute;
  Node& end = push(kind);  // `opened` may move
  end.attribute = attribute;
  if (position) end.position = *position;
}

void StructuredSink::end_from(size_t from) {
  std::vector<Node::Attribute> again;
  for (size_t i = open_.size(); i-- > from;) {
    write_end(open_[i], std::nullopt);
    if (open_[i].is_attribute && !open_[i].ending) again.push_back(open_[i].attribute);
  }
  open_.resize(from);
  for (size_t i = again.size(); i-- > 0;) open_attribute(again[i]);
}

void StructuredSink::close(std::optional<int32_t> position) {
  size_t span = open_.size();
  while (span > 0 && open_[span - 1].is_attribute) --span;
  if (span == 0) return;  // nothing but attributes open: a stray end
  OpenSpan closed = open_[span - 1];
  // The attributes inside it end first and open again after it.
  std::vector<OpenSpan> inside(open_.begin() + static_cast<long>(span), open_.end());
  for (size_t i = inside.size(); i-- > 0;) write_end(inside[i], std::nullopt);
  open_.resize(span - 1);
  write_end(closed, position);
  for (const OpenSpan& attribute : inside) {
    if (!attribute.ending) open_attribute(attribute.attribute);
  }
  settle();
}

void StructuredSink::end_attribute(Node::Attribute attribute) {
  for (size_t i = open_.size(); i-- > 0;) {
    if (open_[i].is_attribute && open_[i].attribute == attribute && !open_[i].ending) {
      open_[i].ending = true;
      settle();
      return;
    }
  }
}

void StructuredSink::settle() {
  size_t outside = open_.size();  // the spans above the innermost span that is no attribute
  while (outside > 0 && open_[outside - 1].is_attribute) --outside;
  for (size_t i = outside; i < open_.size(); ++i) {
    if (open_[i].ending) return end_from(i);
  }
}

}  // namespace yomido
