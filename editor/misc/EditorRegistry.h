// Typed access to the editor's two settings keys: the Settings key of this
// product version and the CommonDB key shared with the other programs.
//
// Each operation opens the store, does its one read or write and closes it
// again. An absent value reads as 0 or the empty text and is logged with its
// name; nothing here stops the editor except the start-up access check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class CEditorRegistry {
 public:
  // The settings file (the registry's stand-in). Defaults to the per-user
  // file; tests and the start-up code may point it elsewhere.
  static void SetRegistryFile(const std::filesystem::path& file);
  static std::filesystem::path GetRegistryFile();

  static void SetAppKey(const std::string& key);
  static void SetProductVersion(const std::string& version);
  static void SetCommonDBKey(const std::string& key);

  // The application key followed by "<version>\Settings".
  static std::string GetSettingsKey();
  // "<version>\Settings\ToolbarState".
  static std::string GetToolbarStateSection();

  // Whether the key exists and opens for reading and writing; failures are
  // logged ("Failed to open Settings registry key" and the CommonDB twin).
  static bool OpenSettingsRegKey();
  static bool OpenCommonDBRegKey();
  // True when both keys open with full access.
  static bool CheckRegistryAccess();

  static std::uint32_t GetRegistryValue(const std::string& name);
  static bool SetRegistryValue(const std::string& name, std::uint32_t value);
  // At most 259 characters come back, as the stored format allowed.
  static std::string GetRegistryText(const std::string& name);
  static bool SetRegistryText(const std::string& name, const std::string& text);
  static std::string GetCommonDBRegistryText(const std::string& name);

  // Largest total, in bytes, that opening a project or importing a gallery
  // may unpack: the "Unpack Limit MB" setting in megabytes, read quietly;
  // absent or 0 gives the default of 1024 MB.
  static std::uint64_t GetUnpackLimit();
  static constexpr const char* UNPACK_LIMIT_VALUE = "Unpack Limit MB";
  static constexpr std::uint32_t DEFAULT_UNPACK_LIMIT_MB = 1024;

  static constexpr std::size_t MAX_TEXT = 259;
};
