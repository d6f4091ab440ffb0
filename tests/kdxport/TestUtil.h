#pragma once

#include <filesystem>
#include <string>

namespace qvftest {

// A fresh, empty folder for one test.
std::filesystem::path FreshDir(const std::string& name);
std::string ReadAll(const std::filesystem::path& path);

}  // namespace qvftest
