/*
 * Works out where shipped data is read from and where the user's files are written, and fills the
 * second place from the first. FindProgramFolder and WorkingFolder choose paths from environment
 * variables, the executable's place and fallbacks; MoveOldWorkingFiles and SeedWorkingCopy take
 * such paths and change the disk. Run the move before seeding: a folder that seeding has already
 * created counts as present, so the move would skip the old one of that name.
 */
#include "AppFolders.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The one reader of the program folder's override.
fs::path ProgramFolderOverride() {
  // A variable set to the empty text counts as unset.
  if (const char* env = std::getenv("KP_PROGRAM_FOLDER"); env && *env) return fs::path(env);
  return fs::path();
}

// The first parent_path drops the file name, the second its folder: /opt/kp/bin/editor gives
// /opt/kp/share/kelvora-plus. An empty path would give a relative folder, so callers test the
// executable for empty.
fs::path InstalledProgramFolder(const fs::path& executable) {
  return executable.parent_path().parent_path() / "share" / "kelvora-plus";
}

}  // namespace

std::vector<fs::path> ProgramFolderCandidates(const fs::path& executable) {
  std::vector<fs::path> folders;
  if (fs::path named = ProgramFolderOverride(); !named.empty()) folders.push_back(named);
  if (!executable.empty()) folders.push_back(InstalledProgramFolder(executable));
  return folders;
}

fs::path FindProgramFolder(const fs::path& executable, const fs::path& fallback) {
  // The override wins even when the folder does not exist; there is no falling through to the
  // installed one.
  if (fs::path named = ProgramFolderOverride(); !named.empty()) return named;
  std::error_code ec;
  const fs::path installed = InstalledProgramFolder(executable);
  // With an error code passed in, a folder that cannot be examined counts as absent and leads to
  // the fallback instead of an exception.
  if (!executable.empty() && fs::is_directory(installed, ec))
    return fs::weakly_canonical(installed, ec);
  return fallback;
}

fs::path WorkingFolder() {
  if (const char* env = std::getenv("KP_WORKING_FOLDER"); env && *env) return fs::path(env);
  fs::path base;
  // A relative XDG_DATA_HOME is ignored, since the working folder would then depend on the current
  // directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = fs::temp_directory_path() / ".local" / "share";
  }
  return base / "Veltrin" / "Veltrin Kelvora Plus";
}

namespace {

// A rename when both folders are on one file system, else a copy followed by
// the removal of the source (the copy must be complete first).
bool MoveEntry(const fs::path& from, const fs::path& to, std::string& reason) {
  std::error_code ec;
  // Any failure here, not just a crossing of file systems, leads to the copy below.
  fs::rename(from, to, ec);
  if (!ec) return true;
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    // The text is taken before the clean-up, which overwrites ec.
    reason = ec.message();
    // A half copy must not stay: MoveOldWorkingFiles skips names the working folder already has,
    // so it would pass for the user's data.
    fs::remove_all(to, ec);
    return false;
  }
  fs::remove_all(from, ec);  // a read-only program folder keeps its copy
  return true;
}

}  // namespace

tagMovedWorkingFiles MoveOldWorkingFiles(const fs::path& programFolder,
                                         const fs::path& workingFolder) {
  tagMovedWorkingFiles result;
  std::error_code ec;
  if (programFolder.empty() || workingFolder.empty()) return result;
  // The log marks a program folder that was once worked in. Once it has been moved away, later
  // calls end here.
  if (!fs::exists(programFolder / "Message.log", ec)) return result;
  // The folders are compared on disk, not by spelling, so one reached through a symbolic link is
  // still seen as the same.
  if (fs::exists(workingFolder, ec) && fs::equivalent(programFolder, workingFolder, ec))
    return result;
  fs::create_directories(workingFolder, ec);

  static const char* const kMoved[] = {"Message.log", "TEMP", "DATA",  "RECOVERY",
                                       "Import",      "Database"};
  for (const char* name : kMoved) {
    const fs::path from = programFolder / name;
    const fs::path to = workingFolder / name;
    // An old entry whose name is already taken stays where it is and appears in neither list.
    if (!fs::exists(from, ec) || fs::exists(to, ec)) continue;
    std::string reason;
    if (MoveEntry(from, to, reason))
      result.moved.push_back(name);
    else
      result.failed.push_back(std::string(name) + ": " + reason);
  }
  // The gallery the old version worked on is the program folder's own.
  const fs::path gallery = programFolder / "Gallery";
  if (fs::exists(gallery / "Gallery.dat", ec) && !fs::exists(workingFolder / "Gallery", ec)) {
    fs::copy(gallery, workingFolder / "Gallery", fs::copy_options::recursive, ec);
    if (ec) {
      result.failed.push_back("Gallery: " + ec.message());
      fs::remove_all(workingFolder / "Gallery", ec);
    } else {
      result.moved.push_back("Gallery");
    }
  }
  return result;
}

bool SeedWorkingCopy(const fs::path& programFolder, const fs::path& workingFolder,
                     const std::string& name, const std::string& marker) {
  std::error_code ec;
  const fs::path target = workingFolder / name;
  // The marker file decides, not the folder: a target folder without its marker is seeded again.
  if (fs::exists(target / marker, ec)) return true;
  const fs::path source = programFolder / name;
  if (!fs::exists(source / marker, ec)) return false;
  // Copied beside the target and renamed into place once complete.
  const fs::path scratch = workingFolder / ("." + name + ".copy");
  // Remains of an interrupted run must go first, because a copy without an overwrite option fails
  // on files that exist.
  fs::remove_all(scratch, ec);
  fs::create_directories(workingFolder, ec);
  fs::copy(source, scratch, fs::copy_options::recursive, ec);
  if (!ec) {
    // The target has to be gone before the rename, which cannot replace a folder that has entries.
    fs::remove_all(target, ec);  // an empty or half folder without the marker
    fs::rename(scratch, target, ec);
  }
  if (ec) fs::remove_all(scratch, ec);
  // The disk is asked again because the clean-up above may have reset ec.
  return fs::exists(target / marker, ec);
}
