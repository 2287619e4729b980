#include "reader/render/show_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/codeconv.h"
#include "reader/book/disc.h"
#include "reader/core/errors.h"
#include "reader/gaiji/gaiji_table.h"
#include "reader/gaiji/gaiji_text.h"
#include "reader/render/decoder.h"
#include "reader/render/decorations.h"
#include "reader/render/dump.h"
#include "reader/render/piece.h"
#include "reader/render/sjis_run.h"
#include "reader/state.h"

namespace yomido {
namespace {

// At most this many positions are remembered as shown in one command.
constexpr size_t SHOWN_MAX = 512;
// The raw copy reads and writes in blocks of this size.
constexpr size_t RAW_BLOCK = 512;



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

// The console writer: the decoder's events as the console's text, laid
// out in lines of line_width with margins and colour, in Shift-JIS.
//
// The text is gathered and written in blocks. Whatever else could write,
// to this stream or another, or end the command, finds everything gathered
// so far written first: a read that the reader's buffer cannot serve (it
// may retry, fail and report), every other read and seek, the colour
// sequences, the end. With debug lines on, which the reads write, each
// piece is written at once.
class ConsoleSink {
 public:
  explicit ConsoleSink(Reader& r)
      : r_(r),
        out_(r.io.output()),
        gather_(!debug_on(r)),
        plain_output_(gather_ && r.settings.line_width <= 0 && !has_flag(r, DF_COLOR)),
        line_end_(line_end_text(r)) {}
  ~ConsoleSink() { flush(); }
  ConsoleSink(const ConsoleSink&) = delete;
  ConsoleSink& operator=(const ConsoleSink&) = delete;

  // Runs of characters are taken straight into the gathered text while no
  // width, margin or colour has a say.
  bool takes_runs() const { return plain_output_; }
  bool at_margin(int16_t margin) const { return static_cast<int>(column_) >= margin; }
  // The characters from p on, at most `most`, into the gathered text (in
  // narrow text their narrow forms, one or two bytes each): as many as it
  // has room for and the column counts before it would wrap round.
  // Returns how many.
  size_t characters(const unsigned char* p, size_t most) {
    most = std::min(most, std::min(sizeof gathered_ - gathered_size_, size_t{0xFFFFu - column_}) / 2);
    size_t count, bytes;
    if (narrow_text(r_)) {
      count = narrow_run(r_, p, most, gathered_ + gathered_size_, bytes);
    } else {
      count = sjis_run(p, most, gathered_ + gathered_size_);
      bytes = 2 * count;
    }
    gathered_size_ += bytes;
    column_ = static_cast<uint16_t>(column_ + bytes);
    return count;
  }

  void before_read() { flush(); }

