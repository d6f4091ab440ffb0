#include "PackageWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "safefile/SafeFile.h"

namespace fs = std::filesystem;

namespace {

class CPackageOut {
 public:
  explicit CPackageOut(int fd) : m_fd(fd) {}
  bool ok() const { return m_ok; }
  // The system's error number of the first failed write (0 when none was).
  int failure() const { return m_failure; }
  std::uint64_t position() const { return m_pos; }
  void Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (m_ok && size > 0) {
      const ssize_t n = ::write(m_fd, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_ok = false;
        // A write that takes nothing without an error means the disk is full.
        m_failure = n < 0 ? errno : ENOSPC;
        return;
      }
      p += n;
      size -= static_cast<std::size_t>(n);
      m_pos += static_cast<std::uint64_t>(n);
    }
  }
  void WriteU32(std::uint64_t value) {
    // Offsets and lengths are 32-bit: a package that would need more is refused.
    if (value > UINT32_MAX) {
      if (m_ok) m_failure = EFBIG;
      m_ok = false;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    Write(b, 4);
  }
  void WriteText(const std::string& text) {
    const std::size_t n = std::min(text.size(), CARRYALL_MAX_TEXT);
    Write(text.data(), n);
    WriteU32(n);
  }
  // Appends a whole file; its length through the out-parameter.
  bool CopyFile(const fs::path& file, std::uint64_t& length) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> buffer(64 * 1024);
    length = 0;
    while (m_ok && in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const std::streamsize got = in.gcount();
      if (got <= 0) break;
      Write(buffer.data(), static_cast<std::size_t>(got));
      length += static_cast<std::uint64_t>(got);
    }
    if (in.bad()) {
      if (m_ok) m_failure = EIO;
      m_ok = false;
    }
    return true;
  }

 private:
  int m_fd;
  bool m_ok = true;
  int m_failure = 0;
  std::uint64_t m_pos = 0;
};

}  // namespace

bool WritePackage(const tagCarryallParams& params, std::string& error) {
  error.clear();
  const fs::path target(params.packagePath);
  std::error_code ec;
  for (const fs::path* needed : {&params.templatePath, &params.binaryPath, &params.libraryPath}) {
    if (!fs::is_regular_file(*needed, ec)) {
      error = STR_PACKAGE_FILES_MISSING;
      return false;
    }
  }

  // A program: readable and executable by whoever may read it (0777 less
  // the umask, applied by the create call itself), even where an older
  // package was not.
  fs::path temp;
  const int fd = safefile::CreateTemporaryFor(target, 0777, temp, nullptr, false);
  if (fd < 0) {
    const int code = errno;
    error = std::string("Error while opening ") + " " + params.packagePath + ": " +
            std::generic_category().message(code);
    return false;
  }

  CPackageOut out(fd);
  std::uint64_t length = 0;
  bool found = out.CopyFile(params.templatePath, length);
  out.WriteU32(params.productCode);
  out.WriteText(params.configurationName);
  std::uint64_t offset = out.position();
  found = found && out.CopyFile(params.binaryPath, length);
  out.WriteU32(offset);
  out.WriteU32(length);
  offset = out.position();
  found = found && out.CopyFile(params.libraryPath, length);
  out.WriteU32(offset);
  out.WriteU32(length);
  out.WriteText(params.secondText);
  out.WriteText(params.firstText);
  out.Write(CARRYALL_SIGNATURE, CARRYALL_SIGNATURE_SIZE);

  const bool closed = ::close(fd) == 0;
  const int failure = !out.ok() ? out.failure() : closed ? 0 : errno;
  std::string reason;
  if (found && out.ok() && closed &&
      safefile::CommitTemporary(temp, target, nullptr, true, &reason))
    return true;
  // A failed commit has removed its temporary already; the other paths here.
  ::unlink(temp.c_str());
  if (!found) {
    error = STR_PACKAGE_FILES_MISSING;
  } else {
    // The fixed text first, then the file and the system's reason.
    error = std::string(STR_PACKAGE_FAILED) + " " + params.packagePath;
    if (failure != 0)
      error += ": " + std::generic_category().message(failure);
    else if (!reason.empty())
      error += ": " + reason;
  }
  return false;
}

std::string DefaultPackageName(const std::string& projectPath) {
  std::string name = projectPath;
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() >= 4) name.resize(name.size() - 4);
  return name;
}

std::string PackageFileName(const std::string& chosen) { return chosen; }
