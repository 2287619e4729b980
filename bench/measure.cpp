// Runs a program and reports its wall time, peak memory, exit status and
// processor time (user and system):
//   bench_measure REPORT PROGRAM ARGUMENTS...
// The program inherits the environment and the standard streams. This
// helper is linked statically and allocates nothing, so that the peak
// memory of its child is the child's own: a child started straight from
// the benchmark would count the benchmark's pages as well.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s REPORT PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  timespec begin, end;
  clock_gettime(CLOCK_MONOTONIC, &begin);
  pid_t pid;
  if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    std::perror(argv[2]);
    return 2;
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) < 0) return 2;
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = static_cast<double>(end.tv_sec - begin.tv_sec) + static_cast<double>(end.tv_nsec - begin.tv_nsec) / 1e9;
  FILE* report = std::fopen(argv[1], "w");
  if (!report) return 2;
  double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::fprintf(report, "%.9f %ld %d %.6f\n", seconds, usage.ru_maxrss, status, cpu);
  std::fclose(report);
  return 0;
}
