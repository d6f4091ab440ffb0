// File steps of the gallery: whole-file writes and copies through a
// temporary file in the target folder, and removal of read-only files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace gallery {

bool WriteFileAtomic(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// Copies over an existing target; false when the source cannot be read or
// the target cannot be written.
bool CopyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes the file writable and removes it; false when it could not be removed.
bool RemoveFileForce(const std::filesystem::path& path);

// Files that one job copies into one folder and commits together: each copy
// goes through a temporary file and a rename but is not forced to disk, and
// the folder is searched for temporaries a killed process left only before
// the first copy. Flush then forces them, and the folder, to disk together
// (and nothing that other programs wrote), before the job commits the
// records that name them.
class CFileBatch {
 public:
  explicit CFileBatch(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  CFileBatch(const CFileBatch&) = delete;
  CFileBatch& operator=(const CFileBatch&) = delete;

  // Copies over an existing target in the batch's folder; false when the
  // source cannot be read or the target cannot be written.
  bool Copy(const std::filesystem::path& from, const std::filesystem::path& to);
  // Takes a file that is going away where it is (an unpacked archive's) into
  // the folder as a new file, through a second name for its bytes instead
  // of a copy of them; the old name must be removed before anything writes
  // to the file again. Copies where that cannot be done: into a target that
  // exists, or from another file system.
  bool Adopt(const std::filesystem::path& from, const std::filesystem::path& to);
  // True when every copy and its name are on disk; false when any write
  // failed to reach it.
  bool Flush();
  const std::vector<std::filesystem::path>& Files() const { return m_files; }
  // Forgets the copies (after they were committed or removed).
  void Clear() { m_files.clear(); }

 private:
  void Start();
  std::filesystem::path m_folder;
  std::vector<std::filesystem::path> m_files;
  bool m_started = false;
};

}  // namespace gallery
