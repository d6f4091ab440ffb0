// Small file helpers of the Linkwell layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace linkwell {

// Reads a whole file of at most maxBytes; false when it is missing,
// unreadable or larger.
bool ReadSmallFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::string& out);

// Replaces a file through a temporary file in its folder, so that a reader
// never sees it half written.
bool ReplaceFile(const std::filesystem::path& file, const std::string& content);

// Case-insensitive comparison of ASCII names.
bool SameName(const std::string& a, const std::string& b);

}  // namespace linkwell
