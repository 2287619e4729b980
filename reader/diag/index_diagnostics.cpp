// The index diagnostics: -T surveys the control codes of a part of the text
// and learns how many argument words each takes; -Q dumps the pages of an
// index entry by entry and checks their order and grouping.
#include "reader/diag/index_diagnostics.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codeconv.h"
#include "reader/book/format.h"
#include "reader/book/disc.h"
#include "reader/book/index_directory.h"
#include "reader/book/media.h"
#include "reader/search/index_walk.h"
#include "reader/search/normalise.h"
#include "reader/state.h"

namespace yomido {

namespace {

// index_id names the area being examined while a diagnostic runs, and the
// conditional layout holds for -Q only: both are put back however the
// command ends, so that a later search runs in its own mode.
class DiagnosticScope {
 public:
  DiagnosticScope(Reader& r, int32_t id, bool clears_conditional)
      : r_(r), index_id_(r.settings.index_id), clears_conditional_(clears_conditional) {
    r.settings.index_id = static_cast<int16_t>(id);
  }
  ~DiagnosticScope() {
    r_.settings.index_id = index_id_;
    if (clears_conditional_) set_flag(r_, DF_CONDITIONAL, false);
  }
  DiagnosticScope(const DiagnosticScope&) = delete;
  DiagnosticScope& operator=(const DiagnosticScope&) = delete;