  void character(uint16_t code) {
    if (uint16_t sjis = plain_character(r_, code)) {
      const char two[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
      output(sjis >> 8 ? std::string_view(two, 2) : std::string_view(two + 1, 1));
      return;
    }
    other_code(code);
  }
  void other_code(uint16_t code) {
    code_text_.clear();
    gaiji_text(r_, code, code_text_);
    if (code_text_.size() <= Piece::CAPACITY) return output(code_text_);
    // Cut as a piece cuts it.
    piece_.clear();
    piece_.append(code_text_);
    output(piece_.text());
  }
  void english_text(std::string_view text) { output(text); }
  void english_gaiji(uint16_t code) {
    piece_.clear();
    if (auto replacement = gaiji_lookup(r_, code)) piece_.append(*replacement);
    else piece_.printf("[%X]", code);
    output(piece_.text());
  }

  void end_of_data() {
    if constexpr (config::full) emit("<<End of data>>\n");
  }
  void item_end(int32_t position) {
    if (flag(DF_COLOR)) attributes(0);
    // "\n<次項目:position>\n\n" in one piece.
    const std::string& before = SJ("\n<次項目:");
    char text[32];
    std::memcpy(text, before.data(), before.size());
    char* end = std::to_chars(text + before.size(), text + sizeof text - 3, position).ptr;
    std::memcpy(end, ">\n\n", 3);
    emit(std::string_view(text, static_cast<size_t>(end + 3 - text)));
    flush();
  }
  void line_end() {
    column_ = 0;
    emit(line_end_);
  }
  // The one-line stop of the conditional layout.
  void line_stop() {
    if (flag(DF_COLOR)) attributes(0);
  }

  void text_start() { markup_only(code::TEXT_START); }
  void text_end() {
    if (flag(DF_MARKUP)) emit(text_end_markup());
  }
  void attribute(unsigned code, uint16_t, bool) { markup_only(code); }
  void span_end(unsigned code) { markup_only(code); }
  void marker(unsigned code) {
    piece_.clear();
    markup_piece(r_, code, piece_);
    output(piece_.text());
  }
  // The margin in force from here on, in columns.
  void indent(int16_t margin, int32_t) { margin_ = margin; }
  void margin(uint16_t operand) {
    piece_.clear();
    margin_piece(r_, operand, piece_);
    markup_output();
  }
  void item_start(uint16_t operand) {
    piece_.clear();
    font_start_piece(r_, operand, piece_);
    markup_output();
  }
  void modification(std::optional<uint16_t> operand) {
    piece_.clear();
    attr_piece(r_, operand, piece_);
    output(piece_.text());
  }
  void font(std::optional<uint16_t> operand) {
    piece_.clear();
    font_piece(r_, operand, piece_);
    markup_output();
  }
  void font_hex(uint16_t operand) {
    piece_.clear();
    font_hex_piece(r_, operand, piece_);
    markup_output();
  }
  void commentary(uint16_t x, std::optional<uint16_t> y) {
    piece_.clear();
    commentary_piece(r_, x, y, piece_);
    output(piece_.text());
  }
  void reference_start() {
    piece_.clear();
    reference_start_piece(piece_);
    output(piece_.text());
  }
  void character_link(uint16_t character) {
    piece_.clear();
    character_link_piece(r_, character, piece_);
    output(piece_.text());
  }
  void link_start(unsigned code) {
    piece_.clear();
    link_start_piece(r_, code, piece_);
    output(piece_.text());
  }
  void next_figure(std::optional<uint16_t> x, uint16_t y) {
    piece_.clear();
    next_figure_piece(r_, x, y, piece_);
    output(piece_.text());
  }
  void inline_figure(uint16_t character, uint16_t second, uint16_t third) {
    piece_.clear();
    inline_figure_piece(r_, character, second, third, piece_);
    output(piece_.text());
  }
  template <class NextWord>
  void code_list(uint16_t count, NextWord next_word) {
    piece_.clear();
    code_list_piece(r_, count, next_word, piece_);
    output(piece_.text());
  }
  void color_graphic(const ColorGraphicRef& graphic) {
    piece_.clear();
    color_graphic_piece(r_, graphic, piece_);
    output(piece_.text());
  }
  void sound_start(const SoundRef& sound) {
    piece_.clear();
    sound_start_piece(r_, sound, piece_);
    output(piece_.text());
  }
  void sound_end() { link_end(0x1F6A); }
  void link_end(unsigned) {
    piece_.clear();
    link_end_piece(piece_);
    output(piece_.text());
  }
  void reference_end(unsigned code, int32_t position) {
    piece_.clear();
    reference_end_piece(r_, code, position, piece_);
    output(piece_.text());
  }
  void figure(uint16_t word, int32_t x, int32_t y, std::optional<int32_t> z) {
    piece_.clear();
    figure_piece(r_, word, x, y, z, piece_);
    output(piece_.text());
  }
  void figure_words(const uint16_t (&words)[5]) {
    piece_.clear();
    figure_words_piece(r_, words, piece_);
    output(piece_.text());
  }
  void figure_data(uint16_t first, uint16_t x, uint16_t y) {
    piece_.clear();
    figure_data_piece(r_, first, x, y, piece_);
    output(piece_.text());
  }
  void figure_start(std::optional<uint16_t> character) {
    piece_.clear();
    figure_start_piece(r_, character, piece_);
    output(piece_.text());
  }
  void figure_end() {
    piece_.clear();
    figure_end_piece(r_, piece_);
    output(piece_.text());
  }
  void sound(uint16_t first, uint16_t second, int32_t position) {
    piece_.clear();
    sound_piece(r_, first, second, position, piece_);
    output(piece_.text());
  }

 private:
  bool flag(uint32_t bit) const { return has_flag(r_, bit); }

  // Codes that write only in mark-up.
  void markup_only(unsigned code) {
    piece_.clear();
    markup_piece(r_, code, piece_);
    markup_output();
  }
  void markup_output() {
    if (flag(DF_MARKUP)) output(piece_.text());
  }

  void emit(std::string_view text) {
    if (!gather_) return out_.write(text);
    if ((text.size() == 1 || text.size() == 2) && gathered_size_ + 2 <= sizeof gathered_) {  // a character, a line end
      gathered_[gathered_size_] = text[0];
      if (text.size() == 2) gathered_[gathered_size_ + 1] = text[1];
      gathered_size_ += text.size();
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
  void attributes(uint16_t bits) {
    flush();
    set_attributes(r_, bits);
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
  uint16_t column_ = 0;
  int16_t margin_ = 0;  // the margin in force, as the decoder set it
  Piece piece_;
  std::string code_text_;  // the text of a code that other_code writes
  bool gather_;
  // Text is gathered, with no line width and no colour: a piece goes out
  // as it is once the margin is reached.
  bool plain_output_;
  std::string_view line_end_;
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
  ConsoleSink sink(r);
  decode_text(r, sink, lines);
}

void clear_shown_positions(Reader& r) { r.render.shown.clear(); }

}  // namespace yomido
