// For database tests: another process holds a database file locked, as a
// second program would: the sqlite3 shell in an exclusive transaction,
// from construction until destruction.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace dbtest {

class CForeignLock {
 public:
  explicit CForeignLock(const std::filesystem::path& file) {
    // A shell that ended early must not end the test with its pipe.
    signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipe(in) != 0 || pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      execlp("sqlite3", "sqlite3", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    if (m_pid < 0) return;
    Write("BEGIN EXCLUSIVE;\nSELECT 'lock' || 'ed';\n");
    // Held once the shell answers after taking the lock.
    std::string answer;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer.find("locked") == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(m_out, buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
    }
    m_held = answer.find("locked") != std::string::npos;
  }
  ~CForeignLock() { Release(); }
  CForeignLock(const CForeignLock&) = delete;
  CForeignLock& operator=(const CForeignLock&) = delete;

  bool Held() const { return m_held; }

  // Ends the transaction and the shell.
  void Release() {
    if (m_pid <= 0) return;
    Write("ROLLBACK;\n.quit\n");
    close(m_in);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      usleep(10000);
    }
    close(m_out);
    m_pid = -1;
    m_held = false;
  }

 private:
  void Write(const std::string& text) {
    if (m_in >= 0 && write(m_in, text.data(), text.size()) < 0) m_held = false;
  }
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  bool m_held = false;
};

}  // namespace dbtest
