// A registry file of the test's own with the settings key, and a fake of
// the editor's services that counts the settings broadcasts.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "misc/EditorRegistry.h"
#include "registry/Registry.h"
#include "services/host/ViewHost.h"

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

struct CFakeServices : IEditorServices {
  int gridHints = 0;
  int iconHints = 0;
  void NotifyGridSettingsChanged() override { ++gridHints; }
  void NotifyActionIconSettingsChanged() override { ++iconHints; }
};

// Installs the fake for one test.
class CServicesScope {
 public:
  CServicesScope() { SetEditorServices(&services); }
  ~CServicesScope() { SetEditorServices(nullptr); }
  CFakeServices services;
};

}  // namespace dlgtest
