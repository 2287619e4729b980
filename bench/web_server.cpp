/*
 * Forks the given program with its standard output on a pipe and reads the first line to learn
 * which port the system picked. The returned pid and port are the only state, so each started
 * server needs one stop call, which signals that pid and reaps it.
 */
#include "bench/web_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>

namespace yomido::bench {

WebServer start_web_server(const std::string& program, const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> words = {program, "--listen", "127.0.0.1:0"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of words, which must not change before execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  WebServer server;
  server.pid = fork();
  if (server.pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent's copy of the write end has to go: otherwise a child that dies without a line would
  // leave the read below waiting for ever.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  std::smatch match;
  if (!std::regex_match(line, match, std::regex("Serving [0-9]+ books? at http://127\\.0\\.0\\.1:([0-9]+)/"))) {
    throw std::runtime_error("the server did not start: " + line);
  }
  server.port = std::stoi(match[1]);
  return server;
}

int stop_web_server(const WebServer& server) {
  kill(server.pid, SIGTERM);
  int status = 0;
  waitpid(server.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace yomido::bench
