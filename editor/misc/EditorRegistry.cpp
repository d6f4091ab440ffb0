/*
 * Reads and writes numbers and texts under two keys of a file-backed store. The file, the key
 * parts and the product version sit in one process-wide state that the setters change. Each access
 * builds its path and key from that state anew, so a change takes effect from the next call, and
 * start-up code has to set the version before the first settings access. Most accesses first check
 * that the key exists, then use a short-lived CRegistry. The mutex guards the state's fields, not
 * the store's contents.
 */
#include "EditorRegistry.h"

#include <mutex>

#include "logbrook/Logbrook.h"
#include "registry/Registry.h"

using registry::CRegistry;
using registry::RegResult;

namespace {

struct State {
  std::mutex mutex;
  std::filesystem::path file;
  // Must end in a backslash, because GetSettingsKey appends the version directly: version "2.0"
  // gives Software\Veltrin\Veltrin Kelvora Plus\2.0\Settings.
  std::string appKey = "Software\\Veltrin\\Veltrin Kelvora Plus\\";
  std::string productVersion;
  std::string commonDBKey = "Software\\Veltrin\\CommonDB\\";
};

// Built on first use, which C++ makes thread-safe, so it also works when called from another
// static object's constructor.
State& GetState() {
  static State state;
  return state;
}

std::filesystem::path File() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The default is looked up on first need and then kept. Setting an empty path through
  // SetRegistryFile brings the default back at the next access.
  if (s.file.empty()) s.file = CRegistry::DefaultFile();
  return s.file;
}

std::string CommonKey() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.commonDBKey;
}

// Opening a key: it must exist; a missing key is logged by the caller's
// open operation.
bool OpenKey(const std::string& key, const char* method, const char* failure) {
  CRegistry reg(File());
  // This is a check only: reg ends with the function, and the caller makes its own object for the
  // read or write.
  if (reg.CheckAccess(key) == RegResult::Ok) return true;
  KP_LOG(4, method, failure);
  return false;
}

std::string ReadTextFrom(const std::string& key, const std::string& name, const char* method) {
  CRegistry reg(File());
  std::string text;
  // A failed read and a stored empty text both come back empty; only the log entry tells them
  // apart.
  if (reg.ReadText(key, name, text) != RegResult::Ok) {
    KP_LOG(4, method, "Failed to query " + name);
    return {};
  }
  // The limit counts bytes: a value of 300 comes back as its first 259.
  if (text.size() > CEditorRegistry::MAX_TEXT) text.resize(CEditorRegistry::MAX_TEXT);
  return text;
}

}  // namespace

void CEditorRegistry::SetRegistryFile(const std::filesystem::path& file) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.file = file;
}

std::filesystem::path CEditorRegistry::GetRegistryFile() { return File(); }

void CEditorRegistry::SetAppKey(const std::string& key) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.appKey = key;
}

void CEditorRegistry::SetProductVersion(const std::string& version) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.productVersion = version;
}

void CEditorRegistry::SetCommonDBKey(const std::string& key) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.commonDBKey = key;
}

// Takes the lock itself. The mutex is not recursive, so code that already holds it must not call
// this.
std::string CEditorRegistry::GetSettingsKey() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.appKey + s.productVersion + "\\Settings";
}

// Unlike GetSettingsKey it leaves out the application key, so the result is only the tail of a key
// path.
std::string CEditorRegistry::GetToolbarStateSection() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.productVersion + "\\Settings\\ToolbarState";
}

bool CEditorRegistry::OpenSettingsRegKey() {
  return OpenKey(GetSettingsKey(), "CEditorRegistry::OpenSettingsRegKey",
                 "Failed to open Settings registry key");
}

bool CEditorRegistry::OpenCommonDBRegKey() {
  return OpenKey(CommonKey(), "CEditorRegistry::OpenCommonDBRegKey",
                 "Failed to open CommonDB registry key");
}

bool CEditorRegistry::CheckRegistryAccess() {
  // Both are opened, so that each missing key is logged.
  bool settings = OpenSettingsRegKey();
  bool common = OpenCommonDBRegKey();
  return settings && common;
}

std::uint32_t CEditorRegistry::GetRegistryValue(const std::string& name) {
  // Checking the key first means a missing key is logged as such, and not as a failed query of
  // this value. A result of 0 may be a stored 0 or a failure.
  if (!OpenSettingsRegKey()) return 0;
  CRegistry reg(File());
  std::uint32_t value = 0;
  if (reg.ReadNumber(GetSettingsKey(), name, value) != RegResult::Ok) {
    KP_LOG(4, "CEditorRegistry::GetRegistryValue", "Failed to query " + name);
    return 0;
  }
  return value;
}

// A key that cannot be opened is a failed write: the value was not stored.
bool CEditorRegistry::SetRegistryValue(const std::string& name, std::uint32_t value) {
  if (!OpenSettingsRegKey()) return false;
  CRegistry reg(File());
  if (reg.WriteNumber(GetSettingsKey(), name, value) != RegResult::Ok) {
    KP_LOG(4, "CEditorRegistry::SetRegistryValue", "Failed to set " + name);
    return false;
  }
  return true;
}

std::string CEditorRegistry::GetRegistryText(const std::string& name) {
  if (!OpenSettingsRegKey()) return {};
  return ReadTextFrom(GetSettingsKey(), name, "CEditorRegistry::GetRegistryText");
}

bool CEditorRegistry::SetRegistryText(const std::string& name, const std::string& text) {
  if (!OpenSettingsRegKey()) return false;
  CRegistry reg(File());
  if (reg.WriteText(GetSettingsKey(), name, text) != RegResult::Ok) {
    KP_LOG(4, "CEditorRegistry::SetRegistryText", "Failed to set " + name);
    return false;
  }
  return true;
}

// The CommonDB values can only be read through this class; there is no matching setter.
std::string CEditorRegistry::GetCommonDBRegistryText(const std::string& name) {
  if (!OpenCommonDBRegKey()) return {};
  return ReadTextFrom(CommonKey(), name, "CEditorRegistry::GetCommonDBRegistryText");
}

std::uint64_t CEditorRegistry::GetUnpackLimit() {
  std::uint32_t megabytes = 0;
  // Skips OpenSettingsRegKey and logs nothing, because an absent limit is an ordinary case that
  // takes the default.
  if (CRegistry(File()).ReadNumber(GetSettingsKey(), UNPACK_LIMIT_VALUE, megabytes) !=
          RegResult::Ok ||
      megabytes == 0)
    megabytes = DEFAULT_UNPACK_LIMIT_MB;
  // Widened before the shift: 4096 MB is 2^32 bytes, which 32 bits cannot hold. The default of
  // 1024 gives 1073741824.
  return std::uint64_t{megabytes} << 20;
}
