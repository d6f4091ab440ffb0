#include "StagingFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockExtension = ".lock";

// The names this class gives: "<process id>" or "<process id>-<n>". Nothing
// else in the folder is ours to remove.
bool IsStagingName(std::string_view name) {
  const auto digits = [](std::string_view part) {
    if (part.empty() || part.size() > 20) return false;
    for (const char c : part)
      if (c < '0' || c > '9') return false;
    return true;
  };
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return digits(name);
  return digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

// Opens the file and locks it without waiting. -1: another process holds
// it, or it was removed or replaced between the open and the lock (by an
// editor sweeping it away); -2: it cannot be opened (errno tells why).
int LockFile(const fs::path& path, bool create) {
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return -2;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  struct stat held = {};
  struct stat named = {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
      held.st_dev != named.st_dev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int CStagingFolder::RemoveAbandoned(const fs::path& dataFolder) {
  std::vector<fs::path> locks;
  std::error_code ec;
  for (fs::directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    const std::string name = it->path().filename().string();
    const size_t dot = name.size() - std::string_view(kLockExtension).size();
    if (name.size() > std::string_view(kLockExtension).size() &&
        name.compare(dot, std::string::npos, kLockExtension) == 0 &&
        IsStagingName(std::string_view(name).substr(0, dot)) && it->is_regular_file(fec) &&
        !it->is_symlink(fec))
      locks.push_back(it->path());
  }
  int removed = 0;
  for (const fs::path& lock : locks) {
    const int fd = LockFile(lock, false);
    if (fd < 0) continue;
    // Held by us now: the editor that claimed it is gone. Its folder goes
    // before the lock, as at a normal exit.
    std::error_code rec;
    fs::remove_all(dataFolder / lock.stem(), rec);
    ::unlink(lock.c_str());
    ::close(fd);
    ++removed;
  }
  return removed;
}

bool CStagingFolder::Claim(const fs::path& workingFolder, std::string* why) {
  Release();
  auto fail = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  const fs::path data = workingFolder / "DATA";
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) return fail("Cannot create the folder " + data.string() + ": " + ec.message());
  RemoveAbandoned(data);
  const std::string pid = std::to_string(::getpid());
  // Another system sharing the folder may run an editor under the same
  // number, or another user may have left a lock of that number that we
  // may not open: the next free name is taken then. The shared folder
  // itself is never used, so no editor empties another's files.
  std::string lastError;
  for (int n = 0; n < 100; ++n) {
    const std::string name = n == 0 ? pid : pid + "-" + std::to_string(n);
    const fs::path lock = data / (name + kLockExtension);
    const int fd = LockFile(lock, true);
    if (fd == -2)
      lastError = "Cannot create the file " + lock.string() + ": " + std::strerror(errno);
    if (fd < 0) continue;
    const fs::path folder = data / name;
    // What an earlier editor of the same number left behind goes first.
    ec.clear();
    fs::remove_all(folder, ec);
    if (!ec) fs::create_directory(folder, ec);
    if (ec) {
      lastError = "Cannot create the folder " + folder.string() + ": " + ec.message();
      ::unlink(lock.c_str());
      ::close(fd);
      continue;
    }
    m_path = folder;
    m_lockPath = lock;
    m_lockFd = fd;
    return true;
  }
  return fail(lastError.empty() ? "No staging folder could be claimed in " + data.string()
                                : lastError);
}

void CStagingFolder::Release() {
  if (m_lockFd < 0) return;
  std::error_code ec;
  fs::remove_all(m_path, ec);
  ::unlink(m_lockPath.c_str());
  ::close(m_lockFd);
  m_lockFd = -1;
  m_path.clear();
  m_lockPath.clear();
}
