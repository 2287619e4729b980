/*
 * Chooses the user's character code from the environment and converts program text between CP932
 * and that code with iconv. CDCODE or the locale variables lead through choose_code to one
 * process-wide name, where an empty string stands for Shift-JIS. On the way out,
 * OutConverter::convert joins a held lead byte to the next piece, convert_all writes placeholders
 * as their texts, and convert_run calls iconv and may hold a new lead byte; pieces must therefore
 * come in order, with finish after the last. On the way in, both InConverter conversions share
 * convert_some and differ in what they do when iconv stops.
 */
#include "platform/console_code.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/private_characters.h"

namespace yomido {
namespace {

const iconv_t NO_ICONV = reinterpret_cast<iconv_t>(-1);

// Upper case, without "-", "_" and blanks, and without an iconv suffix such
// as "//TRANSLIT": the form in which code names are compared.
std::string comparable_name(std::string_view name) {
  // The suffix is cut before the folding, so "Shift_JIS//TRANSLIT" comes out as "SHIFTJIS".
  size_t suffix = name.find("//");
  if (suffix != std::string_view::npos) name = name.substr(0, suffix);
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// The gap between the two ranges holds the one-byte katakana (0xA1 to 0xDF). Every lead byte also
// lies in the trail range, so a byte's role is known only by walking from the start of a
// character.
bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool is_trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Converts a short text whole with a fresh descriptor; false when any part
// of it cannot be converted.
bool convert_whole(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == NO_ICONV) return false;
  // Bounds the result: a text that needs more than 256 bytes makes iconv fail and counts as not
  // convertible.
  char buffer[256];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = buffer;
  size_t room = sizeof buffer;
  // The second call, without input, writes whatever bytes return the code to its initial state, so
  // the result is complete by itself. On failure `out` keeps its old value.
  bool ok = iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &dst, &room) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (ok) out.assign(buffer, static_cast<size_t>(dst - buffer));
  return ok;
}

// A static inside the function is built at first use, so the name can be read or set even while
// other static objects are being constructed.
std::string& process_code() {
  static std::string code;
  return code;
}

}  // namespace

bool is_shift_jis_name(std::string_view name) {
  // Entries must stand in the form that comparable_name returns, upper case without "-" or "_", or
  // they would never match.
  static const char* const names[] = {"SHIFTJIS", "SJIS",  "MSKANJI", "CSSHIFTJIS",
                                      "CP932",    "MS932", "WINDOWS31J", "CSWINDOWS31J"};
  std::string n = comparable_name(name);
  for (const char* known : names) {
    if (n == known) return true;
  }
  return false;
}

bool code_is_known(const std::string& name) {
  if (name.empty()) return false;
  iconv_t out = iconv_open(name.c_str(), INSIDE_CODE);
  if (out == NO_ICONV) return false;
  iconv_close(out);
  iconv_t in = iconv_open(INSIDE_CODE, name.c_str());
  if (in == NO_ICONV) return false;
  iconv_close(in);
  return true;
}

std::string code_of_locale_name(std::string_view locale) {
  size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return "";
  std::string_view codeset = locale.substr(dot + 1);
  // Drops a modifier: "ja_JP.eucJP@x" leaves "eucJP". Without an "@", find gives npos and substr
  // keeps the whole.
  codeset = codeset.substr(0, codeset.find('@'));
  std::string n = comparable_name(codeset);
  if (n == "UTF8") return "UTF-8";
  if (n == "EUCJP" || n == "UJIS") return "EUC-JP";
  return "";
}

std::string iconv_name(const std::string& name) {
  std::string n = comparable_name(name);
  // The Microsoft form is chosen only when this iconv has it; otherwise the name goes back exactly
  // as it was given.
  if ((n == "EUCJP" || n == "UJIS" || n == "CSEUCPKDFMTJAPANESE") && code_is_known("EUC-JP-MS")) return "EUC-JP-MS";
  return name;
}

