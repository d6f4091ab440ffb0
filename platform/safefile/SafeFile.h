// Replacing a file's whole contents so that a failure at any point leaves
// the old file as it was: the bytes go to a hidden temporary file beside the
// target, are flushed to disk, and only then renamed over it. Also the
// emptying of work folders (staging, import, recovery).
//
// Temporary files are named ".<target name>.kp-tmp.<pid>.<random>" (a
// library writing through one may add its own suffix), so that a later
// write into the same folder recognises those a killed process left and
// removes them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace safefile {

// True when the target now holds exactly the given bytes. On failure the
// target is untouched, no temporary file is left behind, and `error` (when
// given) says what went wrong. A new file gets the permissions a newly
// created file gets (0666 less the umask); a replaced file keeps its own.
// The process umask is never changed (other threads create files too).
// Without flushToDisk the bytes are not forced to the disk before the
// rename (files of a work folder that is packed and emptied right away), and
// the folder is not searched for stale temporaries.
// `reason` (when given) gets the system's reason alone ("No space left on
// device"), for callers that keep a message of their own and append it.
bool ReplaceFileContents(const std::filesystem::path& target, const void* data, std::size_t size,
                         std::string* error = nullptr, bool flushToDisk = true,
                         std::string* reason = nullptr);

// The same for a file made of several pieces, written one after the other
// without being joined first.
bool ReplaceFileContents(const std::filesystem::path& target,
                         std::span<const std::string_view> pieces, std::string* error = nullptr,
                         bool flushToDisk = true, std::string* reason = nullptr);

inline bool ReplaceFileContents(const std::filesystem::path& target, const std::string& bytes,
                                std::string* error = nullptr) {
  return ReplaceFileContents(target, bytes.data(), bytes.size(), error);
}

// A fresh temporary name beside the target (not created).
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);

// True when the file name is one of our temporaries; `owner` is the id of
// the process that made it.
bool ParseTemporaryName(std::string_view name, pid_t& owner);

// Removes the temporaries in the folder that nobody will finish: those
// whose process no longer runs, whose process id now belongs to a process
// started after the file was last written, or that this process's id left
// before this process started. Others' writes in progress are kept.
// Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& folder);

// Removes the folder's stale temporaries, then creates a new temporary file
// beside the target, open for writing, and returns its descriptor (-1 on
// failure, with `error`). It gets `newMode` less the umask (applied by the
// create call, so the umask is never touched), or with keepTargetMode the
// permission bits of the target when it exists.
int CreateTemporaryFor(const std::filesystem::path& target, mode_t newMode,
                       std::filesystem::path& temp, std::string* error = nullptr,
                       bool keepTargetMode = true);

// Flushes the temporary file to disk, renames it over the target and
// flushes the folder, so that after a power loss the target name holds the
// old or the new bytes, never an empty file. The temporary is removed on
// failure.
// Without flushToDisk both flushes are skipped (work-folder files).
// `reason` (when given) gets the system's reason alone, as with
// ReplaceFileContents.
bool CommitTemporary(const std::filesystem::path& temp, const std::filesystem::path& target,
                     std::string* error = nullptr, bool flushToDisk = true,
                     std::string* reason = nullptr);

// Forces a batch of files written unflushed, and the folders that name
// them, to the disk, waiting for nothing else on the disk: the write-back
// of every file is started first, so that the disk takes them together,
// and waited for, then each file and each folder is flushed (the file
// system's journal is then committed once for the batch, not once a file).
// Every one is flushed even when one fails; false, with the system's
// reason in `reason` (the first failure's), when a file or folder cannot be
// opened or its write-back or flush reports an error.
bool FlushFiles(std::span<const std::filesystem::path> files,
                std::span<const std::filesystem::path> folders, std::string* reason = nullptr);

// Forces everything written to the file system that holds the folder to
// the disk, also what other programs wrote (a job that knows its files
// flushes them with FlushFiles). False, with the system's reason in
// `reason`, when the folder cannot be opened or the flush reports a
// write-back error.
bool FlushFileSystem(const std::filesystem::path& folder, std::string* reason = nullptr);

// Deletes everything inside the folder (symbolic links themselves, never
// what they point to) and keeps the folder. A missing folder counts as
// empty. Goes on past an entry that cannot be deleted; false, with the
// first failure in `error`, when anything stayed.
bool EmptyFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// Creates the folder (with its parents) when it is missing and empties it
// when it exists: a clean work folder. False when it is not a usable empty
// folder afterwards.
bool PrepareEmptyFolder(const std::filesystem::path& folder, std::string* error = nullptr);

}  // namespace safefile
