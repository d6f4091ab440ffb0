// Replacing a file's whole contents so that a failure at any point leaves
// the old file as it was: the bytes go to a hidden temporary file beside the
// target, are flushed to disk, and only then renamed over it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace safefile {

// True when the target now holds exactly the given bytes. On failure the
// target is untouched, no temporary file is left behind, and `error` (when
// given) says what went wrong. The file gets the permissions a newly
// created file gets (0666 less the umask).
bool ReplaceFileContents(const std::filesystem::path& target, const void* data, std::size_t size,
                         std::string* error = nullptr);

inline bool ReplaceFileContents(const std::filesystem::path& target, const std::string& bytes,
                                std::string* error = nullptr) {
  return ReplaceFileContents(target, bytes.data(), bytes.size(), error);
}

}  // namespace safefile
