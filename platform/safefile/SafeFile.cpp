#include "SafeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

namespace safefile {

namespace {
void SetError(std::string* error, const std::string& what, int code) {
  if (!error) return;
  *error = what;
  if (code != 0) {
    *error += ": ";
    *error += std::strerror(code);
  }
}
}  // namespace

namespace {

constexpr std::string_view kTempMark = ".kp-tmp.";

// Seconds since the epoch at which the process started, from its kernel
// record (boot time plus start ticks); 0 when it cannot be read. The boot
// time is whole seconds, so the result is at most a second early: a file is
// then judged older than its process less often, never more.
double ProcessStart(pid_t pid) {
  static const double boot = [] {
    std::ifstream in("/proc/stat");
    std::string word;
    while (in >> word) {
      if (word == "btime") {
        double t = 0;
        in >> t;
        return t;
      }
    }
    return 0.0;
  }();
  if (boot <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The command name may hold spaces and parentheses: count from the last ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Fields 3 to 21, then the start time (field 22).
  for (int i = 3; i <= 21 && rest >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(rest >> ticks)) return 0;
  const long hz = ::sysconf(_SC_CLK_TCK);
  return hz > 0 ? boot + static_cast<double>(ticks) / static_cast<double>(hz) : 0;
}

double OwnStart() {
  static const double start = ProcessStart(::getpid());
  return start;
}

bool IsStale(pid_t owner, double modified) {
  if (owner == ::getpid()) {
    const double mine = OwnStart();
    return mine > 0 && modified < mine;
  }
  if (::kill(owner, 0) != 0 && errno == ESRCH) return true;
  // The id may have been given to another process since.
  const double started = ProcessStart(owner);
  return started > 0 && modified < started;
}

bool FlushFolder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool ok = ::fsync(dir) == 0;
  ::close(dir);
  return ok;
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
  static std::mt19937_64 seed{std::random_device{}()};
  static std::mutex seedMutex;
  std::uint64_t r = 0;
  {
    std::lock_guard<std::mutex> lock(seedMutex);
    r = seed();
  }
  char random[17];
  std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(r));
  return FolderOf(target) / ("." + target.filename().string() + std::string(kTempMark) +
                             std::to_string(::getpid()) + "." + random);
}

bool ParseTemporaryName(std::string_view name, pid_t& owner) {
  owner = 0;
  if (name.size() < 2 || name.front() != '.') return false;
  // The last mark counts: a target's own name may hold it.
  const auto mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return false;
  std::string_view rest = name.substr(mark + kTempMark.size());
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= rest.size()) return false;
  long long pid = 0;
  const auto r = std::from_chars(rest.data(), rest.data() + dot, pid);
  if (r.ec != std::errc() || r.ptr != rest.data() + dot || pid <= 0 || pid > INT32_MAX) return false;
  owner = static_cast<pid_t>(pid);
  return true;
}

int RemoveStaleTemporaries(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    pid_t owner = 0;
    if (!ParseTemporaryName(it->path().filename().string(), owner)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_uid != ::geteuid()) continue;  // never another user's files
    const double modified =
        static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
    if (!IsStale(owner, modified)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

namespace {

int OpenTemporary(const std::filesystem::path& target, mode_t newMode,
                  std::filesystem::path& temp, std::string* error, bool keepTargetMode,
                  bool removeStale) {
  temp.clear();
  if (target.filename().empty()) {
    SetError(error, "Cannot write " + target.string(), EISDIR);
    errno = EISDIR;
    return -1;
  }
  if (removeStale) RemoveStaleTemporaries(FolderOf(target));
  int fd = -1;
  int code = 0;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = TemporaryPathFor(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
    code = errno;
    if (fd < 0 && code != EEXIST) break;
  }
  if (fd < 0) {
    SetError(error, "Cannot write " + temp.string(), code);
    temp.clear();
    errno = code;  // the caller may report the reason alone
    return -1;
  }
  // A replaced file keeps its permissions (someone may have made it private).
  struct stat st {};
  if (keepTargetMode && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ::fchmod(fd, st.st_mode & 07777);
  return fd;
}

}  // namespace

int CreateTemporaryFor(const std::filesystem::path& target, mode_t newMode,
                       std::filesystem::path& temp, std::string* error, bool keepTargetMode) {
  return OpenTemporary(target, newMode, temp, error, keepTargetMode, true);
}

bool CommitTemporary(const std::filesystem::path& temp, const std::filesystem::path& target,
                     std::string* error, bool flushToDisk, std::string* reason) {
  int failure = 0;
  std::string what;
  if (flushToDisk) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      failure = errno;
      what = "Cannot write " + target.string();
    }
    if (fd >= 0) ::close(fd);
  }
  if (what.empty() && std::rename(temp.c_str(), target.c_str()) != 0) {
    failure = errno;
    what = "Cannot replace " + target.string();
  }
  if (!what.empty()) {
    ::unlink(temp.c_str());
    SetError(error, what, failure);
    if (reason) *reason = std::generic_category().message(failure);
    return false;
  }
  // Without this the rename may not survive a power loss.
  if (flushToDisk) FlushFolder(FolderOf(target));
  return true;
}

bool ReplaceFileContents(const std::filesystem::path& target, const void* data, std::size_t size,
                         std::string* error, bool flushToDisk, std::string* reason) {
  const std::string_view one(static_cast<const char*>(data), size);
  return ReplaceFileContents(target, std::span<const std::string_view>(&one, 1), error,
                             flushToDisk, reason);
}

bool ReplaceFileContents(const std::filesystem::path& target,
                         std::span<const std::string_view> pieces, std::string* error,
                         bool flushToDisk, std::string* reason) {
  // Work folders (no flush) are emptied as a whole and may hold thousands
  // of files: scanning them on every write would cost more than it saves.
  std::filesystem::path temp;
  const int fd = OpenTemporary(target, 0666, temp, error, true, flushToDisk);
  if (fd < 0) {
    if (reason) *reason = std::generic_category().message(errno);
    return false;
  }

  int failure = 0;
  std::string what;
  for (std::string_view piece : pieces) {
    const char* bytes = piece.data();
    const std::size_t size = piece.size();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd, bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure = n < 0 ? errno : ENOSPC;
        what = "Cannot write " + target.string();
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (!what.empty()) break;
  }
  if (what.empty() && flushToDisk && ::fsync(fd) != 0) {
    failure = errno;
    what = "Cannot write " + target.string();
  }
  if (::close(fd) != 0 && what.empty()) {
    failure = errno;
    what = "Cannot write " + target.string();
  }
  if (!what.empty()) {
    ::unlink(temp.c_str());
    SetError(error, what, failure);
    if (reason) *reason = std::generic_category().message(failure);
    return false;
  }
  // The bytes are on disk already; only the rename and the folder remain.
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    failure = errno;
    ::unlink(temp.c_str());
    SetError(error, "Cannot replace " + target.string(), failure);
    if (reason) *reason = std::generic_category().message(failure);
    return false;
  }
  if (flushToDisk) FlushFolder(FolderOf(target));
  return true;
}

