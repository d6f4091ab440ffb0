// A registry file of the test's own with the settings key.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "misc/EditorRegistry.h"
#include "registry/Registry.h"

namespace dlgtest {

inline std::filesystem::path Home() {
  const char* home = std::getenv("KP_TEST_HOME");
  return home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

// A fresh registry with an empty settings key.
inline void FreshRegistry() {
  const std::filesystem::path file = Home() / "registry.ini";
  std::filesystem::remove(file);
  CEditorRegistry::SetRegistryFile(file);
  CEditorRegistry::SetProductVersion("1.0.9.0");
  registry::CRegistry reg(file);
  reg.CreateKey(CEditorRegistry::GetSettingsKey());
}

}  // namespace dlgtest
