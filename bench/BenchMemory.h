// The peak memory of one piece of work: run in a child process of the
// bench, which first hands back what its heap holds free and then resets
// its high-water mark, so that the figure is what the work itself added to
// the process's resident memory at its peak.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace benchtiming {

// A "VmRSS" or "VmHWM" line of /proc/self/status, in bytes.
inline long long StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0)
      return std::stoll(line.substr(prefix.size())) * 1024;
  return -1;
}

// The growth of the peak resident memory while `work` runs in a child
// process, in bytes; -1 when the work failed or could not be measured.
inline long long PeakGrowthInChild(const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(fds[0]);
    ::malloc_trim(0);
    long long growth = -1;
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again
    const long long before = StatusBytes("VmRSS");
    if (before >= 0 && work()) {
      const long long peak = StatusBytes("VmHWM");
      if (peak >= 0) growth = peak - before;
    }
    const ssize_t written = ::write(fds[1], &growth, sizeof growth);
    ::_exit(written == static_cast<ssize_t>(sizeof growth) ? 0 : 1);
  }
  ::close(fds[1]);
  long long growth = -1;
  if (::read(fds[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) growth = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return growth;
}

}  // namespace benchtiming
