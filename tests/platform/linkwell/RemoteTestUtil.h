// Shared helpers of the Linkwell tests: a fresh remote folder per test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lwtest {

// The name, the process id and a counter keep folders apart, both between test processes and
// between tests in one: "remote" gives remote_4711_0, the next call takes _1. Clearing first drops
// what an earlier process with the same id left behind.
inline std::filesystem::path FreshFolder(const std::string& name) {
  static std::atomic<int> counter{0};
  const char* home = std::getenv("KP_TEST_HOME");
  std::filesystem::path base =
      home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
  std::filesystem::path dir =
      base / "lw" / (name + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The stream is closed on return, so a reader opening the file next gets the whole content.
inline void WriteFile(const std::filesystem::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

// A missing file reads as an empty string, just like an empty one.
inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace lwtest
