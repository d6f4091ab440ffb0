// Every umask call of the test program comes here, so a test can tell
// whether the code under test changed the process-wide mask even for a
// moment (other threads' new files depend on it). Include it in one source
// file of a program only: it defines the C library's function.
#pragma once

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

inline std::atomic<int> g_umaskCalls{0};

extern "C" mode_t umask(mode_t mask) noexcept {
  ++g_umaskCalls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}
