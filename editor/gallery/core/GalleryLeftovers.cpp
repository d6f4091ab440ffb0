/*
 * Deletes what a killed import left on disk, with an advisory file lock to keep that apart from
 * running imports. Imports share the lock; a clean-up needs it alone. RemoveImportLeftovers takes
 * no lock itself, so its caller holds one from before it reads the row names until the removal
 * ends.
 */
#include "GalleryLeftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "GalleryFiles.h"
#include "GalleryHost.h"
#include "GalleryManager.h"
#include "logbrook/Logbrook.h"

namespace gallery {
namespace fs = std::filesystem;

fs::path ImportLockFile() { return GalleryHost().GetAppPath() / "Import.lock"; }

CGalleryImportLock::CGalleryImportLock(enumHolder holder) {
  m_fd = ::open(ImportLockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_fd < 0) {
    // An import goes on without it; a clean-up does nothing.
    m_held = holder == enumHolder::IMPORT;
    return;
  }
  int rc;
  do {
    // While an import holds its shared lock, the clean-up's request fails at once with
    // EWOULDBLOCK, which ends the loop and leaves m_held false; only a signal causes a retry.
    rc = holder == enumHolder::IMPORT ? ::flock(m_fd, LOCK_SH) : ::flock(m_fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  m_held = rc == 0 || holder == enumHolder::IMPORT;
}

CGalleryImportLock::~CGalleryImportLock() {
  // Closing gives the lock up; the file stays for the next holder.
  if (m_fd >= 0) ::close(m_fd);
}

bool IsGalleryImageName(const std::string& name) {
  if (name.size() < 5 || name.compare(0, 3, "bmp") != 0) return false;
  const size_t dot = name.find('.', 3);
  if (dot == std::string::npos || dot == 3) return false;
  for (size_t i = 3; i < dot; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  // The extension starts after the first dot and must be lower case: "bmp12.png" passes,
  // "bmp12.old.png" gives "old.png" and fails, as does "bmp12.PNG".
  const std::string ext = name.substr(dot + 1);
  return ext == "bmp" || ext == "png" || ext == "jpg" || ext == "gif";
}

int RemoveImportLeftovers(const std::set<std::string>& named) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(ImportFolder(), ec))) {
    EmptyDirectory(ImportFolder());
    fs::remove(ImportFolder(), ec);
    KP_LOG(2, "CGalleryManager::RemoveImportLeftovers",
           "Removed the import folder an import left behind");
  }
  // Paths are collected first, as deleting during the walk could change what the iterator still
  // returns.
  std::vector<fs::path> orphans;
  for (fs::directory_iterator it(GalleryBitmapsFolder(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code fec;
    const std::string name = it->path().filename().string();
    // is_regular_file follows links, so the is_symlink test is what spares a link to an image.
    if (!it->is_regular_file(fec) || it->is_symlink(fec) || !IsGalleryImageName(name)) continue;
    if (named.count(LowerAscii(name)) == 0) orphans.push_back(it->path());
  }
  int removed = 0;
  for (const fs::path& orphan : orphans)
    if (RemoveFileForce(orphan)) ++removed;
  if (removed > 0)
    KP_LOG(2, "CGalleryManager::RemoveImportLeftovers",
           "Removed " + std::to_string(removed) + " image files that no gallery row names");
  return removed;
}

}  // namespace gallery
