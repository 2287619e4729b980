// The character code of the user's side: the console, the -O file, typed
// keywords and command lines. Inside, every program text is Shift-JIS
// (CP932, the NEC/Windows form); the conversion happens only here, at the
// edge, with the C library's iconv.
//
// The code is chosen once at start-up (CDCODE, else the locale) and set as
// the process's console code; every OutputStream made after that converts to
// it. When the user's code is Shift-JIS, nothing is converted: the bytes go
// out and come in exactly as they are.
#pragma once

#include <iconv.h>
#include <locale.h>

#include <string>
#include <string_view>

namespace yomido {

class PrivateCharacters;

// The iconv name of the code inside the programs.
inline constexpr const char* INSIDE_CODE = "CP932";

// Whether a code name is one of the names of Shift-JIS (SHIFT_JIS, SJIS,
// CP932, MS_KANJI, WINDOWS-31J...), in any case, with or without "-"/"_".
bool is_shift_jis_name(std::string_view name);

// Whether iconv can convert between the name and the inside code, both ways.
bool code_is_known(const std::string& name);

// The code that a locale name (LC_ALL / LC_CTYPE / LANG form, such as
// "ja_JP.UTF-8" or "ja_JP.eucJP") names, when that is UTF-8 or EUC-JP:
// "UTF-8" or "EUC-JP"; otherwise "" (Shift-JIS).
std::string code_of_locale_name(std::string_view locale);

// The code (CODESET) that a locale defines, as the C library names it.
std::string locale_codeset(locale_t locale);

// The iconv name under which a code is converted: EUC-JP becomes EUC-JP-MS,
// its Microsoft form, which maps every character of CP932's JIS X 0208 rows
// to the same JIS code (plain EUC-JP goes through Unicode and loses "～" and
// "－"); every other name stays.
std::string iconv_name(const std::string& name);

// The user's code as the environment gives it.
struct CodeChoice {
  std::string name;          // iconv_name() of the code; "" means Shift-JIS (no conversion)
  std::string unknown_value; // the CDCODE value when iconv does not know it
  bool unknown = false;
};

// CDCODE when it is set and not empty (a Shift-JIS name gives ""; an unknown
// name gives "" and is reported in the result); otherwise the code of the
// locale: the first of LC_ALL, LC_CTYPE, LANG that is set and not empty,
// when its code is UTF-8 or EUC-JP; otherwise Shift-JIS.
CodeChoice choose_code(const char* cdcode, const char* lc_all, const char* lc_ctype, const char* lang);
CodeChoice choose_code_from_environment();

// The one line that tells the user that CDCODE names no known code.
std::string unknown_code_message(const std::string& program, const std::string& value);

// Chooses the code from the environment, writes the unknown-code line to
// standard error when needed, and sets the process's console code.
// Called once at start-up by each program, before any stream is made.
void setup_console_code(const std::string& program);

// The process's console code: "" (Shift-JIS, the default) or an iconv name.
const std::string& console_code();
void set_console_code(const std::string& name);

// Shift-JIS program text to the user's code. Text may arrive in pieces that
// split a double-byte character, so a lead byte at the end of a piece is held
// until the next piece. A byte sequence that is not valid Shift-JIS, or a
// character that the user's code cannot show, becomes the code's replacement
// character (U+FFFD in UTF-8) and the conversion goes on after it. ASCII,
// and so every escape sequence, passes unchanged.
class OutConverter {
 public:
  explicit OutConverter(const std::string& code);  // a known, non-Shift-JIS code
  ~OutConverter();
  OutConverter(const OutConverter&) = delete;
  OutConverter& operator=(const OutConverter&) = delete;

  // Appends the conversion of one piece to out.
  void convert(std::string_view sjis, std::string& out);
  // A held lead byte that no trail byte followed becomes the replacement.
  void finish(std::string& out);
  bool holding() const { return holding_; }
  const std::string& replacement() const { return replacement_; }
  // The placeholders of `characters` are written as their texts (null:
  // none are).
  void use_private_characters(const PrivateCharacters* characters) { private_ = characters; }

 private:
  void convert_all(std::string_view sjis, std::string& out);
  // convert_all for text in which no placeholder stands.
  void convert_run(std::string_view sjis, std::string& out);
  void reset_state(std::string& out);

  iconv_t cd_;
  std::string replacement_;
  bool ascii_passes_ = false;  // ASCII bytes come out as themselves
  bool stateless_ = false;     // no shift state to end after a piece
  bool holding_ = false;
  char lead_ = 0;
  const PrivateCharacters* private_ = nullptr;
};

// The user's text to Shift-JIS. A text that cannot be converted whole (a
// byte sequence that is not valid in the user's code, or a character that
// Shift-JIS does not have) is converted up to that point and ends in one lone
// Shift-JIS lead byte: a keyword search then stops with its bad-character
// error, as for a Shift-JIS word cut inside a character, instead of searching
// for a key the user did not type.
class InConverter {
 public:
  explicit InConverter(const std::string& code);  // "" : no conversion
  ~InConverter();
  InConverter(const InConverter&) = delete;
  InConverter& operator=(const InConverter&) = delete;

  bool converts() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts a whole text.
  std::string convert(std::string_view user) { return convert(user, nullptr); }
  // Converts a piece of a longer text: when the piece ends inside a
  // character, those bytes are not converted but handed back in *tail, so
  // that they can begin the next piece.
  std::string convert(std::string_view user, std::string* tail);

  // Converts a whole text in which each character that cannot be converted
  // (and each byte that is not valid in the user's code) becomes
  // `replacement`; *replaced, when given, receives their count.
  std::string convert_replacing(std::string_view user, std::string_view replacement, size_t* replaced = nullptr);

 private:
  // The length of the character at the start of the text: 1 when it is
  // not a valid character of the user's code.
  size_t character_length(std::string_view user);
  // Converts as much of the input as iconv takes, growing `out` as needed.
  // True when all of it was converted; otherwise errno says why iconv
  // stopped at `src`.
  bool convert_some(std::string& out, size_t& used, char*& src, size_t& left);

  iconv_t cd_;
  iconv_t measure_ = reinterpret_cast<iconv_t>(-1);  // the user's code to UTF-32
  std::string code_;
};

// The byte that marks a text that could not be converted.
inline constexpr char UNCONVERTIBLE_MARK = '\x81';

}  // namespace yomido
