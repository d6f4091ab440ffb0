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

}  // namespace gallery
