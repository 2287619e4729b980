// The one interpreter of a book's text stream: reads the codes and their
// operands from the current book position, decides where the item ends,
// and hands what it met to a sink as events. The console writer and the
// library's structured reading are two sinks over this same walk, so they
// cannot disagree about what a code means.
//
// A sink is any class with the members that TextDecoder calls (see
// reader/render/console_sink.h and the library's structured sink). It is a
// template parameter, not a virtual interface: the console's walk over a
// book's characters is the reader's hottest loop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "reader/book/disc.h"
#include "reader/book/format.h"
#include "reader/book/media.h"
#include "reader/render/piece.h"
#include "reader/state.h"

namespace yomido {

template <class Sink>
class TextDecoder {
 public:
  // lines: 0 a whole item, 1 a heading line, more that many lines.
  TextDecoder(Reader& r, Sink& sink, int16_t lines) : r_(r), sink_(sink), lines_(lines) {}
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  void run() {
    for (;;) {
      Step step;
      if (english()) {
        at_ = tell();
        step = english_step();
      } else {
        plain_run();
        unsigned code = next_code();
        if (is_jis_character(static_cast<uint16_t>(code))) {
          sink_.character(static_cast<uint16_t>(code));
          continue;
        }
        step = dispatch(code);
      }
      if (step == Step::Stop) return sink_.before_read();
    }
  }

 private:
  enum class Step { Go, Stop };

  // The characters that follow in the block the reader's buffer holds,
  // handed over as runs for as long as the sink takes them, with the line
  // ends between them that only end their line.
  void plain_run() {
    if (!sink_.takes_runs()) return;
    size_t available;
    const unsigned char* p = cd_held(r_, &available);
    if (!p) return;
    const unsigned char* start = p;
    while (sink_.at_margin(margin_)) {
      size_t count = sink_.characters(p, available / 2);
      p += 2 * count;
      available -= 2 * count;
      if (available < 2 || (p[0] << 8 | p[1]) != code::LINE_END || !plain_line_end()) break;
      p += 2;
      available -= 2;
      end_line();
    }
    cd_take(r_, static_cast<size_t>(p - start));
  }

  // The disc reader's cdword, cdbyte and cdtell; the sink is told before
  // a read that the reader's buffer does not serve (it may write).
  unsigned word() {
    if (const unsigned char* p = cd_take(r_, 2)) return p[0] * 256u + p[1];
    sink_.before_read();
    return cdword(r_);
  }
  uint16_t word16() { return static_cast<uint16_t>(word()); }
  int byte() {
    if (const unsigned char* p = cd_take_any(r_, 1)) return *p;
    sink_.before_read();
    return cdbyte(r_);
  }
  int32_t tell() {
    int32_t at;
    if (cd_take(r_, 0, &at)) return at;
    sink_.before_read();
    return cdtell(r_);
  }
  // The code of a Japanese-mode step, and its position in at_.
  unsigned next_code() {
    if (const unsigned char* p = cd_take(r_, 2, &at_)) return p[0] * 256u + p[1];
    sink_.before_read();
    at_ = cdtell(r_);
    return cdword(r_);
  }
  int32_t bcd_position() {
    sink_.before_read();
    return read_bcd_position(r_);
  }
  int32_t bcd8() {
    int32_t high = bcd4(word());
    return high * 10000 + bcd4(word());
  }