bool FlushFiles(std::span<const std::filesystem::path> files,
                std::span<const std::filesystem::path> folders, std::string* reason) {
  int failure = 0;
  std::mutex noted;  // the files' flushes run on several threads
  auto note = [&failure, &noted](int code) {
    std::lock_guard<std::mutex> lock(noted);
    if (failure == 0) failure = code != 0 ? code : EIO;
  };
  auto each = [&note](const std::filesystem::path& path, int flags, auto&& work) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
      note(errno);
      return;
    }
    work(fd);
    ::close(fd);
  };
  // Write-back of every file starts before the first wait: the disk gets
  // the whole batch at once instead of one file per request. The
  // descriptor may go meanwhile; the write-back goes on without it.
  for (const std::filesystem::path& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // reported by the passes below
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
  }
  // Then every file's bytes are waited for, before any flush: the file
  // system records where they went (and that they were written) as the
  // write-back ends, so that once all have ended the first flush commits
  // those records for the whole batch and the others find theirs
  // committed. A flush each as soon as its own bytes were written would
  // commit the file system's journal once per file, and each commit waits
  // for what other programs wrote meanwhile. The wait reports a failed
  // write-back (and the flush would no longer see it).
  for (const std::filesystem::path& file : files)
    each(file, O_RDONLY, [&note](int fd) {
      if (::sync_file_range(fd, 0, 0,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
          errno != EINVAL && errno != ESPIPE)
        note(errno);
    });
  // The files are flushed from a few threads at once: the flushes that
  // meet find their records committed by one and share the disk's cache
  // flushes, where one after the other each waits for a cache flush of its
  // own. Which of them fails first is then not fixed; the failures the
  // passes above found come first still.
  auto flush = [&note](int fd) {
    if (::fsync(fd) != 0) note(errno);
  };
  std::atomic<std::size_t> next{0};
  auto flushSome = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) each(files[i], O_RDONLY, flush);
  };
  constexpr std::size_t kFilesAThread = 16;
  constexpr std::size_t kMaxThreads = 4;
  std::vector<std::thread> helpers;
  for (std::size_t n = 1; n < kMaxThreads && n * kFilesAThread < files.size(); ++n) {
    try {
      helpers.emplace_back(flushSome);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the others do it
    }
  }
  flushSome();
  for (std::thread& helper : helpers) helper.join();
  for (const std::filesystem::path& folder : folders) each(folder, O_RDONLY | O_DIRECTORY, flush);
  if (failure != 0 && reason) *reason = std::generic_category().message(failure);
  return failure == 0;
}

bool FlushFileSystem(const std::filesystem::path& folder, std::string* reason) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    if (reason) *reason = std::generic_category().message(errno);
    return false;
  }
  const bool ok = ::syncfs(dir) == 0;
  const int code = errno;
  ::close(dir);
  if (!ok && reason) *reason = std::generic_category().message(code);
  return ok;
}

bool EmptyFolder(const std::filesystem::path& folder, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(folder, ec);
  if (!fs::exists(st)) return true;
  if (!fs::is_directory(st)) {
    SetError(error, "Not a folder: " + folder.string(), 0);
    return false;
  }
  std::string first;
  int code = 0;
  auto note = [&](const std::string& what, const std::error_code& e) {
    if (!first.empty()) return;
    first = what;
    code = e.value();
  };
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code rm;
    fs::remove_all(it->path(), rm);
    if (rm) note("Cannot delete " + it->path().string(), rm);
  }
  if (ec) note("Cannot read the folder " + folder.string(), ec);
  if (first.empty() && !fs::is_empty(folder, ec))
    note("Cannot empty the folder " + folder.string(), ec);
  if (first.empty()) return true;
  SetError(error, first, code);
  return false;
}

bool PrepareEmptyFolder(const std::filesystem::path& folder, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) {
    fs::create_directories(folder, ec);
    if (ec) {
      SetError(error, "Cannot create the folder " + folder.string(), ec.value());
      return false;
    }
    return true;
  }
  return EmptyFolder(folder, error);
}

}  // namespace safefile
