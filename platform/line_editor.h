// Line editing and history for the "--" mode on a terminal, through
// editline (libedit). Only the full reader links it; the compact program
// keeps the plain reading of standard input.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace yomido {

// Whether the "--" mode reads through the line editor: standard input and
// standard output are both terminals, and CI is not set.
bool line_editing_wanted();

// Where the history is kept: ~/.yomido_history; "" when HOME is not set.
std::string history_file_path();

// At most this many lines are kept in the history.
inline constexpr int HISTORY_LINES = 1000;

class LineEditor {
 public:
  // An editor for a console in the given code (console_code(): "" is
  // Shift-JIS), with its history in history_path ("" for none). Null when the
  // C library has no locale of that code, so the editor could not tell the
  // characters apart; the caller then reads standard input plainly.
  static std::unique_ptr<LineEditor> open(const std::string& program, const std::string& code,
                                          const std::string& history_path);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Reads one line behind the prompt, in the user's code and ending in a
  // line feed; a line that is not empty joins the history, which is saved
  // at once (a file that cannot be written is left alone, without a word).
  // Nothing at the end of input (Ctrl-D on an empty line).
  std::optional<std::string> read_line(const std::string& prompt);

  struct Impl;

 private:
  explicit LineEditor(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace yomido
