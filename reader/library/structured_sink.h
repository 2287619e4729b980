// The library's sink of the text decoder: the events of a text as the
// nodes of include/yomido/yomido.h, text in UTF-8, with spans that pair:
// every start has its end, properly nested, whatever the text's codes do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/book/media.h"
#include "reader/gaiji/gaiji_map.h"
#include "yomido/yomido.h"

namespace yomido {

struct Reader;

// A span open in the sink: the index of its start node, or -1 for a span
// that gives no node (a font change); for an attribute, whether its end
// has come (it ends when the spans opened inside it have).
struct OpenSpan {
  long start = -1;
  bool is_attribute = false;
  Node::Attribute attribute = Node::Attribute::none;
  bool ending = false;
};

class StructuredSink {
 public:
  // `nodes`: room for so many nodes made at once.
  explicit StructuredSink(const Reader& r, size_t nodes = 32) : r_(r) { nodes_.reserve(nodes); }

  // The nodes gathered, with the open spans closed; the item's end.
  std::vector<Node> take_nodes();
  std::optional<int32_t> item_end_position() const { return item_end_; }
  // Where the margins that take_nodes dropped from the end were set: the
  // next item's start when it begins with them.
  std::optional<int32_t> dropped_margins_position() const { return dropped_margins_; }

  // Runs of characters, in narrow text in their narrow forms; a code that
  // the quick conversion lacks ends a run, and goes to character().
  bool takes_runs() const { return true; }
  bool at_margin(int16_t) const { return true; }
  size_t characters(const unsigned char* p, size_t most);
  void before_read() {}

  void character(uint16_t code);
  void other_code(uint16_t code);
  void english_text(std::string_view text) { add_text(text); }
  void english_gaiji(uint16_t code) { gaiji(code, false); }

  void end_of_data() {}
  void item_end(int32_t position) { item_end_ = position; }
  void line_end() { push(Node::Kind::line_break); }
  void line_stop() {}

  void text_start() {}
  void text_end() {}
  void attribute(unsigned code, uint16_t bit, bool on);
  void span_end(unsigned code);
  void marker(unsigned) {}
  // `at`: the position of the margin's code.
  void indent(int16_t margin, int32_t at);
  void margin(uint16_t) {}
  void item_start(uint16_t) { open(Node::Kind::keyword_start); }
  void modification(std::optional<uint16_t> operand);
  void font(std::optional<uint16_t>) { open_ignored(); }
  void font_hex(uint16_t) { open_ignored(); }
  void commentary(uint16_t, std::optional<uint16_t>) { open(Node::Kind::reference_start); }
  void reference_start() { open(Node::Kind::reference_start); }
  void character_link(uint16_t character) {
    open(Node::Kind::reference_start);
    character_or_gaiji(character);
  }
  void link_start(unsigned) { open(Node::Kind::reference_start); }
  void next_figure(std::optional<uint16_t>, uint16_t) { open(Node::Kind::reference_start); }
  void inline_figure(uint16_t character, uint16_t, uint16_t) {
    open(Node::Kind::reference_start);
    character_or_gaiji(character);
  }
  template <class NextWord>
  void code_list(uint16_t count, NextWord next_word) {
    for (unsigned i = 0; i < count; ++i) {
      if (!next_word()) break;
    }
    open(Node::Kind::reference_start);
  }
  void link_end(unsigned) { close(std::nullopt); }
  void reference_end(unsigned, int32_t position) { close(position); }
  void figure(uint16_t, int32_t x, int32_t y, std::optional<int32_t>) { open_figure(x, y); }
  void figure_words(const uint16_t (&)[5]) { open_figure(0, 0); }
  void figure_data(uint16_t, uint16_t, uint16_t) {}
  void figure_start(std::optional<uint16_t> character) {
    if (character) character_or_gaiji(*character);
  }
  void figure_end() {}
  void sound(uint16_t first, uint16_t second, int32_t position);
  void color_graphic(const ColorGraphicRef& graphic);
  void sound_start(const SoundRef& sound);
  void sound_end() { close(std::nullopt); }

 private:
  // The text node at the end, made when the last node is no text.
  std::string& text_node();
  void flush_text();
  // A node of that kind added at the end, after the text pending.
  Node& push(Node::Kind kind);
  void add_text(std::string_view utf8);
  void gaiji(uint16_t code, bool full_width);
  const GaijiMapEntry* mapped(bool full_width, uint16_t code) const;
  void character_or_gaiji(uint16_t code);
  void open(Node::Kind kind);
  void open_attribute(Node::Attribute attribute);
  void open_ignored();
  void open_figure(int32_t width, int32_t height);
  // A closing code: ends the span (other than an attribute) opened last;
  // the attributes opened inside it end with it and open again after it.
  void close(std::optional<int32_t> position);
  // An attribute's end code: ends the innermost attribute of its kind,
  // after the spans other than attributes opened inside it; the
  // attributes opened inside it end with it and open again after it. An
  // end with no such attribute open is dropped.
  void end_attribute(Node::Attribute attribute);
  // Ends the attributes whose end came while a span opened inside them
  // was open, once none is.
  void settle();
  // Ends the spans from open_[from] on and opens the attributes among
  // them that have not ended again.
  void end_from(size_t from);
  void write_end(const OpenSpan& span, std::optional<int32_t> position);

  // The UTF-8 of a character in narrow text, written at `to` (room for six
  // bytes); null where the quick tables lack a code of it.
  char* write_narrow(uint16_t code, char* to);

  const Reader& r_;
  std::vector<Node> nodes_;
  std::string sjis_;  // characters not yet converted: Shift-JIS
  // The spans open, innermost last.
  std::vector<OpenSpan> open_;
  std::optional<int32_t> item_end_;
  // The attributes of the font changes (1FE0) not yet ended (1FE1).
  std::vector<Node::Attribute> font_changes_;
  static constexpr unsigned FONT_CHANGE_END = 0x1FE1;
  int32_t margins_at_ = 0;  // where the run of indent nodes at the end began
  std::optional<int32_t> dropped_margins_;
};

}  // namespace yomido
