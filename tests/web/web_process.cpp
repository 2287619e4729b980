/*
 * Runs a program as a child process for the tests and encodes query values for their requests. The
 * constructor joins the child's standard output and error to two pipes; read_line() takes lines
 * from the first and error_output() drains the second. Waiting is bounded by time limits, and the
 * exit status is kept once the child is reaped, so that later calls neither wait for nor kill that
 * process id again.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "tests/web/web_fixture.h"

namespace yomido::web::test {

std::string url_encode(const std::string& text) {
  std::string out;
  char code[4];
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      // A percent sign, two hex digits and the ending 0 fill the four bytes of code: the byte 0xE3
      // becomes "%E3".
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

WebProcess::WebProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                       const std::string& program) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  // The child gets this PATH and the entries of env only, nothing from the environment of the test
  // run.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv, envp;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit leaves the buffers and exit handlers copied from the
    // test process alone.
    _exit(127);
  }
  // With the parent's write ends closed, reading meets the end of the pipe once the child's side
  // is closed.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

WebProcess::~WebProcess() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    wait();
  }
  close(out_);
  close(err_);
}

std::string WebProcess::read_line() {
  // One deadline covers the whole line, however many pieces it arrives in. Bytes after the line
  // feed stay in pending_ for the next call.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pending_.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd poll_out{out_, POLLIN, 0};
    if (left.count() <= 0 || poll(&poll_out, 1, static_cast<int>(left.count())) <= 0) return "";
    char buffer[512];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(n));
  }
  size_t end = pending_.find('\n');
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

void WebProcess::signal(int number) { kill(pid_, number); }

int WebProcess::wait() {
  if (ended_) return status_;
  // Ten seconds at most: a program that does not end fails the test, never hangs it.
  for (int i = 0; i < 1000; ++i) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      ended_ = true;
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    usleep(10000);
  }
  kill(pid_, SIGKILL);
  int raw = 0;
  waitpid(pid_, &raw, 0);
  ended_ = true;
  status_ = -1;
  return status_;
}

std::string WebProcess::error_output() {
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

}  // namespace yomido::web::test