 private:
  Reader& r_;
  int16_t index_id_;
  bool clears_conditional_;
};

// Goes to the start page of the area. An area the book lacks has start page
// 0, which the page seek reports (error 8); when errors are ignored there
// is nothing to examine, and false ends the diagnostic.
bool seek_area(Reader& r, int32_t start) {
  seek_page(r, start);
  return start > 0;
}

// ---- -T --------------------------------------------------------------------

constexpr unsigned CONTROL_BASE = 0x1F00;
constexpr unsigned FIRST_CHARACTER = 0x2000;
constexpr int16_t NO_COUNT = -1;
// Each page of the area gives the survey this many words to read.
constexpr int64_t WORDS_PER_PAGE = 1024;
// The answer typed for a code is read from a line of at most this many
// characters.
constexpr int ANSWER_CHARS = 15;
// The operand words of a colour graphic (1F4D) and of a sound (1F4A).
constexpr int16_t COLOR_GRAPHIC_WORDS = 9;
constexpr int16_t SOUND_WORDS = 8;
constexpr int16_t BCD_REFERENCE_WORDS = 3;
// The largest count the survey keeps; a larger answer is taken as this.
constexpr int16_t MAX_COUNT = 0x7FFF;

// The argument words of each control code as the survey starts out.
std::array<int16_t, 256> initial_code_args() {
  std::array<int16_t, 256> t;
  t.fill(NO_COUNT);
  auto set = [&](std::initializer_list<unsigned> codes, int16_t n) {
    for (unsigned c : codes) t[c & 0xFF] = n;
  };
  auto range = [&](unsigned from, unsigned to, int16_t n) {
    for (unsigned c = from; c <= to; ++c) t[c & 0xFF] = n;
  };
  range(0x1F02, 0x1F07, 0);
  range(0x1F0A, 0x1F0C, 0);
  range(0x1F0E, 0x1F13, 0);
  set({0x1F43, 0x1F4A, 0x1F4E, 0x1F61, 0x1F65, 0x1F68, 0x1F6D}, 0);
  range(0x1FE1, 0x1FE3, 0);
  set({0x1FE5}, 0);
  set({0x1F09, 0x1F41, 0x1F45, 0x1FE4}, 1);
  set({0x1F31, 0x1F49, 0x1F51, 0x1F52, 0x1F6E}, 3);
  range(0x1F62, 0x1F64, 3);
  range(0x1F69, 0x1F6C, 3);
  set({0x1F48, 0x1F4B, 0x1F4C}, 5);
  return t;
}

std::array<int16_t, 256>& code_args(Reader& r) {
  auto& table = r.search.code_arg_table;
  if (!table) table = initial_code_args();
  return *table;
}

// The user's answer for a code without a count: the decimal number at the
// start of a line of standard input. A line without a number, the end of
// input, or a negative number gives 0, so that the survey always moves on.
int16_t ask_count() {
  char line[ANSWER_CHARS + 1];
  if (!std::fgets(line, sizeof line, stdin)) return 0;
  long long n = std::strtoll(line, nullptr, 10);
  if (n < 0) return 0;
  return n > MAX_COUNT ? MAX_COUNT : static_cast<int16_t>(n);
}

// Whether the file being read is at its end (or no file is open).
bool at_end_of_file(Reader& r) {
  ReadFile* file = r.book.file(r.book.current_handle);
  if (!file) return true;
  int64_t size = file->size();
  if (size < 0) return false;
  return file->tell() >= size;
}

// A word that is neither a character nor a control code: the words around
// it, with ">" right before it. `after` is the position after the word.
void show_stray_word(Reader& r, int32_t after) {
  OutputStream& out = r.io.output();
  cdseek(r, after - 10, 0);
  out.printf("%ld: ", static_cast<long>(after - 10));
  for (int i = 0; i < 13; ++i) out.printf("%04X%c", cdword(r), i == 3 ? '>' : ' ');
  out.put('\n');
  cdseek(r, after, 0);
}

// ---- -Q --------------------------------------------------------------------

constexpr int KEY_BUFFER = 512;

// The key of an entry: `length` bytes at the current position, shown on
// standard output.
std::string read_entry_key(Reader& r, int length) {
  std::string key(static_cast<size_t>(length), '\0');
  for (char& c : key) c = static_cast<char>(cdbyte(r));
  print_key(r, r.io.out, key);
  return key;
}

// The previous key: that of the previous upper entry, or of the group head
// whose members are being read. Empty is all zero bytes.
struct PreviousKey {
  std::array<char, KEY_BUFFER> bytes{};
  void clear() { bytes.fill('\0'); }
  void set(const std::string& key) {
    clear();
    std::memcpy(bytes.data(), key.data(), std::min(key.size(), bytes.size() - 1));
  }
  std::string text() const { return std::string(bytes.data(), strnlen(bytes.data(), bytes.size())); }
};

// With errors ignored, reads past the end of the book give 0 and move
// nowhere. An entry (or a page) that was read without moving lies past the
// end: the dump ends there rather than report a failed read for every byte
// that a damaged count or key length names.
bool past_the_end(Reader& r, int32_t at) { return at >= 0 && cdtell(r) == at; }

void write_reference(Reader& r, const char* format) {
  r.io.output().printf(format, static_cast<long>(read_position(r)));
}

// An upper page: each key with its child page; a key that does not sort
// after the one before it is reported.
// Each page's dump returns false when it ran past the end of the book.
bool dump_upper_page(Reader& r, int32_t page, PreviousKey& previous) {
  OutputStream& out = r.io.output();
  int length = cdbyte(r);
  unsigned count = cdword(r);
  out.printf(", length=%d, num=%d\n", length, static_cast<int>(count));
  for (unsigned i = 0; i < count; ++i) {
    int32_t at = cdtell(r);
    std::string key = read_entry_key(r, length);
    out.printf(" %ld\n", static_cast<long>(cddword(r)));
    if (std::memcmp(previous.bytes.data(), key.data(), key.size()) >= 0) {
      std::string raw = key.substr(0, key.find('\0'));
      r.io.err.printf("%s has same entry in page %ld\n", raw.c_str(), static_cast<long>(page));
    }
    previous.set(key);
    if (past_the_end(r, at)) return false;
  }
  previous.clear();
  return true;
}

bool dump_leaf_page(Reader& r, PreviousKey& previous) {
  cdbyte(r);
  unsigned count = cdword(r);
  r.io.output().printf(", num=%d\n", static_cast<int>(count));
  for (unsigned i = 0; i < count; ++i) {
    int32_t at = cdtell(r);
    read_entry_key(r, cdbyte(r));
    write_reference(r, "-> %ld,");
    write_reference(r, "-> %ld\n");
    if (past_the_end(r, at)) return false;
  }
  previous.clear();
  return true;
}

// A kana group's member whose folded key is not its group head's key.
void report_member(Reader& r, int32_t page, const PreviousKey& head, std::string& member) {
  std::string folded = normalise_kana(r, member);
  r.search.normal_key = folded;
  size_t n = member.size();
  if (std::strncmp(head.bytes.data(), folded.c_str(), n) == 0) return;
  OutputStream& err = r.io.err;
  err.printf("\npage %ld\n", static_cast<long>(page));
  print_key(r, err, head.text());
  err.put('\n');
  print_key(r, err, member);
  err.put('\n');
  print_key(r, err, folded);
  err.put('\n');
}

bool dump_grouped_page(Reader& r, int32_t page, PreviousKey& previous, int& members_left) {
  OutputStream& out = r.io.output();
  bool conditional = has_flag(r, DF_CONDITIONAL);
  bool odd = (r.settings.index_id & 1) != 0;
  cdbyte(r);
  unsigned count = cdword(r);
  out.printf(", num=%d\n", static_cast<int>(count));
  for (unsigned i = 0; i < count; ++i) {
    int32_t at = cdtell(r);
    int type = cdbyte(r);
    out.printf("%02X:", type);
    switch (type) {
      case entry::PLAIN:
        read_entry_key(r, cdbyte(r));
        write_reference(r, "-> %ld,");
        write_reference(r, "-> %ld\n");
        break;
      case entry::GROUP_HEAD: {
        int length = cdbyte(r);
        if (conditional) out.printf("[%X]", cdword(r));
        members_left = static_cast<int>(cdword(r));
        int members = members_left;
        previous.set(read_entry_key(r, length));
        if (conditional && !odd) write_reference(r, "-> %ld,");
        out.printf(SJ(" %d 個\n").c_str(), members);
        break;
      }
      case entry::MEMBER:
        --members_left;
        if (conditional) {
          if (odd) {
            write_reference(r, "-> %ld\t");
            write_reference(r, "-> %ld\n");
          } else {
            write_reference(r, "-> %ld\n");
          }
        } else {
          std::string key = read_entry_key(r, cdbyte(r));
          report_member(r, page, previous, key);
          write_reference(r, "-> %ld,");
          write_reference(r, "-> %ld\n");
        }
        break;
      default:
        r.io.err.printf(SJ("\n変なＩＤ at page %ld, pos %ld, %02X\n").c_str(), static_cast<long>(page),
                        static_cast<long>(cdtell(r)), type);
        break;
    }
    if (past_the_end(r, at)) return false;
  }
  if (members_left != 0) {
    out.write(SJ("次ページに継続します\n"));
  } else {
    previous.clear();
  }
  return true;
}

}  // namespace

void survey_text_codes(Reader& r, int32_t id) {
  DiagnosticScope scope(r, id, false);
  std::array<int16_t, 256>& args = code_args(r);
  std::array<int32_t, 256> first_seen;
  first_seen.fill(-1);

  int32_t start = find_index(r, r.settings.index_id);
  if (!seek_area(r, start)) return;
  int64_t budget = static_cast<int64_t>(r.book.index_page_count) * WORDS_PER_PAGE;
  r.io.output().printf("ID=%02X, from %ld(%ld pages), flag=%lx\n",
                       static_cast<unsigned>(static_cast<uint16_t>(r.settings.index_id)), static_cast<long>(start),
                       static_cast<long>(r.book.index_page_count), static_cast<unsigned long>(all_flags(r)));

  bool heibonsha = has_flag(r, DF_HEIBONSHA);
  bool media = media_layout(r);
  args[0x44] = heibonsha ? 7 : 5;
  args[0xE0] = heibonsha ? 0 : 1;
  if (has_flag(r, DF_T_NO_DEFAULTS)) args.fill(NO_COUNT);

  OutputStream& err = r.io.err;
  bool sound_open = false;  // as the renderer reads 1F4A and 1F6A
  while (budget > 0) {
    unsigned w = cdword(r);
    --budget;
    if (w >= FIRST_CHARACTER) continue;
    if (at_end_of_file(r)) {
      err.printf("End of file, %lld(%lld page)left.\n", static_cast<long long>(budget * 2),
                 static_cast<long long>(budget / WORDS_PER_PAGE));
      break;
    }
    if (w >= CONTROL_BASE) {
      unsigned k = w & 0xFF;
      int32_t p = cdtell(r);
      if (k == 0x4D && media && read_color_graphic_ref(r)) {
        args[k] = COLOR_GRAPHIC_WORDS;
        cdseek(r, p, 0);
      } else if (k == 0x4A && media) {
        sound_open = read_sound_ref(r).has_value();
        args[k] = sound_open ? SOUND_WORDS : 0;
        cdseek(r, p, 0);
      } else if (k == 0x6A && media) {
        // A sound's end has no operand; otherwise a reference follows.
        args[k] = sound_open ? 0 : BCD_REFERENCE_WORDS;
        sound_open = false;
      } else if (k == 0x4D || k == 0x32 || k == 0x42) {
        unsigned next = cdword(r);
        if (k == 0x4D) args[k] = static_cast<int16_t>((next & 0xFF) + 1);
        else args[k] = next < FIRST_CHARACTER ? 2 : 0;
        cdseek(r, p, 0);
      }
      bool first = first_seen[k] < 0;
      if (first) {
        err.printf("%ld: %04X ", static_cast<long>(p - 2), w);
        for (int i = 0; i < 7; ++i) err.printf("%04X ", cdword(r));
      }
      if (args[k] < 0) {
        r.io.output().flush();
        err.flush();
        args[k] = ask_count();
      } else if (first) {
        err.printf("%d\n", args[k]);
      }
      if (first) first_seen[k] = p - 2;
      budget -= args[k];
      cdseek(r, p + 2 * args[k], 0);
    } else if (w != 0) {
      show_stray_word(r, cdtell(r));
    }
  }

  OutputStream& out = r.io.output();
  for (unsigned k = 0; k < 256; ++k) {
    if (first_seen[k] < 0) continue;
    out.printf("%04X: %d (%ld)\n", CONTROL_BASE + k, args[k], static_cast<long>(first_seen[k]));
  }
}

void dump_index(Reader& r, int32_t id) {
  DiagnosticScope scope(r, id, true);
  PreviousKey previous;
  int32_t start = find_index(r, r.settings.compound_number > 0 ? 0xFF : r.settings.index_id);
  if ((r.settings.index_id & 0xD0) == 0x80) set_flag(r, DF_CONDITIONAL, true);
  if (start == 0 && !seek_area(r, start)) return;

  OutputStream& out = r.io.output();
  int members_left = 0;
  int32_t pages = r.book.index_page_count;
  for (int32_t i = 0; i < pages && start <= INT32_MAX - i; ++i) {
    int32_t page = start + i;
    seek_page(r, page);
    int32_t at = cdtell(r);
    int page_id = cdbyte(r);
    // A page count that outruns the book ends the dump at its end.
    if (past_the_end(r, at)) break;
    out.printf("Page %ld, i=%02X", static_cast<long>(page), page_id);
    bool go_on = true;
    switch (page_kind(page_id)) {
      case PageKind::upper: go_on = dump_upper_page(r, page, previous); break;
      case PageKind::leaf: go_on = dump_leaf_page(r, previous); break;
      case PageKind::grouped: go_on = dump_grouped_page(r, page, previous, members_left); break;
      case PageKind::other:
        r.io.err.printf(SJ("\n変なページＩＤ %ld %02X\n").c_str(), static_cast<long>(page), page_id);
        break;
    }
    if (!go_on) break;
  }
}

}  // namespace yomido
