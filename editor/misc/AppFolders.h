// The program folder (the data the programs ship), the user's working folder
// and the one-time move of working files that older versions kept in the
// program folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The program folders to look for shipped data in, best first: the one
// $KP_PROGRAM_FOLDER names (an install staged elsewhere, as the tests run
// it), then the installed one beside the program,
// <exe>/../share/kelvora-plus (left out when the executable is unknown).
// Neither is checked for existence: callers look for the file they need.
std::vector<std::filesystem::path> ProgramFolderCandidates(const std::filesystem::path& executable);

// The program folder: $KP_PROGRAM_FOLDER when set; else the installed one
// beside the program when it exists; else `fallback`.
std::filesystem::path FindProgramFolder(const std::filesystem::path& executable,
                                        const std::filesystem::path& fallback);

// Where everything the editor writes lives ("TEMP", "DATA", "RECOVERY",
// "Message.log", the gallery's copy, the component database the user
// changes): $KP_WORKING_FOLDER when set (tests), else
// $XDG_DATA_HOME/Veltrin/Veltrin Kelvora Plus (~/.local/share/... without
// XDG_DATA_HOME). Never the program folder, so a reinstall cannot touch it.
std::filesystem::path WorkingFolder();

// What a move of old working files did: the names moved or copied, and those
// left behind with the reason.
struct tagMovedWorkingFiles {
  std::vector<std::string> moved;
  std::vector<std::string> failed;  // "<name>: <reason>"
  bool Any() const { return !moved.empty() || !failed.empty(); }
};

// Older versions used a writable program folder as the working folder. When
// the program folder still holds their "Message.log", the user's files there
// are moved into the working folder once: the editor's own folders and log
// are moved; the gallery (installed files and the user's additions in one
// folder) is copied, since the install owns the program folder's copy. A
// file the working folder already has is never replaced.
tagMovedWorkingFiles MoveOldWorkingFiles(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& workingFolder);

// Copies the program folder's sub-folder `name` into the working folder when
// the working folder has no `marker` file there yet (a shipped database the
// user will change); an existing copy is never replaced. True when the
// working folder has the marker afterwards.
bool SeedWorkingCopy(const std::filesystem::path& programFolder,
                     const std::filesystem::path& workingFolder, const std::string& name,
                     const std::string& marker);
