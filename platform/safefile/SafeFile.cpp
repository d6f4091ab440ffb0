#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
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

bool ReplaceFileContents(const std::filesystem::path& target, const void* data, std::size_t size,
                         std::string* error, bool flushToDisk, std::string* reason) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // Hidden name in the target's folder, so the rename never crosses file
  // systems.
  const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    const int code = errno;
    SetError(error, "Cannot write " + pattern, code);
    if (reason) *reason = std::generic_category().message(code);
    return false;
  }
  // mkstemp makes the file private; give it what a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  int failure = 0;
  std::string what;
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
  if (what.empty() && flushToDisk && ::fsync(fd) != 0) {
    failure = errno;
    what = "Cannot write " + target.string();
  }
  if (::close(fd) != 0 && what.empty()) {
    failure = errno;
    what = "Cannot write " + target.string();
  }
  if (what.empty() && std::rename(name.data(), target.c_str()) != 0) {
    failure = errno;
    what = "Cannot replace " + target.string();
  }
  if (!what.empty()) {
    ::unlink(name.data());
    SetError(error, what, failure);
    if (reason) *reason = std::generic_category().message(failure);
    return false;
  }
  return true;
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
