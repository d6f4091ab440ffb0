/*
 * Works out the virtual remote's folder from a registry value, falling back to a folder under the
 * user's data directory.
 */
#include "RemoteSettings.h"

#include <cstdlib>

#include "kp_version.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;

namespace linkwell {

const char* SettingsKey() {
  // The compiler joins adjacent literals, so KP_PRODUCT_VERSION must itself be a string literal.
  return "Software\\Veltrin\\Veltrin Kelvora Plus\\" KP_PRODUCT_VERSION "\\Settings";
}

fs::path DefaultWorkingFolder() {
  fs::path base;
  // A variable that is set but empty counts as unset, so the next choice is tried.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = fs::temp_directory_path();
  }
  return base / "Veltrin" / "Veltrin Kelvora Plus";
}

fs::path GetRemoteFolderSetting(const fs::path& registryFile) {
  registry::CRegistry reg(registryFile.empty() ? registry::CRegistry::DefaultFile() : registryFile);
  std::string folder;
  if (reg.ReadText(SettingsKey(), "Remote Folder", folder) == registry::RegResult::Ok &&
      !folder.empty())
    return fs::path(folder);
  return DefaultWorkingFolder() / "Remote";
}

}  // namespace linkwell
