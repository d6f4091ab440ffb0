// Holds this process's file size limit low while it lives: a write past it
// fails (EFBIG) the way a write to a full disk fails, without filling one.
#pragma once

#include <signal.h>
#include <sys/resource.h>

class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    // Without this the kernel ends the process instead of failing the write.
    m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit low = m_old;
    low.rlim_cur = bytes;
    m_ok = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
  }
  ~CFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    ::signal(SIGXFSZ, m_oldHandler);
  }
  CFileSizeLimit(const CFileSizeLimit&) = delete;
  CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
  bool ok() const { return m_ok; }

 private:
  rlimit m_old{};
  sighandler_t m_oldHandler = SIG_DFL;
  bool m_ok = false;
};