CodeChoice choose_code(const char* cdcode, const char* lc_all, const char* lc_ctype, const char* lang) {
  CodeChoice choice;
  if (cdcode && *cdcode) {
    // Returns the empty choice, with `unknown` still false: Shift-JIS asked for by name is not an
    // error.
    if (is_shift_jis_name(cdcode)) return choice;
    if (code_is_known(cdcode)) {
      choice.name = iconv_name(cdcode);
    } else {
      choice.unknown = true;
      choice.unknown_value = cdcode;
    }
    return choice;
  }
  for (const char* locale : {lc_all, lc_ctype, lang}) {
    if (locale && *locale) {
      // The first variable that is set decides, even when it yields "": LC_ALL=C with
      // LANG=ja_JP.UTF-8 gives Shift-JIS, and LANG is not looked at.
      choice.name = iconv_name(code_of_locale_name(locale));
      return choice;
    }
  }
  return choice;
}

// Asked with the locale in use: a statically linked C library's
// nl_langinfo_l answers for the thread's locale, not for the one it is given.
std::string locale_codeset(locale_t locale) {
  locale_t previous = uselocale(locale);
  // Copied into a string before the switch back, because the storage that nl_langinfo returns need
  // not outlive a change of locale.
  std::string codeset = nl_langinfo(CODESET);
  uselocale(previous);
  return codeset;
}

CodeChoice choose_code_from_environment() {
  const char* cdcode = std::getenv("CDCODE");
  const char* lc_all = std::getenv("LC_ALL");
  const char* lc_ctype = std::getenv("LC_CTYPE");
  const char* lang = std::getenv("LANG");
  CodeChoice choice = choose_code(cdcode, lc_all, lc_ctype, lang);
  // A CDCODE that is set ends the search even when the name is empty (Shift-JIS or unknown), so
  // the locale never overrides it.
  if ((cdcode && *cdcode) || !choice.name.empty()) return choice;
  // A locale name without its code ("ja_JP") has the code that the installed
  // locale defines; ask the C library without changing the program's locale.
  const char* locale = nullptr;
  for (const char* l : {lc_all, lc_ctype, lang}) {
    if (l && *l) {
      locale = l;
      break;
    }
  }
  // A name with a "." has already stated its code, and choose_code found it to be neither UTF-8
  // nor EUC-JP.
  if (!locale || std::string_view(locale).find('.') != std::string_view::npos) return choice;
  if (locale_t loc = newlocale(LC_CTYPE_MASK, locale, static_cast<locale_t>(0))) {
    // The leading "." gives the bare codeset the shape of a locale name, which code_of_locale_name
    // expects.
    choice.name = iconv_name(code_of_locale_name("." + locale_codeset(loc)));
    freelocale(loc);
  }
  return choice;
}

std::string unknown_code_message(const std::string& program, const std::string& value) {
  std::string shown;
  for (char c : value) {
    unsigned char b = static_cast<unsigned char>(c);
    // A control byte, such as a newline or an escape, shows as "?", so the value can neither break
    // the line nor steer the terminal with it. Bytes from 0x80 up are kept.
    shown += (b < 0x20 || b == 0x7F) ? '?' : c;
  }
  return program + ": CDCODE=" + shown + ": unknown character code; using Shift-JIS\n";
}

