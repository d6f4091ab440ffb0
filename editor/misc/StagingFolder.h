// The staging folder of one running editor.
//
// Projects are unpacked into and assembled in a staging folder that every
// worker empties before and after use. Editors that share a working folder
// (another settings folder, another user's start) must never empty each
// other's: each claims a folder of its own, "DATA/<process id>" in the
// working folder, and holds a lock on "DATA/<process id>.lock" while it
// runs. The system drops that lock when the process ends, however it ends,
// so the next editor to start removes the folders whose lock nobody holds.
#pragma once

#include <filesystem>
#include <string>

class CStagingFolder {
 public:
  CStagingFolder() = default;
  ~CStagingFolder() { Release(); }
  CStagingFolder(const CStagingFolder&) = delete;
  CStagingFolder& operator=(const CStagingFolder&) = delete;

  // Removes the staging folders of editors that are gone, then claims an
  // empty one for this process under the working folder's "DATA": a name
  // that is held, or whose lock may not be opened, is passed over for the
  // next. False, with the reason, when no folder could be claimed; "DATA"
  // itself is shared and never serves as one.
  bool Claim(const std::filesystem::path& workingFolder, std::string* why = nullptr);
  // Removes this editor's folder and gives up its lock.
  void Release();
  bool IsClaimed() const { return m_lockFd >= 0; }
  // Empty until claimed.
  const std::filesystem::path& GetPath() const { return m_path; }

  // Removes every staging folder under `dataFolder` whose lock no running
  // process holds, with its lock file; the number removed. Only names of
  // the form this class gives ("<number>" or "<number>-<n>") are touched.
  static int RemoveAbandoned(const std::filesystem::path& dataFolder);

 private:
  std::filesystem::path m_path;
  std::filesystem::path m_lockPath;
  int m_lockFd = -1;
};
