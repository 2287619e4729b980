// Runs a program and reports its wall time, peak memory, exit status,
// processor time (user and system) and the resident part of its read-only
// maps of files as it exits (a book's files mapped whole: the page cache's
// pages, which are not the program's own memory):
//   bench_measure [--maps] REPORT PROGRAM ARGUMENTS...
// The program inherits the environment and the standard streams. This
// helper is linked statically and allocates nothing, so that the peak
// memory of its child is the child's own: a child started straight from
// the benchmark would count the benchmark's pages as well. With --maps the
// child is traced, and its maps looked at whenever it is about to let a map
// go (munmap, madvise) and as it exits: the largest resident part counts. Tracing
// stops it at each system call, so the times of such a run are not its own.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

// Resident KB of the child's read-only maps of files other than its own
// program ("r--s" or "r--p" with a path), summed from /proc/PID/smaps.
long read_only_file_kb(pid_t pid) {
  char path[64], program[4096] = "";
  std::snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(pid));
  ssize_t n = readlink(path, program, sizeof program - 1);
  if (n > 0) program[n] = 0;
  std::snprintf(path, sizeof path, "/proc/%d/smaps", static_cast<int>(pid));
  FILE* smaps = std::fopen(path, "r");
  if (!smaps) return 0;
  long total = 0;
  bool counted = false;
  char line[4096 + 128];
  while (std::fgets(line, sizeof line, smaps)) {
    char perms[8], file[4096];
    long kb;
    int fields = std::sscanf(line, "%*[0-9a-f]-%*[0-9a-f] %7s %*s %*s %*s %4095s", perms, file);
    if (fields >= 1 && std::strchr(line, '-') < std::strchr(line, ' ')) {
      counted = fields == 2 && file[0] == '/' && std::strcmp(file, program) != 0 &&
                (std::strcmp(perms, "r--s") == 0 || std::strcmp(perms, "r--p") == 0);
    } else if (counted && std::sscanf(line, "Rss: %ld kB", &kb) == 1) {
      total += kb;
    }
  }
  std::fclose(smaps);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  bool maps = argc > 1 && std::strcmp(argv[1], "--maps") == 0;
  if (maps) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s [--maps] REPORT PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  timespec begin, end;
  clock_gettime(CLOCK_MONOTONIC, &begin);
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    if (maps) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(argv[2], argv + 2, environ);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  long mapped_kb = 0;
  // Stops: the exec, system calls (entry and exit), the exit; other
  // signals pass on to the child.
  for (;;) {
    if (wait4(pid, &status, 0, &usage) < 0) return 2;
    if (!WIFSTOPPED(status)) break;
    int signal = 0;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      user_regs_struct regs;
      if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0 && (regs.orig_rax == SYS_munmap || regs.orig_rax == SYS_madvise) &&
          regs.rax == static_cast<unsigned long long>(-ENOSYS)) {
        long kb = read_only_file_kb(pid);
        if (kb > mapped_kb) mapped_kb = kb;
      }
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      long kb = read_only_file_kb(pid);
      if (kb > mapped_kb) mapped_kb = kb;
    } else if (WSTOPSIG(status) == SIGTRAP) {
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACESYSGOOD);
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = static_cast<double>(end.tv_sec - begin.tv_sec) + static_cast<double>(end.tv_nsec - begin.tv_nsec) / 1e9;
  FILE* report = std::fopen(argv[1], "w");
  if (!report) return 2;
  double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::fprintf(report, "%.9f %ld %d %.6f %ld\n", seconds, usage.ru_maxrss, status, cpu, mapped_kb);
  std::fclose(report);
  return 0;
}
