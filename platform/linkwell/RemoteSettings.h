// Where the virtual remote lives: the registry text value "Remote Folder"
// under the editor's settings key, or "Remote" in the working folder.
#pragma once

#include <filesystem>

namespace linkwell {

// The working folder of a library that does not know the program folder:
// $XDG_DATA_HOME/Veltrin/Veltrin Kelvora Plus (or ~/.local/share/...).
std::filesystem::path DefaultWorkingFolder();

// Reads "Remote Folder" from the given registry file (the user's registry
// when empty); the default when the value is missing or empty.
std::filesystem::path GetRemoteFolderSetting(const std::filesystem::path& registryFile = {});

// "Software\Veltrin\Veltrin Kelvora Plus\<version>\Settings".
const char* SettingsKey();

}  // namespace linkwell
