/*
 * Reads terminal lines through libedit while the thread temporarily uses a locale whose character
 * code matches the console's. Opening an editor first finds that locale, then builds the history
 * and the editor inside it; without such a locale there is no editor. Later reads and the teardown
 * enter the same locale again and leave it when done. The prompt and the library handles share one
 * heap object, which the prompt callback reaches through libedit's client data pointer.
 */
#include "platform/line_editor.h"

#include <histedit.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console_code.h"

namespace yomido {
namespace {

// The editor needs the C library to know the console's characters (their
// bytes and widths); the program itself runs in the "C" locale. So the
// locale of the console code is made the thread's locale only while the
// editor works.
class LocaleScope {
 public:
  explicit LocaleScope(locale_t locale) : previous_(uselocale(locale)) {}
  ~LocaleScope() { uselocale(previous_); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  locale_t previous_;
};

// The codes compared as code_of_locale_name sees them; Shift-JIS as "SJIS".
std::string code_family(const std::string& iconv_code) {
  if (iconv_code.empty() || is_shift_jis_name(iconv_code)) return "SJIS";
  // The leading "." gives the code the shape of a locale name with only a codeset, so "EUC-JP" is
  // looked up as ".EUC-JP"; a code that yields nothing is compared under its own name.
  std::string family = code_of_locale_name("." + iconv_code);
  if (iconv_code == "EUC-JP-MS") family = "EUC-JP";
  return family.empty() ? iconv_code : family;
}

std::string locale_code_family(locale_t locale) { return code_family(locale_codeset(locale)); }

// The user's own locale when its code is the console's, else a common locale
// of that code; null when there is none.
locale_t locale_for_code(const std::string& code) {
  std::string family = code_family(code);
  const char* candidates[] = {"", nullptr, nullptr, nullptr};
  if (family == "UTF-8") {
    candidates[1] = "C.UTF-8";
    candidates[2] = "en_US.UTF-8";
  } else if (family == "EUC-JP") {
    candidates[1] = "ja_JP.eucJP";
    candidates[2] = "ja_JP.EUC-JP";
  } else if (family == "SJIS") {
    candidates[1] = "ja_JP.SJIS";
  }
  // The empty name stands for the environment's locale, which can have any code, so a locale that
  // loads is still checked against the family. For "EUC-JP-MS" the family is "EUC-JP", and
  // "ja_JP.eucJP" is tried when the user's own locale differs. The caller must free the result.
  for (const char* name : candidates) {
    if (!name) continue;
    locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (!locale) continue;
    if (locale_code_family(locale) == family) return locale;
    freelocale(locale);
  }
  return static_cast<locale_t>(0);
}

}  // namespace

struct LineEditor::Impl {
  locale_t locale = static_cast<locale_t>(0);
  EditLine* editline = nullptr;
  History* hist = nullptr;
  HistEvent event{};
  std::string history_path;
  std::string prompt;

  ~Impl() {
    if (!locale) return;
    {
      // The editor ends before the history it was given. The inner block closes before freelocale,
      // because a locale must not be freed while the thread still uses it.
      LocaleScope scope(locale);
      if (editline) el_end(editline);
      if (hist) history_end(hist);
    }
    freelocale(locale);
  }
};

namespace {

char* prompt_of(EditLine* editline) {
  LineEditor::Impl* impl = nullptr;
  el_get(editline, EL_CLIENTDATA, &impl);
  return impl ? impl->prompt.data() : const_cast<char*>("");
}

}  // namespace

// A CI variable with an empty value counts as set.
bool line_editing_wanted() { return isatty(0) && isatty(1) && !std::getenv("CI"); }

std::string history_file_path() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "";
  return std::string(home) + "/.yomido_history";
}

std::unique_ptr<LineEditor> LineEditor::open(const std::string& program, const std::string& code,
                                             const std::string& history_path) {
  locale_t locale = locale_for_code(code);
  if (!locale) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->locale = locale;
  impl->history_path = history_path;
  // Declared after impl, so an early return restores the old locale before ~Impl enters this one
  // again and frees it.
  LocaleScope scope(locale);
  impl->hist = history_init();
  impl->editline = el_init(program.c_str(), stdin, stdout, stderr);
  if (!impl->hist || !impl->editline) return nullptr;
  history(impl->hist, &impl->event, H_SETSIZE, HISTORY_LINES);
  history(impl->hist, &impl->event, H_SETUNIQUE, 1);
  if (!history_path.empty()) history(impl->hist, &impl->event, H_LOAD, history_path.c_str());
  // The pointer stays valid when impl moves into the LineEditor: the object itself does not move.
  el_set(impl->editline, EL_CLIENTDATA, impl.get());
  el_set(impl->editline, EL_PROMPT, prompt_of);
  el_set(impl->editline, EL_EDITOR, "emacs");
  el_set(impl->editline, EL_SIGNAL, 1);
  el_set(impl->editline, EL_HIST, history, impl->hist);
  el_source(impl->editline, nullptr);  // the user's ~/.editrc
  return std::unique_ptr<LineEditor>(new LineEditor(std::move(impl)));
}

LineEditor::LineEditor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LineEditor::~LineEditor() = default;

std::optional<std::string> LineEditor::read_line(const std::string& prompt) {
  Impl& e = *impl_;
  LocaleScope scope(e.locale);
  e.prompt = prompt;
  int count = 0;
  const char* got = el_gets(e.editline, &count);
  if (!got || count <= 0) return std::nullopt;
  std::string line(got, static_cast<size_t>(count));
  std::string entry = line.substr(0, line.find('\n'));
  // A bare line feed is returned to the caller but not recorded; for "abc\n" the entry is "abc".
  if (!entry.empty()) {
    history(e.hist, &e.event, H_ENTER, entry.c_str());
    if (!e.history_path.empty()) history(e.hist, &e.event, H_SAVE, e.history_path.c_str());
  }
  if (line.back() != '\n') line += '\n';
  return line;
}

}  // namespace yomido
