// The "--" mode on a terminal: lines are typed through the line editor, with
// cursor movement, deletion and history kept in ~/.yomido_history. Driven
// through a pseudo-terminal. Off a terminal nothing of this shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

const std::string LEFT = "\x1B[D", UP = "\x1B[A", BACKSPACE = "\x7F", ENTER = "\r", CTRL_D = "\x04";

// A program on the slave side of a pseudo-terminal; the test types on the
// master side and reads what the terminal shows.
class Terminal {
 public:
  Terminal(const std::string& program, std::vector<std::string> args, std::map<std::string, std::string> env) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env_words;
    for (const auto& [k, v] : env) env_words.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto& w : env_words) envp.push_back(w.data());
    envp.push_back(nullptr);
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Waits until the screen output since the start holds `text` `count`
  // times; false when the program ends or stays silent for long first.
  bool wait_for(const std::string& text, size_t count = 1) {
    for (;;) {
      if (occurrences(text) >= count) return true;
      if (!read_some(10000)) return false;
    }
  }
  // Types once the editor has taken the terminal (canonical mode off): keys
  // typed while the terminal still edits lines itself would be changed by it.
  // `plain` types at once, for a program that reads the terminal plainly.
  void type(const std::string& keys, bool plain = false) {
    termios mode{};
    for (int waited_ms = 0; !plain && waited_ms < 5000; waited_ms += 10) {
      if (tcgetattr(master_, &mode) == 0 && !(mode.c_lflag & ICANON)) break;
      usleep(10 * 1000);
    }
    ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  // Reads until the program closes the terminal, then its exit status.
  // A program that does not end within 10 s of falling silent is killed, so
  // a lost keystroke fails the test instead of hanging it.
  int finish() {
    while (read_some(10000)) {
    }
    int status = 0;
    for (int waited_ms = 0; waitpid(pid_, &status, WNOHANG) == 0; waited_ms += 50) {
      if (waited_ms >= 10000) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(50 * 1000);
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // What the terminal showed, with its carriage returns removed.
  std::string shown() const {
    std::string out;
    for (char c : screen_) {
      if (c != '\r') out += c;
    }
    return out;
  }
  size_t occurrences(const std::string& text) const {
    std::string s = shown();
    size_t n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size())) ++n;
    return n;
  }

 private:
  bool read_some(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t got = read(master_, buf, sizeof buf);
    if (got <= 0) return false;  // EIO: the program has closed the terminal
    screen_.append(buf, static_cast<size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string screen_;
};

std::map<std::string, std::string> terminal_env(const TempDir& home) {
  return {{"HOME", home.path()}, {"TERM", "xterm"}, {"CDCODE", "UTF-8"}};
}

// The history file's lines, after libedit's header line.
std::vector<std::string> history_lines(const std::string& path) {
  std::string text = read_file(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!lines.empty() && lines.front().rfind("_HiStOrY_", 0) == 0) lines.erase(lines.begin());
  return lines;
}

TEST(LineEditor, EditingRecallAndEndOfInput) {
  TempDir home;
  Terminal t(yomido_path(), {"--", "-W77", "-A"}, terminal_env(home));
  ASSERT_TRUE(t.wait_for("YOMIDO> ")) << t.shown();
  t.type("-Kx3" + LEFT + BACKSPACE + ENTER);  // the x is taken out again
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 2)) << t.shown();
  t.type("-K7" + ENTER);
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 3)) << t.shown();
  t.type(UP + UP + ENTER);  // -K3 again
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 4)) << t.shown();
  t.type("-A" + ENTER);
  ASSERT_TRUE(t.wait_for("-K/CDKEY = 0x3\n-L/CDLINES = 20\n-W/CDWIDTH = 0\n")) << t.shown();
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 5)) << t.shown();
  t.type(CTRL_D);
  // The mode ends as at the end of input; the arguments after it run.
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.occurrences("-W/CDWIDTH = 77\n"), 1u) << t.shown();
  EXPECT_EQ(t.occurrences("-K/CDKEY = 0x3\n"), 2u) << t.shown();
  EXPECT_EQ(t.occurrences("0x7"), 0u) << t.shown();

  std::string file = home.file(".yomido_history");
  EXPECT_EQ(history_lines(file), (std::vector<std::string>{"-K3", "-K7", "-K3", "-A"}));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the history is the user's own";

  // The next session finds the history: the up arrow gives the last line.
  Terminal next(yomido_path(), {"--"}, terminal_env(home));
  ASSERT_TRUE(next.wait_for("YOMIDO> ")) << next.shown();
  next.type(UP + ENTER);
  ASSERT_TRUE(next.wait_for("-B/CDBOOK  = 0\n-K: ")) << next.shown();
  ASSERT_TRUE(next.wait_for("YOMIDO> ", 2)) << next.shown();
  next.type(CTRL_D);
  EXPECT_EQ(next.finish(), 0);
}

