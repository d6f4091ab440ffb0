// Replacing a file's whole contents so that a failure at any point leaves
// the old file as it was: the bytes go to a hidden temporary file beside the
// target, are flushed to disk, and only then renamed over it. Also the
// emptying of work folders (staging, import, recovery).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace safefile {

// True when the target now holds exactly the given bytes. On failure the
// target is untouched, no temporary file is left behind, and `error` (when
// given) says what went wrong. The file gets the permissions a newly
// created file gets (0666 less the umask).
// Without flushToDisk the bytes are not forced to the disk before the
// rename (files of a work folder that is packed and emptied right away).
// `reason` (when given) gets the system's reason alone ("No space left on
// device"), for callers that keep a message of their own and append it.
bool ReplaceFileContents(const std::filesystem::path& target, const void* data, std::size_t size,
                         std::string* error = nullptr, bool flushToDisk = true,
                         std::string* reason = nullptr);

inline bool ReplaceFileContents(const std::filesystem::path& target, const std::string& bytes,
                                std::string* error = nullptr) {
  return ReplaceFileContents(target, bytes.data(), bytes.size(), error);
}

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
