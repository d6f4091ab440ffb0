// For GUI tests that start the program again as a process of its own: the
// running test program started anew with an environment of its own, its
// standard error kept in a file, and the lines it reports (one a line, into
// a file the parent names) read back. What is still running when the run
// is dropped is killed and reaped.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" char** environ;

namespace childrun {

struct tagChildStart {
  // The parent's variables whose text starts with one of these are left out.
  std::vector<std::string> drop;
  // "NAME=value" entries added after the parent's.
  std::vector<std::string> add;
  std::filesystem::path report;  // where the child writes its lines
  std::filesystem::path errors;  // its standard error
};

class CChildRun {
 public:
  explicit CChildRun(const tagChildStart& start) : report(start.report), errors(start.errors) {
    std::error_code ec;
    std::filesystem::remove(report, ec);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      bool keep = true;
      for (const std::string& d : start.drop) keep = keep && v.rfind(d, 0) != 0;
      if (keep) env.push_back(v);
    }
    env.insert(env.end(), start.add.begin(), start.add.end());
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    char* argv[] = {self.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (self.empty() || posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0)
      pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CChildRun() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  CChildRun(const CChildRun&) = delete;
  CChildRun& operator=(const CChildRun&) = delete;

  // True once the child has ended (its status is then in `status`); never
  // waits.
  bool Ended() {
    if (pid <= 0) return true;
    if (::waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid <= 0;
  }
  bool EndedWell() const { return pid <= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Read(report));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The lines that start with `start`.
  std::vector<std::string> Lines(const std::string& start) const {
    std::vector<std::string> found;
    for (const std::string& l : Lines())
      if (l.rfind(start, 0) == 0) found.push_back(l);
    return found;
  }
  // The first line that starts with `start`; empty when none.
  std::string Line(const std::string& start) const {
    const auto found = Lines(start);
    return found.empty() ? std::string() : found.front();
  }
  std::string Diagnosis() const {
    return "report:\n" + Read(report) + "errors:\n" + Read(errors).substr(0, 6000);
  }

  pid_t pid = -1;
  int status = 0;
  std::filesystem::path report, errors;

 private:
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace childrun