TEST(LineEditor, CorrectedKeywordFindsItsEntry) {
  TempDir home;
  const std::string disc = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";
  Terminal t(yomido_path(), {"-D" + disc, "--"}, terminal_env(home));
  ASSERT_TRUE(t.wait_for("YOMIDO> ")) << t.shown();
  // "あxい": the cursor steps back over い, the x before it is deleted.
  t.type("あxい" + LEFT + BACKSPACE + ENTER);
  std::string entry = "あい【愛】\nいつくしみ、大切に思う心。\n （関連）<こい【恋】|2290>\n\n<次項目:2290>\n";
  ASSERT_TRUE(t.wait_for(entry)) << t.shown();
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 2)) << t.shown();
  t.type(UP + ENTER);  // the same search again
  ASSERT_TRUE(t.wait_for(entry, 2)) << t.shown();
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 3)) << t.shown();
  t.type(CTRL_D);
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(history_lines(home.file(".yomido_history")), (std::vector<std::string>{"あい"}));
}

TEST(LineEditor, UtfEightKeywordIsEditedByCharacters) {
  TempDir home;
  Terminal t(yomido_path(), {"--"}, terminal_env(home));
  ASSERT_TRUE(t.wait_for("YOMIDO> ")) << t.shown();
  // "-?かxな": the cursor steps over whole characters, so the deletion
  // takes the x between the two kana.
  t.type("-?かxな" + LEFT + BACKSPACE + ENTER);
  ASSERT_TRUE(t.wait_for("-?かな:オプション指定が間違っています\n")) << t.shown();
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 2)) << t.shown();
  t.type(CTRL_D);
  EXPECT_EQ(t.finish(), 1);  // the option was wrong
  EXPECT_EQ(history_lines(home.file(".yomido_history")), std::vector<std::string>{"-?かな"});
}

TEST(LineEditor, HistoryKeepsTheLastThousandLines) {
  TempDir home;
  std::string old = "_HiStOrY_V2_\n";
  for (int i = 0; i < 1005; ++i) old += "-K" + std::to_string(i) + "\n";
  home.write(".yomido_history", old);
  Terminal t(yomido_path(), {"--"}, terminal_env(home));
  ASSERT_TRUE(t.wait_for("YOMIDO> ")) << t.shown();
  t.type("-Knew" + ENTER);
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 2)) << t.shown();
  t.type(CTRL_D);
  EXPECT_EQ(t.finish(), 0);
  std::vector<std::string> lines = history_lines(home.file(".yomido_history"));
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines.front(), "-K6");
  EXPECT_EQ(lines.back(), "-Knew");
}

TEST(LineEditor, HistoryThatCannotBeKeptIsIgnoredSilently) {
  // HOME names no directory: nothing can be read or written there.
  Terminal t(yomido_path(), {"--"}, {{"HOME", "/nonexistent/home"}, {"TERM", "xterm"}, {"CDCODE", "UTF-8"}});
  ASSERT_TRUE(t.wait_for("YOMIDO> ")) << t.shown();
  t.type("-K3" + ENTER);
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 2)) << t.shown();
  t.type("-A" + ENTER);
  ASSERT_TRUE(t.wait_for("-K/CDKEY = 0x3\n")) << t.shown();
  ASSERT_TRUE(t.wait_for("YOMIDO> ", 3)) << t.shown();
  t.type(CTRL_D);
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.shown().find("history"), std::string::npos) << t.shown();
}

TEST(LineEditor, PlainReadingOffATerminalAndInTheCompactProgram) {
  TempDir home;
  // Piped: the prompts and lines as always, and no history file.
  RunResult piped = run({yomido_path(), {"--"}, terminal_env(home), "-K3\n\n"});
  EXPECT_EQ(piped.out, "\nYOMIDO> \nYOMIDO> \nYOMIDO> ");
  // A terminal with CI set, and the compact program on a terminal: the
  // plain prompt, and what is typed is taken as the terminal hands it over.
  struct Case {
    std::string program;
    std::map<std::string, std::string> env;
  } cases[] = {
      {yomido_path(), {{"HOME", home.path()}, {"TERM", "xterm"}, {"CDCODE", "UTF-8"}, {"CI", "true"}}},
      {lite_path(), terminal_env(home)},
  };
  for (const auto& c : cases) {
    Terminal t(c.program, {"--"}, c.env);
    ASSERT_TRUE(t.wait_for("\nYOMIDO> ")) << t.shown();
    t.type("-K3" + LEFT + "\n", true);
    ASSERT_TRUE(t.wait_for("\nYOMIDO> ", 2)) << t.shown();
    t.type(CTRL_D, true);
    EXPECT_EQ(t.finish(), 0);
  }
  struct stat st;
  EXPECT_NE(stat(home.file(".yomido_history").c_str(), &st), 0) << "no history file is touched";
}

}  // namespace
}  // namespace yomido::test
