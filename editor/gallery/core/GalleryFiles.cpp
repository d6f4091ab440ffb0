/*
 * Reads, replaces and removes gallery files, reporting failure by a false result. Single files go
 * straight through safefile, while CFileBatch gathers files for one folder, by hard link where it
 * can and by copy otherwise, and Flush then handles them together at the end.
 */
#include "GalleryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "safefile/SafeFile.h"

namespace gallery {
namespace fs = std::filesystem;

namespace {

bool ReadWhole(const fs::path& from, std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  auto size = fs::file_size(from, ec);
  if (ec) return false;
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  bytes.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrinks while being read gives fewer bytes than its size and counts as a failure.
  return static_cast<std::uintmax_t>(in.gcount()) == size;
}

}  // namespace

bool WriteFileAtomic(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  return safefile::ReplaceFileContents(path, bytes.data(), bytes.size());
}

bool CopyFileAtomic(const fs::path& from, const fs::path& to) {
  std::vector<std::uint8_t> bytes;
  return ReadWhole(from, bytes) && WriteFileAtomic(to, bytes);
}

bool RemoveFileForce(const fs::path& path) {
  std::error_code ec;
  // An error here is not final: remove sets ec anew and decides the result. A file that does not
  // exist gives false.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return fs::remove(path, ec) && !ec;
}

void CFileBatch::Start() {
  if (m_started) return;
  m_started = true;
  safefile::RemoveStaleTemporaries(m_folder);
}

bool CFileBatch::Adopt(const fs::path& from, const fs::path& to) {
  if (to.parent_path() != m_folder) return false;
  Start();
  struct stat source {};
  struct stat target {};
  // A new file only, and only a plain file: anything else is copied.
  if (::lstat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode) ||
      ::lstat(to.c_str(), &target) == 0 || errno != ENOENT)
    return Copy(from, to);
  fs::path temp;
  int code = EEXIST;
  // Only a clash of temporary names is worth another try; any other error, such as a link across
  // file systems, goes straight to the copy.
  for (int attempt = 0; attempt < 16 && code == EEXIST; ++attempt) {
    temp = safefile::TemporaryPathFor(to);
    code = ::link(from.c_str(), temp.c_str()) == 0 ? 0 : errno;
  }
  if (code != 0) return Copy(from, to);
  // The link shares its data with the source, and the rename shows it under the final name in one
  // step.
  if (::rename(temp.c_str(), to.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  m_files.push_back(to);
  return true;
}

bool CFileBatch::Copy(const fs::path& from, const fs::path& to) {
  if (to.parent_path() != m_folder) return false;
  Start();
  std::vector<std::uint8_t> bytes;
  if (!ReadWhole(from, bytes) ||
      !safefile::ReplaceFileContents(to, bytes.data(), bytes.size(), nullptr, false))
    return false;
  m_files.push_back(to);
  return true;
}

bool CFileBatch::Flush() {
  if (m_files.empty()) return true;
  const fs::path folders[] = {m_folder};
  return safefile::FlushFiles(m_files, folders);
}

}  // namespace gallery
