// Times the start of programs the way the figures need it: each command is
// spawned directly (posix_spawn, no shell in between) and reaped with wait4,
// which gives its resource usage. Several commands are timed in turn, run
// after run, so that they share the machine's state of the moment.
//
// Usage: spawn_timer RUNS [--in FILE] COMMAND [ARG...] [:: [--in FILE] COMMAND [ARG...]]...
//
// --in FILE: standard input of the command, opened anew for each run
// (/dev/null without it); standard output and error go to /dev/null. The
// environment is this program's own.
//
// Prints one line per command, in the order given:
//   WALL_MEDIAN_US WALL_MEAN_US CPU_MEDIAN_US MAX_RSS_KB STATUS WALL_MIN_US
// CPU is user plus system time of the child; STATUS the exit status of its
// last run; WALL_MIN_US the fastest run, the one least disturbed by the
// rest of a shared machine. Exit status 0, or 2 on a usage error or when a command cannot be
// started.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string input = "/dev/null";
  std::vector<char*> argv;
  std::vector<double> wall_us, cpu_us;
  long max_rss_kb = 0;
  int status = 0;
};

double nowUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double usOf(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool runOnce(Command& c) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, c.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const double start = nowUs();
  const int error = posix_spawn(&pid, c.argv[0], &actions, nullptr, c.argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "spawn_timer: cannot start %s: %s\n", c.argv[0], std::strerror(error));
    return false;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return false;
  }
  const double end = nowUs();
  c.wall_us.push_back(end - start);
  c.cpu_us.push_back(usOf(usage.ru_utime) + usOf(usage.ru_stime));
  c.max_rss_kb = std::max(c.max_rss_kb, usage.ru_maxrss);
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: spawn_timer RUNS [--in FILE] COMMAND [ARG...] [:: [--in FILE] COMMAND "
               "[ARG...]]...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage();
  const int runs = std::atoi(argv[1]);
  if (runs < 1) usage();
  std::vector<Command> commands(1);
  for (int i = 2; i < argc; ++i) {
    Command& c = commands.back();
    if (std::strcmp(argv[i], "::") == 0) {
      if (c.argv.empty()) usage();
      commands.emplace_back();
    } else if (c.argv.empty() && std::strcmp(argv[i], "--in") == 0 && i + 1 < argc) {
      c.input = argv[++i];
    } else {
      c.argv.push_back(argv[i]);
    }
  }
  for (Command& c : commands) {
    if (c.argv.empty()) usage();
    c.argv.push_back(nullptr);
  }
  // One run of each first, unmeasured, so that every file is in the cache.
  for (Command& c : commands) {
    if (!runOnce(c)) return 2;
    c.wall_us.clear();
    c.cpu_us.clear();
  }
  for (int r = 0; r < runs; ++r) {
    for (Command& c : commands) {
      if (!runOnce(c)) return 2;
    }
  }
  for (const Command& c : commands) {
    double sum = 0;
    for (double w : c.wall_us) sum += w;
    std::printf("%.1f %.1f %.1f %ld %d %.1f\n", median(c.wall_us), sum / runs, median(c.cpu_us),
                c.max_rss_kb, c.status, *std::min_element(c.wall_us.begin(), c.wall_us.end()));
  }
  return 0;
}
