/*
 * Runs a program as a child process with its three standard streams on pipes, and returns its
 * output and exit status. run forks and starts the program, pump moves the bytes until both
 * outputs are closed, and the child is reaped after that. The rest are helpers for test files: a
 * temporary directory that removes itself, and reading and writing whole files.
 */
#include "tests/support/run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/codeconv.h"

namespace yomido::test {
namespace {

// The pointers lead into the given words, which must stay alive and unchanged while the array is
// used. The closing null is what execve needs to find the end.
std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (auto& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Feeds standard input and drains both output pipes without deadlock.
void pump(int in_fd, const std::string& input, int out_fd, int err_fd, RunResult& result) {
  size_t written = 0;
  // Without input the pipe is closed at once, so the program sees end of file on its first read.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  // The outputs decide when to stop: input still unwritten when both have ended is dropped.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    int in_slot = -1, out_slot = -1, err_slot = -1;
    if (in_fd >= 0) { fds[n] = {in_fd, POLLOUT, 0}; in_slot = n++; }
    if (out_fd >= 0) { fds[n] = {out_fd, POLLIN, 0}; out_slot = n++; }
    if (err_fd >= 0) { fds[n] = {err_fd, POLLIN, 0}; err_slot = n++; }
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buf[65536];
    auto drain = [&](int slot, int& fd, std::string& sink) {
      // A closed pipe may report a hang-up without POLLIN; the read then returns 0 and the
      // descriptor is closed.
      if (slot < 0 || !(fds[slot].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) sink.append(buf, static_cast<size_t>(got));
      else if (got == 0 || errno != EINTR) { close(fd); fd = -1; }
    };
    drain(out_slot, out_fd, result.out);
    drain(err_slot, err_fd, result.err);
    if (in_slot >= 0 && (fds[in_slot].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in_fd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // Closing after the last byte gives the program its end of file. A failed write also ends
      // the feeding.
      if (put < 0 || written == input.size()) { close(in_fd); in_fd = -1; }
    }
  }
  if (in_fd >= 0) close(in_fd);
}

}  // namespace

RunResult run(const Run& request) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");
  std::vector<std::string> argv_words{request.argv0.empty() ? request.program : request.argv0};
  argv_words.insert(argv_words.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env_words;
  for (const auto& [k, v] : request.env) env_words.push_back(k + "=" + v);
  auto argv = c_strings(argv_words);
  auto envp = c_strings(env_words);

  // Writing to a program that has closed its input now fails with EPIPE instead of killing the
  // test process.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must drop its copy of the input's write end, or it would never see end of file on
    // its own input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (!request.cwd.empty() && chdir(request.cwd.c_str()) != 0) _exit(126);
    execve(request.program.c_str(), argv.data(), envp.data());
    // _exit leaves the stdio buffers copied from the parent unflushed, so test output is not
    // printed twice.
    _exit(127);
  }
  // The parent's copies of the write ends must go, or pump would wait for an end of file that
  // cannot come.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  pump(in_pipe[1], request.input, out_pipe[0], err_pipe[0], result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string program_path(const std::string& name) { return std::string(YOMIDO_BIN_DIR) + "/" + name; }

std::string sj(const std::string& utf8) { return utf8_to_sjis(utf8); }

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the string must be writable.
  std::string pattern = (std::filesystem::temp_directory_path() / "yomido-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports failure without throwing, as a destructor needs.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream is closed at the end of this statement, so the file is written out before
  // its path is returned.
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace yomido::test