void setup_console_code(const std::string& program) {
  CodeChoice choice = choose_code_from_environment();
  if (choice.unknown) {
    std::string line = unknown_code_message(program, choice.unknown_value);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  set_console_code(choice.name);
}

const std::string& console_code() { return process_code(); }
void set_console_code(const std::string& name) { process_code() = name; }

// ---------------------------------------------------------------------------

OutConverter::OutConverter(const std::string& code) : cd_(iconv_open(code.c_str(), INSIDE_CODE)) {
  // Tries U+FFFD, then a "?" converted to the user's code, and last a plain "?" byte, so
  // replacement_ is never empty.
  if (!convert_whole(code.c_str(), "UTF-8", "\xEF\xBF\xBD", replacement_) &&
      !convert_whole(code.c_str(), "UTF-8", "?", replacement_)) {
    replacement_ = "?";
  }
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
  std::string converted;
  // Tested on all 128 ASCII bytes at once; one that changes or fails turns off the shortcut in
  // convert_run.
  ascii_passes_ = convert_whole(code.c_str(), INSIDE_CODE, ascii, converted) && converted == ascii;
  // A code that needs no bytes to return to its initial state after a
  // kana (UTF-8, EUC-JP; unlike ISO-2022-JP) needs no reset after a piece.
  stateless_ = false;
  // The probe has its own descriptor so that cd_ stays in its initial state. convert_whole would
  // not do here, as its result does not show which bytes came from the reset.
  iconv_t probe = iconv_open(code.c_str(), INSIDE_CODE);
  if (probe != NO_ICONV) {
    char in[] = "\x82\xA0";
    char buffer[64];
    char* src = in;
    size_t left = 2;
    char* dst = buffer;
    size_t room = sizeof buffer;
    if (iconv(probe, &src, &left, &dst, &room) != static_cast<size_t>(-1)) {
      char* before = dst;
      stateless_ = iconv(probe, nullptr, nullptr, &dst, &room) != static_cast<size_t>(-1) && dst == before;
    }
    iconv_close(probe);
  }
}

OutConverter::~OutConverter() {
  if (cd_ != NO_ICONV) iconv_close(cd_);
}

void OutConverter::convert(std::string_view sjis, std::string& out) {
  if (cd_ == NO_ICONV) {
    out.append(sjis);
    return;
  }
  if (holding_) {
    // An empty piece brings no trail byte, so the lead byte stays held.
    if (sjis.empty()) return;
    // Cleared before the conversion, which may set it again: after a held 0x82, the piece A0 82 is
    // joined to 82 A0 82, whose last byte is held in turn.
    holding_ = false;
    std::string joined(1, lead_);
    joined.append(sjis);
    convert_all(joined, out);
    return;
  }
  convert_all(sjis, out);
}

void OutConverter::finish(std::string& out) {
  if (!holding_) return;
  holding_ = false;
  out += replacement_;
}

void OutConverter::reset_state(std::string& out) {
  if (stateless_) return;
  char buffer[64];
  char* dst = buffer;
  size_t room = sizeof buffer;
  iconv(cd_, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<size_t>(dst - buffer));
}

void OutConverter::convert_all(std::string_view in, std::string& out) {
  if (!private_ || private_->empty()) {
    convert_run(in, out);
    return;
  }
  // Walks the text character by character: a trail byte may look like a
  // placeholder's lead byte.
  size_t run = 0;
  // Bytes from `run` up to `i` are passed over but not yet converted; they go to iconv in one call
  // when a placeholder or the end is reached.
  size_t i = 0;
  while (i < in.size()) {
    auto b = static_cast<unsigned char>(in[i]);
    if (!is_lead(b) || i + 1 == in.size() || !is_trail(static_cast<unsigned char>(in[i + 1]))) {
      ++i;
      continue;
    }
    if (const std::string* text = private_->text_of(b, static_cast<unsigned char>(in[i + 1]))) {
      if (i > run) convert_run(in.substr(run, i - run), out);
      // Appended as it stands, without iconv, so the text must already be in the user's code.
      out += *text;
      run = i + 2;
    }
    i += 2;
  }
  if (run < in.size()) convert_run(in.substr(run), out);
}

void OutConverter::convert_run(std::string_view in, std::string& out) {
  if (ascii_passes_) {
    size_t i = 0;
    while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    if (i == in.size()) {
      out.append(in);
      return;
    }
  }
  size_t used = out.size();
  // A first guess only: a run of 10 bytes gets 56 bytes of room, and E2BIG enlarges it.
  out.resize(used + in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  // At least doubles the string. This may move its storage, so the loop works out `dst` afresh
  // from `used` each time.
  auto grow = [&](size_t at_least) {
    out.resize(out.size() + std::max(at_least, out.size()));
  };
  // Everything in `out` before `used` is finished. iconv moves `src` and `left` past what it
  // converted even when it stops, so the next turn goes on from there.
  while (left > 0) {
    char* dst = out.data() + used;
    size_t room = out.size() - used;
    size_t rc = iconv(cd_, &src, &left, &dst, &room);
    used = static_cast<size_t>(dst - out.data());
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      grow(64);
      continue;
    }
    auto* p = reinterpret_cast<unsigned char*>(src);
    if (errno == EINVAL && left == 1 && is_lead(p[0])) {
      // The piece ends after a lead byte: its trail byte comes with the next.
      holding_ = true;
      lead_ = static_cast<char>(p[0]);
      break;
    }
    // Not valid Shift-JIS, or a character that the user's code lacks: one
    // replacement for the character, and on after it. A lead byte followed
    // by an ASCII byte that does not complete a character stands alone, so
    // the ASCII byte is kept.
    size_t skip = 1;
    if (left >= 2 && is_lead(p[0]) && is_trail(p[1])) {
      std::string ignored;
      if (p[1] >= 0x80 || convert_whole("UTF-8", INSIDE_CODE, std::string_view(src, 2), ignored)) skip = 2;
    }
    src += skip;
    left -= skip;
    std::string tail;
    // replacement_ was converted from the initial state, so the code must be back in that state
    // before it is written.
    reset_state(tail);
    tail += replacement_;
    if (out.size() - used < tail.size()) grow(tail.size());
    out.replace(used, tail.size(), tail);
    used += tail.size();
  }
  out.resize(used);
  reset_state(out);
}

// ---------------------------------------------------------------------------

InConverter::InConverter(const std::string& code)
    : cd_(code.empty() ? NO_ICONV : iconv_open(INSIDE_CODE, code.c_str())), code_(code) {}

InConverter::~InConverter() {
  if (cd_ != NO_ICONV) iconv_close(cd_);
  if (measure_ != NO_ICONV) iconv_close(measure_);
}

size_t InConverter::character_length(std::string_view user) {
  // Opened on first need, since only convert_replacing measures characters. Naming the byte order
  // keeps iconv from writing a byte order mark, which would fill the four bytes of `one`.
  if (measure_ == NO_ICONV) measure_ = iconv_open("UTF-32LE", code_.c_str());
  if (measure_ == NO_ICONV || user.empty()) return 1;
  iconv(measure_, nullptr, nullptr, nullptr, nullptr);
  char one[4];
  char* src = const_cast<char*>(user.data());
  size_t left = user.size();
  char* dst = one;
  size_t room = sizeof one;
  // Room for one character only: iconv stops after it.
  iconv(measure_, &src, &left, &dst, &room);
  // What iconv consumed to fill the one UTF-32 unit is the character's length; its return value is
  // not needed, as stopping for lack of room is expected here.
  size_t used = user.size() - left;
  return dst == one + sizeof one && used > 0 ? used : 1;
}

bool InConverter::convert_some(std::string& out, size_t& used, char*& src, size_t& left) {
  while (left > 0) {
    char* dst = out.data() + used;
    size_t room = out.size() - used;
    size_t rc = iconv(cd_, &src, &left, &dst, &room);
    // Updated before the result is tested, so the part converted before an error is kept.
    used = static_cast<size_t>(dst - out.data());
    if (rc != static_cast<size_t>(-1)) return true;
    if (errno != E2BIG) return false;
    out.resize(out.size() * 2);
  }
  return true;
}

std::string InConverter::convert_replacing(std::string_view user, std::string_view replacement,
                                           size_t* replaced) {
  if (replaced) *replaced = 0;
  if (!converts()) return std::string(user);
  // The descriptor serves many texts, so any state left by the last one is cleared first.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  std::string out(user.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(user.data());
  size_t left = user.size();
  size_t used = 0;
  // errno still comes from convert_some when it is tested below; character_length calls iconv
  // itself and may change it, so it must run after that test.
  while (!convert_some(out, used, src, left)) {
    // A character cut off at the end is one character too.
    size_t skip = errno == EINVAL ? left : std::min(left, character_length(std::string_view(src, left)));
    src += skip;
    left -= skip;
    if (out.size() - used < replacement.size()) out.resize(out.size() + replacement.size() + 16);
    out.replace(used, replacement.size(), replacement);
    used += replacement.size();
    if (replaced) ++*replaced;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return out;
}

std::string InConverter::convert(std::string_view user, std::string* tail) {
  if (tail) tail->clear();
  if (!converts()) return std::string(user);
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  std::string out(user.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(user.data());
  size_t left = user.size();
  size_t used = 0;
  bool marked = false;
  if (!convert_some(out, used, src, left)) {
    // A piece that ends inside a character hands those bytes back, as long
    // as they can be the start of one character.
    if (errno == EINVAL && tail && left < 16) tail->assign(src, left);
    else marked = true;
  }
  // Cut to the converted part before the mark is added, so that the mark is the last byte of the
  // result.
  out.resize(used);
  if (marked) out += UNCONVERTIBLE_MARK;
  return out;
}

}  // namespace yomido
