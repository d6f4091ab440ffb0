// Another program writing to the disk while a benchmark runs: a child
// process that writes a large file in the given folder, over and over,
// without ever flushing it, as a download or a copy beside the editor
// would. A job that waited for every program's writes (a flush of the
// whole file system) waits for this one too.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace benchtiming {

class CDiskWriter {
 public:
  explicit CDiskWriter(const std::filesystem::path& folder,
                       std::size_t fileBytes = std::size_t{512} << 20)
      : m_file(folder / "kp_bench_other_writer.bin") {
    m_pid = ::fork();
    if (m_pid != 0) return;
    std::vector<char> block(std::size_t{4} << 20, 'w');
    for (;;) {
      const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) ::_exit(1);
      for (std::size_t done = 0; done < fileBytes; done += block.size())
        if (::write(fd, block.data(), block.size()) <= 0) ::_exit(1);
      ::close(fd);
    }
  }
  ~CDiskWriter() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    std::error_code ec;
    std::filesystem::remove(m_file, ec);
  }
  CDiskWriter(const CDiskWriter&) = delete;
  CDiskWriter& operator=(const CDiskWriter&) = delete;
  bool IsRunning() const { return m_pid > 0; }

 private:
  std::filesystem::path m_file;
  pid_t m_pid = -1;
};

}  // namespace benchtiming
