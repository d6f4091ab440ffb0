// What an archive import leaves when its process is killed: the unpacked
// archive ("Import") and image files it took into the gallery's bitmaps
// folder whose rows were never committed. They are removed when the gallery
// next opens, but never while an import runs: every editor on the working
// folder takes the import lock around its imports.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace gallery {

// The lock file beside the import folder.
std::filesystem::path ImportLockFile();  // <app>/Import.lock

class CGalleryImportLock {
 public:
  // An import holds the lock with other imports (it waits for a clean-up
  // that runs); a clean-up holds it alone and never waits: IsHeld() is
  // false while an import runs. Without a lock file (an unwritable
  // folder) an import goes on and a clean-up does nothing.
  enum class enumHolder { IMPORT, CLEANUP };
  explicit CGalleryImportLock(enumHolder holder);
  ~CGalleryImportLock();
  CGalleryImportLock(const CGalleryImportLock&) = delete;
  CGalleryImportLock& operator=(const CGalleryImportLock&) = delete;
  bool IsHeld() const { return m_held; }

 private:
  int m_fd = -1;
  bool m_held = false;
};

// True for the names the gallery gives its image files: "bmp<id>." and
// the type's extension.
bool IsGalleryImageName(const std::string& name);

// With the clean-up's lock held: removes the import folder and every image
// file of the gallery's form in the bitmaps folder that no row names
// (`named`: the names the rows hold, lower case). Files of other names stay.
// The number of image files removed.
int RemoveImportLeftovers(const std::set<std::string>& named);

}  // namespace gallery
