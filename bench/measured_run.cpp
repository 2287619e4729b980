/*
 * Starts the measuring helper, waits for it and parses the line of figures it leaves in the report
 * file. The helper's own exit status tells whether measuring worked; the measured program's status
 * travels inside the report, for the caller to judge. A failed spawn or measurement ends the whole
 * process, so a returned result is always filled in.
 */
#include "bench/measured_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace yomido::bench {

MeasuredRun measured_run(const std::string& helper, const std::string& report, const Program& program,
                         const std::string& in, const std::string& out, const std::string& err, bool maps) {
  // The pointer arrays below point into this copy and the caller's strings, which must stay
  // unchanged until the spawn.
  std::vector<std::string> env_text = program.environment;
  std::vector<char*> argv, envp;
  argv.push_back(const_cast<char*>(helper.c_str()));
  if (maps) argv.push_back(const_cast<char*>("--maps"));
  argv.push_back(const_cast<char*>(report.c_str()));
  argv.push_back(const_cast<char*>(program.path.c_str()));
  for (const std::string& a : program.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  if (posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::perror(helper.c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  MeasuredRun result;
  std::ifstream measured(report);
  // The exit status is tested first, so a report left by an earlier run is not taken for this one.
  // The fields are read in the order the helper prints them.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !(measured >> result.seconds >> result.max_rss_kb >> result.status >> result.cpu >> result.mapped_kb)) {
    std::fprintf(stderr, "cannot measure %s\n", program.path.c_str());
    std::exit(1);
  }
  return result;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  // For 1, 2, 3, 10 this gives (2 + 3) / 2 = 2.5.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int run_count(const char* variable, int fallback) {
  const char* v = std::getenv(variable);
  // Unset, "0", "-3" and "abc" all give the fallback.
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

}  // namespace yomido::bench
