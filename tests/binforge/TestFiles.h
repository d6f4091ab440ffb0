// Temporary folders and documents for the compiler's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bftest {

namespace fs = std::filesystem;
// A fresh folder for one test under the test's home.
inline fs::path TestDir() {
  const char* home = std::getenv("KP_TEST_HOME");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  fs::path dir = fs::path(home ? home : fs::temp_directory_path().string()) / "work" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A configuration document around the given body.
inline std::string Doc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConfigurationFile Mode=\"STANDARD\" "
         "Version=\"4\">" +
         body + "</ConfigurationFile>\n";
}

// A user configuration with the given lists and the root's user part.
inline std::string UserDoc(const std::string& lists, const std::string& userCf = "",
                           const std::string& settings = "") {
  return Doc(lists + "<Roots><ROOT id=\"1\"><UserCF>" + userCf + "</UserCF><ControlPanelSettings>" +
             settings + "</ControlPanelSettings></ROOT></Roots>");
}

}  // namespace bftest