  bool flag(uint32_t bit) const { return has_flag(r_, bit); }
  bool english() const { return flag(DF_ENGLISH); }
  static bool is_letter(int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
  static bool is_printable(int b) { return b >= 0x20 && b <= 0x7E; }
  static int16_t as_signed(unsigned w) { return static_cast<int16_t>(w); }

  // Moves back over what was read since `before`: a look-ahead word, or the
  // byte after an English word. A read that failed at the end of the book
  // has not moved, and nothing is given back then.
  void give_back(int32_t before) {
    int32_t now = tell();
    if (now > before) {
      sink_.before_read();
      cdseek(r_, before - now, 1);
    }
  }

  Step item_end(int32_t position) {
    sink_.item_end(position);
    return Step::Stop;
  }

  Step english_step() {
    int b = byte();
    if (is_printable(b)) {
      word_.clear();
      word_.append(static_cast<char>(b));
      if (is_letter(b)) letters();
      sink_.english_text(word_.text());
      return Step::Go;
    }
    if (b == 0x00 || b == 0x1E || b == 0x1F) return dispatch(static_cast<unsigned>(b) << 8 | byte());
    if (b == 0x0F) sink_.english_gaiji(static_cast<uint16_t>(0x0F00 | byte()));
    else sink_.english_gaiji(static_cast<uint16_t>(b));
    return Step::Go;
  }

  // The rest of an English word and the character behind it. A word longer
  // than the piece is read to its end and cut.
  void letters() {
    int32_t read = 1;
    for (;;) {
      int32_t before = at_ + read;
      int c = byte();
      ++read;
      if (is_letter(c)) {
        word_.append(static_cast<char>(c));
        continue;
      }
      if (is_printable(c)) word_.append(static_cast<char>(c));
      else give_back(before);
      return;
    }
  }

  Step attribute(unsigned code, uint16_t bit, bool on) {
    uint16_t& attributes = r_.render.text_attributes;
    if (on) attributes |= bit;
    else attributes &= ~bit;
    sink_.attribute(code, bit, on);
    return Step::Go;
  }

  Step dispatch(unsigned code) {
    switch (code) {
      case 0x0000: return end_of_data();
      case code::TEXT_START: sink_.text_start(); return Step::Go;
      case code::TEXT_END:
        sink_.text_end();
        if (flag(DF_NO_STOP)) return Step::Go;
        return item_end(tell());
      case 0x1F04: return attribute(code, TA_SMALL, true);
      case 0x1F05: return attribute(code, TA_SMALL, false);
      case 0x1F06: return attribute(code, TA_SUBSCRIPT, true);
      case 0x1F07: return attribute(code, TA_SUBSCRIPT, false);
      case 0x1F0E: return attribute(code, TA_SUPERSCRIPT, true);
      case 0x1F0F: return attribute(code, TA_SUPERSCRIPT, false);
      case 0x1F10: return attribute(code, TA_IT, true);
      case 0x1F11: return attribute(code, TA_IT, false);
      case 0x1F12: return attribute(code, TA_BF, true);
      case 0x1F13: return attribute(code, TA_BF, false);
      case code::MARGIN: return left_margin();
      case code::LINE_END: return line_end();
      case code::ITEM_START: return item_start();
      case 0x1F61: case 0x1FE1: case 0x1FE3: case 0x1FE5: sink_.span_end(code); return Step::Go;
      case 0x1FE0: {
        std::optional<uint16_t> operand;
        if (!(flag(DF_HEIBONSHA) && !flag(DF_MARKUP))) operand = optional_operand(0x2000);
        sink_.modification(operand);
        return Step::Go;
      }
      case 0x1FE2: sink_.font(optional_operand(0x2121)); return Step::Go;
      case 0x1FE4: sink_.font_hex(word16()); return Step::Go;
      case 0x1F55: case 0x1F57: case 0x1F58: sink_.marker(code); return Step::Go;
      case 0x1F42: return reference_or_commentary();
      case 0x1F4A: return sound_start(code);
      case 0x1F43: case 0x1F4E: case 0x1F4F: sink_.link_start(code); return Step::Go;
      case 0x1F32: {
        int32_t before = tell();
        uint16_t w = word16();
        if (as_signed(w) >= 0 && w < 0x2121) {
          sink_.next_figure(w, word16());
        } else {
          give_back(before);
          sink_.next_figure(std::nullopt, 0);
        }
        return Step::Go;
      }
      case 0x1F49: {
        if (!flag(DF_HEIBONSHA)) return Step::Go;
        uint16_t words[3];
        for (uint16_t& w : words) w = word16();
        sink_.inline_figure(words[0], words[1], words[2]);
        return Step::Go;
      }
      case 0x1F4D: return color_graphic();
      case 0x1F6D: case 0x1F68: sink_.link_end(code); return Step::Go;
      case 0x1F6A:
        // The end of a sound carries no position; otherwise a reference ends.
        if (sound_open_) {
          sound_open_ = false;
          sink_.sound_end();
          return Step::Go;
        }
        [[fallthrough]];
      case 0x1F51: case 0x1F52: case 0x1F62: case 0x1F63: case 0x1F64: case 0x1F69:
      case 0x1F6B: case 0x1F6C: case 0x1F6E: case 0x1F6F:
        sink_.reference_end(code, bcd_position());
        return Step::Go;
      case 0x1F44: {
        uint16_t w = word16();
        int32_t x = bcd8();
        int32_t y = bcd8();
        std::optional<int32_t> z;
        if (flag(DF_HEIBONSHA)) z = bcd8();
        sink_.figure(w, x, y, z);
        return Step::Go;
      }
      case 0x1F4B: case 0x1F4C: {
        uint16_t words[5];
        for (uint16_t& w : words) w = word16();
        sink_.figure_words(words);
        return Step::Go;
      }
      case 0x1F31: {
        uint16_t words[3];
        for (uint16_t& w : words) w = word16();
        sink_.figure_data(words[0], words[1], words[2]);
        return Step::Go;
      }
      case 0x1F45: {
        std::optional<uint16_t> character;
        if (flag(DF_HEIBONSHA)) character = word16();
        sink_.figure_start(character);
        return Step::Go;
      }
      case 0x1F65: sink_.figure_end(); return Step::Go;
      case 0x1F48: {
        uint16_t first = word16();
        uint16_t second = word16();
        sink_.sound(first, second, bcd_position());
        return Step::Go;
      }
      default: sink_.other_code(static_cast<uint16_t>(code)); return Step::Go;
    }
  }

  // 1F42. A word after it from 0 to 0x2120 is, in the EPWING layout, the
  // first of the text that it opens (a narrow-text, emphasis or font code),
  // read as the next code: there 1F42 takes no operand. In the other
  // layouts that word is the X coordinate of a commentary, then (but in
  // English mode) its Y. Any other word is a character of the text, shown
  // with the opening.
  Step reference_or_commentary() {
    int32_t before = tell();
    uint16_t w = word16();
    if (as_signed(w) < 0 || w >= 0x2121) {
      sink_.character_link(w);
    } else if (epwing_layout(r_)) {
      give_back(before);
      sink_.reference_start();
    } else {
      std::optional<uint16_t> y;
      if (!english()) y = word16();
      sink_.commentary(w, y);
    }
    return Step::Go;
  }

  // 1F4D: a colour graphic where the layout has them and its words have
  // that form; otherwise a count of words and the words.
  Step color_graphic() {
    bool media = media_layout(r_);
    if (media) {
      sink_.before_read();
      if (std::optional<ColorGraphicRef> graphic = read_color_graphic_ref(r_)) {
        sink_.color_graphic(*graphic);
        return Step::Go;
      }
    }
    uint16_t count = word16();
    // A count that runs past the end of the book lists what is there. Where
    // the layout has colour graphics, a count that does not belong to one
    // ends at the first character or control code: text is never taken for
    // operands, and whatever the count says, reading goes on there.
    DataEnd end(r_);
    sink_.code_list(count, [&]() -> std::optional<unsigned> {
      int32_t before = media ? tell() : 0;
      unsigned w = word();
      if (end.reached()) return std::nullopt;
      if (media && w >= FIRST_CODE) {
        give_back(before);
        return std::nullopt;
      }
      return w;
    });
    return Step::Go;
  }

  // 1F4A: a sound where the layout has them and its words have that form,
  // until its 1F6A; otherwise an opening tag without operands.
  Step sound_start(unsigned code) {
    if (media_layout(r_)) {
      sink_.before_read();
      if (std::optional<SoundRef> sound = read_sound_ref(r_)) {
        sound_open_ = true;
        sink_.sound_start(*sound);
        return Step::Go;
      }
    }
    sink_.link_start(code);
    return Step::Go;
  }

  // An operand word unless it is a character (from `lowest` to 0x7FFF),
  // which is given back to be read as the next code.
  std::optional<uint16_t> optional_operand(int16_t lowest) {
    int32_t before = tell();
    uint16_t w = word16();
    if (as_signed(w) >= lowest) {  // 0x8000 and up are negative: operands
      give_back(before);
      return std::nullopt;
    }
    return w;
  }

  Step end_of_data() {
    sink_.end_of_data();
    // Past the end of the book (errors ignored) every read gives 0 without
    // moving: that end of data ends the item even when rendering goes on
    // past ends.
    if (flag(DF_NO_STOP) && tell() - at_ == 2) return Step::Go;
    return item_end(at_);
  }

  // A line end that ends its line and nothing more: no line count runs out,
  // no layout stops or counts, no look-ahead asks for a second one.
  bool plain_line_end() const {
    return !flag(DF_CONDITIONAL) && !flag(DF_NO_ITEM_BREAK) && lines_ != 1 && lines_ - 1 >= LINE_LIMIT;
  }

  void end_line() {
    sink_.line_end();
    lines_ = static_cast<int16_t>(lines_ - 1);
  }

  Step line_end() {
    if (lines_ > 0 && flag(DF_CONDITIONAL)) {
      sink_.line_stop();
      return Step::Stop;
    }
    end_line();
    if (lines_ == 0 || lines_ < LINE_LIMIT) return item_end(tell());
    if (flag(DF_CONDITIONAL)) lines_ = 0;
    if (flag(DF_NO_ITEM_BREAK)) {
      int32_t before = tell();
      if (word() == code::LINE_END) return item_end(tell());
      give_back(before);
    }
    return Step::Go;
  }

  Step left_margin() {
    uint16_t w = word16();
    if (english()) w = static_cast<uint16_t>(w + 1);
    auto new_margin = static_cast<int16_t>(w - 1);
    if (flag(DF_NO_STOP)) {
      set_margin(new_margin);
      return Step::Go;
    }
    if (flag(DF_MARGIN_BREAK)) {
      if (first_margin_ < 0) first_margin_ = new_margin;
      else if (new_margin <= first_margin_) return item_end(at_);
    }
    // The next word decides, and is read again after: looked at where the
    // reader's buffer holds it, else read and given back (with debug lines
    // on, the seek back shows).
    int32_t before = tell();
    size_t available = 0;
    const unsigned char* held = flag(DF_DEBUG) ? nullptr : cd_held(r_, &available);
    const bool in_buffer = held && available >= 2;
    unsigned next = in_buffer ? held[0] * 256u + held[1] : word();
    if (next != DASH && margin_ > 0 && w == 1 && !flag(DF_NO_ITEM_BREAK) && !flag(DF_THESAURUS)) {
      if (in_buffer) cd_take(r_, 2);  // the item ends past it, as when it was read
      return item_end(at_);
    }
    set_margin(new_margin);
    if (!in_buffer) give_back(before);
    sink_.margin(w);
    return Step::Go;
  }

  void set_margin(int16_t margin) {
    margin_ = margin;
    sink_.indent(margin, at_);
  }

  Step item_start() {
    uint16_t w = word16();
    if (flag(DF_THESAURUS) && lines_ < 0 && r_.settings.index_id == index::THESAURUS &&
        w == THESAURUS_ITEM) {
      return item_end(at_);
    }
    if (flag(DF_1F41_BREAK) && lines_ < 0) return item_end(at_);
    sink_.item_start(w);
    return Step::Go;
  }

  // A whole item is cut after this many line ends and one more.
  static constexpr int16_t LINE_LIMIT = -512;
  // The item-start operand that begins the thesaurus index's entries.
  static constexpr unsigned THESAURUS_ITEM = 0x01A0;
  // A line that begins with this dash does not start a new item.
  static constexpr unsigned DASH = 0x213D;
  // Words from here on are control codes and characters.
  static constexpr unsigned FIRST_CODE = 0x1F00;

  Reader& r_;
  Sink& sink_;
  int16_t lines_;
  int16_t margin_ = 0;
  int16_t first_margin_ = -1;
  int32_t at_ = 0;  // position of the unit being read
  bool sound_open_ = false;  // a sound began (1F4A) and its 1F6A has not come
  Piece word_;      // an English word
};

// Runs a decoder over the text from the current position.
template <class Sink>
void decode_text(Reader& r, Sink& sink, int lines) {
  TextDecoder<Sink>(r, sink, static_cast<int16_t>(lines)).run();
}

}  // namespace yomido
