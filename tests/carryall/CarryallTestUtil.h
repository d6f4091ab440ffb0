// Points the download library's virtual remote at a folder of the test,
// through the user's registry file (the test's own HOME).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "linkwell/RemoteSettings.h"
#include "registry/Registry.h"

namespace cytest {

inline std::filesystem::path TestHome() {
  const char* home = std::getenv("KP_TEST_HOME");
  return home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

// The remote folder that the registry names for this test program.
inline std::filesystem::path ConfigureRemote(const std::string& name) {
  const std::filesystem::path remote = TestHome() / name;
  std::filesystem::remove_all(remote);
  std::filesystem::create_directories(remote);
  registry::CRegistry reg(registry::CRegistry::DefaultFile());
  EXPECT_EQ(reg.WriteText(linkwell::SettingsKey(), "Remote Folder", remote.string()),
            registry::RegResult::Ok);
  return remote;
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::filesystem::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace cytest
