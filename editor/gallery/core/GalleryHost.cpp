/*
 * Holds the one host object that supplies the program folder and connection settings, and builds
 * paths and connect strings from it. The folder functions ask the host on each call, so a newly
 * installed host changes the paths from then on. One mutex guards the pointer.
 */
#include "GalleryHost.h"

#include <cstdlib>
#include <mutex>

namespace gallery {
namespace {
std::mutex g_hostMutex;
std::shared_ptr<CGalleryHost> g_host;
}  // namespace

// A variable that is set but empty counts as unset. Without HOME the base becomes ./.local/share.
std::filesystem::path CGalleryHost::GetAppPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (data && *data) {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home ? home : ".") / ".local" / "share";
  }
  return base / "Veltrin" / "Veltrin Kelvora Plus";
}

// Creates the default host on first use. The lock covers only the lookup, so the reference is good
// only while that host stays installed.
CGalleryHost& GalleryHost() {
  std::lock_guard<std::mutex> lock(g_hostMutex);
  if (!g_host) g_host = std::make_shared<CGalleryHost>();
  return *g_host;
}

void SetGalleryHost(std::shared_ptr<CGalleryHost> host) {
  std::lock_guard<std::mutex> lock(g_hostMutex);
  g_host = std::move(host);
}

std::string MakeConnectString(const std::string& dsn) {
  tagGalleryConnectionSettings s = GalleryHost().GetConnectionSettings();
  return "ODBC;UID=" + s.user + ";PWD=" + s.password + ";DSN=" + dsn;
}

std::filesystem::path GalleryFolder() { return GalleryHost().GetAppPath() / "Gallery"; }
std::filesystem::path GalleryBitmapsFolder() { return GalleryFolder() / "Bitmaps"; }
std::filesystem::path GalleryDatabaseFile() { return GalleryFolder() / "Gallery.dat"; }
std::filesystem::path ImportFolder() { return GalleryHost().GetAppPath() / "Import"; }
std::filesystem::path ImportBitmapsFolder() { return ImportFolder() / "Bitmaps"; }

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The case is kept: "a.b.PNG" gives "PNG".
std::string ExtensionOf(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace gallery
