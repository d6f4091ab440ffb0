/*
 * Gives tests a scratch folder on disk and reads files back whole as bytes.
 */
#include "TestUtil.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qvftest {

std::filesystem::path FreshDir(const std::string& name) {
  const char* home = std::getenv("KP_TEST_HOME");
  std::filesystem::path base = home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
  std::filesystem::path dir = base / "kdxport" / name;
  // Wipes what an earlier run left, so tests running side by side need different names.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadAll(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace qvftest
