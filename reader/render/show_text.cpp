#include "reader/render/show_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/codeconv.h"
#include "reader/book/disc.h"
#include "reader/book/media.h"
#include "reader/commands/errors.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/gaiji/gaiji_text.h"
#include "reader/render/decorations.h"
#include "reader/render/dump.h"
#include "reader/render/piece.h"
#include "reader/state.h"

namespace yomido {
namespace {

// At most this many positions are remembered as shown in one command.
constexpr size_t SHOWN_MAX = 512;
// The raw copy reads and writes in blocks of this size.
constexpr size_t RAW_BLOCK = 512;
// A whole item is cut after this many line ends and one more.
constexpr int16_t LINE_LIMIT = -512;

// The thesaurus index and the item-start operand that begins its entries.
constexpr int16_t THESAURUS_INDEX = 0xA0;
constexpr unsigned THESAURUS_ITEM = 0x01A0;
constexpr unsigned LINE_END = 0x1F0A;
// Words from here on are control codes and characters.
constexpr unsigned FIRST_CODE = 0x1F00;
// A line that begins with this dash does not start a new item.
constexpr unsigned DASH = 0x213D;

int16_t as_signed(unsigned w) { return static_cast<int16_t>(w); }

bool is_letter(int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool is_printable(int b) { return b >= 0x20 && b <= 0x7E; }

void raw_copy(Reader& r) {
  OutputStream& out = r.io.output();
  unsigned char block[RAW_BLOCK];
  size_t filled = 0;
  // cut_length counts down to -1, so the next call renders text again.
  while (r.settings.cut_length-- > 0) {
    block[filled++] = static_cast<unsigned char>(cdbyte(r));
    if (filled == RAW_BLOCK) {
      filled = 0;
      if (out.write_raw(block, RAW_BLOCK) != RAW_BLOCK) report_error(r, ERR_RAW_BLOCK);
    }
  }
  if (filled > 0 && out.write_raw(block, filled) != filled) report_error(r, ERR_RAW_TAIL);
}

// One rendering: from the current position to the end of the item.
//
// The text is gathered and written in blocks. Whatever else could write,
// to this stream or another, or end the command, finds everything gathered
// so far written first: a read that the reader's buffer cannot serve (it
// may retry, fail and report), every other read and seek, the colour
// sequences, the end. With debug lines on, which the reads write, each
// piece is written at once.
class Renderer {
 public:
  Renderer(Reader& r, int16_t lines)
      : r_(r),
        out_(r.io.output()),
        lines_(lines),
        gather_(!debug_on(r)),
        plain_output_(gather_ && r.settings.line_width <= 0 && !has_flag(r, DF_COLOR)) {}
  ~Renderer() { flush(); }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void run() {
    for (;;) {
      piece_.clear();
      Step step;
      if (english()) {
        at_ = tell();
        step = english_step();
      } else {
        gather_plain_text();
        unsigned code = next_code();
        // A character that the run above did not take, without a piece.
        if (uint16_t sjis = plain_character(r_, static_cast<uint16_t>(code))) {
          const char two[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
          output(std::string_view(two, 2));
          continue;
        }
        step = dispatch(code);
      }
      if (step == Step::Stop) return flush();
      if (step == Step::Piece) output(piece_.text());
    }
  }

 private:
  enum class Step { Piece, None, Stop };

  void emit(std::string_view text) {
    if (!gather_) return out_.write(text);
    if (text.size() == 2 && gathered_size_ + 2 <= sizeof gathered_) {  // a character
      gathered_[gathered_size_] = text[0];
      gathered_[gathered_size_ + 1] = text[1];
      gathered_size_ += 2;
      return;
    }
    if (text.size() > sizeof gathered_ - gathered_size_) {
      flush();
      if (text.size() > sizeof gathered_) return out_.write(text);
    }
    std::memcpy(gathered_ + gathered_size_, text.data(), text.size());
    gathered_size_ += text.size();
  }
  void flush() {
    if (gathered_size_ == 0) return;
    out_.write(std::string_view(gathered_, gathered_size_));
    gathered_size_ = 0;
  }

  // The text that follows in the block the reader's buffer holds, taken
  // straight into the gathered text for as long as it is what the steps
  // below would gather themselves: characters while no width, margin,
  // colour or narrow form has a say, and line ends that only end a line.
  void gather_plain_text() {
    if (!plain_output_ || narrow_text(r_)) return;
    size_t available;
    const unsigned char* p = cd_held(r_, &available);
    if (!p) return;
    const unsigned char* start = p;
    while (static_cast<int>(column_) >= margin_) {
      size_t count = gather_characters(p, available);
      p += 2 * count;
      available -= 2 * count;
      if (available < 2 || (p[0] << 8 | p[1]) != LINE_END || !plain_line_end()) break;
      p += 2;
      available -= 2;
      end_line();
    }
    cd_take(r_, static_cast<size_t>(p - start));
  }

  // The characters from p on, of `available` bytes, into the gathered
  // text: at most what it has room for, and what the column counts before
  // it would wrap round (and fall below the margin). Returns how many.
  size_t gather_characters(const unsigned char* p, size_t available) {
    size_t most = std::min({available / 2, (sizeof gathered_ - gathered_size_) / 2, size_t{0xFFFFu - column_} / 2});
    size_t count = 0;
    char* to = gathered_ + gathered_size_;
    for (; count < most; ++count, p += 2, to += 2) {
      auto code = static_cast<uint16_t>(p[0] << 8 | p[1]);
      if (!is_jis_character(code)) break;
      uint16_t sjis = jis_character_to_sjis(code);
      to[0] = static_cast<char>(sjis >> 8);
      to[1] = static_cast<char>(sjis & 0xFF);
    }
    gathered_size_ += 2 * count;
    column_ = static_cast<uint16_t>(column_ + 2 * count);
    return count;
  }

  // The disc reader's cdword, cdbyte and cdtell; the gathered text is
  // written first unless the reader's buffer serves them.
  unsigned word() {
    if (const unsigned char* p = cd_take(r_, 2)) return p[0] * 256u + p[1];
    flush();
    return cdword(r_);
  }
  int byte() {
    if (const unsigned char* p = cd_take_any(r_, 1)) return *p;
    flush();
    return cdbyte(r_);
  }
  int32_t tell() {
    int32_t at;
    if (cd_take(r_, 0, &at)) return at;
    flush();
    return cdtell(r_);
  }
  // The code of a Japanese-mode step, and its position in at_.
  unsigned next_code() {
    if (const unsigned char* p = cd_take(r_, 2, &at_)) return p[0] * 256u + p[1];
    flush();
    at_ = cdtell(r_);
    return cdword(r_);
  }
  int32_t bcd_position() {
    flush();
    return read_bcd_position(r_);
  }
  void attributes(uint16_t bits) {
    flush();
    set_attributes(r_, bits);
  }

  bool flag(uint32_t bit) const { return has_flag(r_, bit); }
  bool english() const { return flag(DF_ENGLISH); }
  Step markup_only() const { return flag(DF_MARKUP) ? Step::Piece : Step::None; }

  // Moves back over what was read since `before`: a look-ahead word, or the
  // byte after an English word. A read that failed at the end of the book
  // has not moved, and nothing is given back then.
  void give_back(int32_t before) {
    int32_t now = tell();
    if (now > before) {
      flush();
      cdseek(r_, before - now, 1);
    }
  }

  int32_t bcd8() {
    int32_t high = bcd4(word());
    return high * 10000 + bcd4(word());
  }

  Step item_end(int32_t position) {
    if (flag(DF_COLOR)) attributes(0);
    char number[16];
    auto end = std::to_chars(number, number + sizeof number, position).ptr;
    emit(SJ("\n<次項目:"));
    emit(std::string_view(number, static_cast<size_t>(end - number)));
    emit(">\n\n");
    flush();
    return Step::Stop;
  }

  void lookup_piece(unsigned code) {
    if (auto replacement = gaiji_lookup(r_, static_cast<uint16_t>(code))) piece_.append(*replacement);
    else piece_.printf("[%X]", code);
  }

  Step english_step() {
    int b = byte();
    if (is_printable(b)) {
      piece_.append(static_cast<char>(b));
      if (is_letter(b)) letters();
      return Step::Piece;
    }
    if (b == 0x00 || b == 0x1E || b == 0x1F) return dispatch(static_cast<unsigned>(b) << 8 | byte());
    if (b == 0x0F) lookup_piece(0x0F00 | byte());
    else lookup_piece(static_cast<unsigned>(b));
    return Step::Piece;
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
        piece_.append(static_cast<char>(c));
        continue;
      }
      if (is_printable(c)) piece_.append(static_cast<char>(c));
      else give_back(before);
      return;
    }
  }

  Step dispatch(unsigned code) {
    uint16_t& attributes = r_.render.text_attributes;
    switch (code) {
      case 0x0000: return end_of_data();
      case 0x1F02: markup_piece(r_, code, piece_); return markup_only();
      case 0x1F03:
        if (flag(DF_MARKUP)) emit(text_end_markup());
        if (flag(DF_NO_STOP)) return Step::None;
        return item_end(tell());
      case 0x1F04: attributes |= TA_SMALL; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F05: attributes &= ~TA_SMALL; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F06: attributes |= TA_SUBSCRIPT; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F07: attributes &= ~TA_SUBSCRIPT; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F0E: attributes |= TA_SUPERSCRIPT; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F0F: attributes &= ~TA_SUPERSCRIPT; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F10: attributes |= TA_IT; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F11: attributes &= ~TA_IT; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F12: attributes |= TA_BF; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F13: attributes &= ~TA_BF; markup_piece(r_, code, piece_); return markup_only();
      case 0x1F09: return left_margin();
      case LINE_END: return line_end();
      case 0x1F41: return item_start();
      case 0x1F61: case 0x1FE1: case 0x1FE3: case 0x1FE5:
        markup_piece(r_, code, piece_);
        return markup_only();
      case 0x1FE0: {
        std::optional<uint16_t> operand;
        if (!(flag(DF_HEIBONSHA) && !flag(DF_MARKUP))) operand = optional_operand(0x2000);
        attr_piece(r_, operand, piece_);
        return Step::Piece;
      }
      case 0x1FE2: font_piece(r_, optional_operand(0x2121), piece_); return markup_only();
      case 0x1FE4: font_hex_piece(r_, static_cast<uint16_t>(word()), piece_); return markup_only();
      case 0x1F55: case 0x1F57: case 0x1F58: markup_piece(r_, code, piece_); return Step::Piece;
      case 0x1F42: {
        auto w = static_cast<uint16_t>(word());
        if (as_signed(w) >= 0 && w < 0x2121) {
          std::optional<uint16_t> y;
          if (!english()) y = static_cast<uint16_t>(word());
          commentary_piece(r_, w, y, piece_);
        } else {
          character_link_piece(r_, w, piece_);
        }
        return Step::Piece;
      }
      case 0x1F4A: return sound_start(code);
      case 0x1F43: case 0x1F4E: case 0x1F4F:
        link_start_piece(r_, code, piece_);
        return Step::Piece;
      case 0x1F32: {
        int32_t before = tell();
        auto w = static_cast<uint16_t>(word());
        if (as_signed(w) >= 0 && w < 0x2121) {
          next_figure_piece(r_, w, static_cast<uint16_t>(word()), piece_);
        } else {
          give_back(before);
          next_figure_piece(r_, std::nullopt, 0, piece_);
        }
        return Step::Piece;
      }
      case 0x1F49: {
        if (!flag(DF_HEIBONSHA)) return Step::None;
        uint16_t words[3];
        for (uint16_t& w : words) w = static_cast<uint16_t>(word());
        inline_figure_piece(r_, words[0], words[1], words[2], piece_);
        return Step::Piece;
      }
      case 0x1F4D: return color_graphic();
      case 0x1F6D: case 0x1F68: link_end_piece(piece_); return Step::Piece;
      case 0x1F6A:
        // The end of a sound carries no position; otherwise a reference ends.
        if (sound_open_) {
          sound_open_ = false;
          link_end_piece(piece_);
          return Step::Piece;
        }
        [[fallthrough]];
      case 0x1F51: case 0x1F52: case 0x1F62: case 0x1F63: case 0x1F64: case 0x1F69:
      case 0x1F6B: case 0x1F6C: case 0x1F6E: case 0x1F6F:
        reference_end_piece(r_, code, bcd_position(), piece_);
        return Step::Piece;
      case 0x1F44: {
        auto w = static_cast<uint16_t>(word());
        int32_t x = bcd8();
        int32_t y = bcd8();
        std::optional<int32_t> z;
        if (flag(DF_HEIBONSHA)) z = bcd8();
        figure_piece(r_, w, x, y, z, piece_);
        return Step::Piece;
      }
      case 0x1F4B: case 0x1F4C: {
        uint16_t words[5];
        for (uint16_t& w : words) w = static_cast<uint16_t>(word());
        figure_words_piece(r_, words, piece_);
        return Step::Piece;
      }
      case 0x1F31: {
        uint16_t words[3];
        for (uint16_t& w : words) w = static_cast<uint16_t>(word());
        figure_data_piece(r_, words[0], words[1], words[2], piece_);
        return Step::Piece;
      }
      case 0x1F45: {
        std::optional<uint16_t> character;
        if (flag(DF_HEIBONSHA)) character = static_cast<uint16_t>(word());
        figure_start_piece(r_, character, piece_);
        return Step::Piece;
      }
      case 0x1F65: figure_end_piece(r_, piece_); return Step::Piece;
      case 0x1F48: {
        auto first = static_cast<uint16_t>(word());
        auto second = static_cast<uint16_t>(word());
        sound_piece(r_, first, second, bcd_position(), piece_);
        return Step::Piece;
      }
      default: {
        std::string text;
        gaiji_text(r_, static_cast<uint16_t>(code), text);
        piece_.append(text);
        return Step::Piece;
      }
    }
  }

  // 1F4D: a colour graphic where the layout has them and its words have
  // that form; otherwise a count of words and the words.
  Step color_graphic() {
    bool media = media_layout(r_);
    if (media) {
      flush();
      if (std::optional<ColorGraphicRef> graphic = read_color_graphic_ref(r_)) {
        color_graphic_piece(r_, *graphic, piece_);
        return Step::Piece;
      }
    }
    auto count = static_cast<uint16_t>(word());
    // A count that runs past the end of the book lists what is there. Where
    // the layout has colour graphics, a count that does not belong to one
    // ends at the first character or control code: text is never taken for
    // operands, and whatever the count says, reading goes on there.
    DataEnd end(r_);
    code_list_piece(r_, count, [&]() -> std::optional<unsigned> {
      int32_t before = media ? tell() : 0;
      unsigned w = word();
      if (end.reached()) return std::nullopt;
      if (media && w >= FIRST_CODE) {
        give_back(before);
        return std::nullopt;
      }
      return w;
    }, piece_);
    return Step::Piece;
  }

  // 1F4A: a sound where the layout has them and its words have that form,
  // until its 1F6A; otherwise an opening tag without operands.
  Step sound_start(unsigned code) {
    if (media_layout(r_)) {
      flush();
      if (std::optional<SoundRef> sound = read_sound_ref(r_)) {
        sound_open_ = true;
        sound_start_piece(r_, *sound, piece_);
        return Step::Piece;
      }
    }
    link_start_piece(r_, code, piece_);
    return Step::Piece;
  }

  // An operand word unless it is a character (from `lowest` to 0x7FFF),
  // which is given back to be read as the next code.
  std::optional<uint16_t> optional_operand(int16_t lowest) {
    int32_t before = tell();
    auto w = static_cast<uint16_t>(word());
    if (as_signed(w) >= lowest) {  // 0x8000 and up are negative: operands
      give_back(before);
      return std::nullopt;
    }
    return w;
  }

  Step end_of_data() {
    if constexpr (config::full) emit("<<End of data>>\n");
    // Past the end of the book (errors ignored) every read gives 0 without
    // moving: that end of data ends the item even when rendering goes on
    // past ends.
    if (flag(DF_NO_STOP) && tell() - at_ == 2) return Step::None;
    return item_end(at_);
  }

  // A line end that ends its line and nothing more: no line count runs out,
  // no layout stops or counts, no look-ahead asks for a second one.
  bool plain_line_end() const {
    return !flag(DF_CONDITIONAL) && !flag(DF_NO_ITEM_BREAK) && lines_ != 1 && lines_ - 1 >= LINE_LIMIT;
  }

  void end_line() {
    column_ = 0;
    emit(line_end_text(r_));
    lines_ = static_cast<int16_t>(lines_ - 1);
  }

  Step line_end() {
    if (lines_ > 0 && flag(DF_CONDITIONAL)) {
      if (flag(DF_COLOR)) attributes(0);
      return Step::Stop;
    }
    end_line();
    if (lines_ == 0 || lines_ < LINE_LIMIT) return item_end(tell());
    if (flag(DF_CONDITIONAL)) lines_ = 0;
    if (flag(DF_NO_ITEM_BREAK)) {
      int32_t before = tell();
      if (word() == LINE_END) return item_end(tell());
      give_back(before);
    }
    return Step::None;
  }

  Step left_margin() {
    auto w = static_cast<uint16_t>(word());
    if (english()) w = static_cast<uint16_t>(w + 1);
    auto new_margin = static_cast<int16_t>(w - 1);
    if (flag(DF_NO_STOP)) {
      margin_ = new_margin;
      return Step::None;
    }
    if (flag(DF_MARGIN_BREAK)) {
      if (first_margin_ < 0) first_margin_ = new_margin;
      else if (new_margin <= first_margin_) return item_end(at_);
    }
    int32_t before = tell();
    unsigned next = word();
    if (next != DASH && margin_ > 0 && w == 1 && !flag(DF_NO_ITEM_BREAK) && !flag(DF_THESAURUS)) {
      return item_end(at_);
    }
    margin_ = new_margin;
    give_back(before);
    margin_piece(r_, w, piece_);
    return markup_only();
  }

  Step item_start() {
    auto w = static_cast<uint16_t>(word());
    if (flag(DF_THESAURUS) && lines_ < 0 && r_.settings.index_id == THESAURUS_INDEX &&
        w == THESAURUS_ITEM) {
      return item_end(at_);
    }
    if (flag(DF_1F41_BREAK) && lines_ < 0) return item_end(at_);
    font_start_piece(r_, w, piece_);
    return markup_only();
  }

  void output(std::string_view text) {
    auto length = static_cast<uint16_t>(text.size());
    int16_t width = r_.settings.line_width;
    if (width > 0 && static_cast<uint16_t>(column_ + length) >= static_cast<uint16_t>(width)) {
      emit("\n");
      column_ = 0;
    }
    if (static_cast<int>(column_) < margin_) {
      if (flag(DF_COLOR)) attributes(0);
      emit(std::string(static_cast<size_t>(margin_ - column_), ' '));
      column_ = static_cast<uint16_t>(margin_);
    }
    if (flag(DF_COLOR)) attributes(r_.render.text_attributes);
    emit(text);
    column_ = static_cast<uint16_t>(column_ + length);
  }

  Reader& r_;
  OutputStream& out_;
  int16_t lines_;
  uint16_t column_ = 0;
  int16_t margin_ = 0;
  int16_t first_margin_ = -1;
  int32_t at_ = 0;  // position of the unit being read
  bool sound_open_ = false;  // a sound began (1F4A) and its 1F6A has not come
  Piece piece_;
  bool gather_;
  // Text is gathered, with no line width and no colour: a piece goes out
  // as it is once the margin is reached.
  bool plain_output_;
  char gathered_[4096];
  size_t gathered_size_ = 0;
};

}  // namespace

void show_text(Reader& r, int lines) {
  if constexpr (config::full) {
    if (has_flag(r, DF_DUMP)) {
      dump_text(r);
      return;
    }
  }
  if (r.settings.cut_length > 0) {
    raw_copy(r);
    return;
  }
  int32_t start = cdtell(r);
  if (start == 0) return;
  std::vector<int32_t>& shown = r.render.shown;
  if (std::find(shown.begin(), shown.end(), start) != shown.end()) return;
  if (shown.size() < SHOWN_MAX) shown.push_back(start);
  Renderer(r, static_cast<int16_t>(lines)).run();
}

void clear_shown_positions(Reader& r) { r.render.shown.clear(); }

}  // namespace yomido
