// For tests of memory bounds: a piece of work run in a child process whose
// memory may grow by at most a bound. Without sanitizers the child's address
// space is limited (RLIMIT_AS), so an allocation past the bound fails there;
// a sanitizer reserves address space of its own, so under one the child's
// resident memory and the address space it takes after its start are
// watched instead, and the child ends as soon as either grows past the
// bound (plus what the sanitizer keeps of freed memory).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>

namespace childmemory {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// What a sanitizer keeps of freed memory before it gives it back.
inline constexpr std::size_t kSanitizerKeeps = std::size_t{256} << 20;

struct tagOutcome {
  bool finished = false;   // the work returned true
  bool overBound = false;  // the child grew past the bound (or an allocation failed)
  int status = 0;          // the child's wait status
  long peakGrowthKb = -1;  // resident memory at its highest less at the start
};

// A value of /proc/self/status in kB.
inline long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::strtol(line.c_str() + n + 1, nullptr, 10);
  return -1;
}

inline tagOutcome Run(const std::function<bool()>& work, std::size_t bound) {
  int report[2];
  if (::pipe(report) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ::close(report[0]);
    const long startRss = StatusKb("VmRSS");
    if (!kSanitized) {
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max =
          static_cast<rlim_t>(StatusKb("VmSize")) * 1024 + static_cast<rlim_t>(bound);
      ::setrlimit(RLIMIT_AS, &limit);
    } else {
      // Resident memory, and address space taken (memory allocated but not
      // yet touched counts too).
      const long startSize = StatusKb("VmSize");
      const long allowedKb = static_cast<long>((bound + kSanitizerKeeps) / 1024);
      std::thread([startRss, startSize, allowedKb] {
        for (;;) {
          if (StatusKb("VmRSS") - startRss > allowedKb ||
              StatusKb("VmSize") - startSize > allowedKb)
            ::_exit(4);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }).detach();
    }
    int code = 1;
    try {
      code = work() ? 0 : 1;
    } catch (const std::bad_alloc&) {
      code = 4;
    }
    const long growth = StatusKb("VmHWM") - startRss;
    (void)!::write(report[1], &growth, sizeof growth);
    ::_exit(code);
  }
  ::close(report[1]);
  tagOutcome outcome;
  long growth = -1;
  if (::read(report[0], &growth, sizeof growth) == sizeof growth) outcome.peakGrowthKb = growth;
  ::close(report[0]);
  ::waitpid(pid, &outcome.status, 0);
  const bool exited = WIFEXITED(outcome.status);
  outcome.finished = exited && WEXITSTATUS(outcome.status) == 0;
  // An allocation refused, the watcher's end, or the abort of a failed
  // allocation in a library.
  outcome.overBound = (exited && WEXITSTATUS(outcome.status) == 4) ||
                      (WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGABRT);
  return outcome;
}

}  // namespace childmemory
