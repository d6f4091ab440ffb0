// What the gallery needs of the application around it: the program folder,
// the connection settings of its two data sources, and the start-up gallery
// thread to wait for. The editor installs its own host; tests install one
// that points into a folder of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace gallery {

// User name and password of the gallery's data sources. They are settings
// of the installation; the defaults are what the installed data sources
// expect.
struct tagGalleryConnectionSettings {
  std::string user = "Admin";
  std::string password = "7A2C90DE41F3";
};

constexpr const char* GALLERY_DSN = "TX1400_GALLERY";
constexpr const char* IMPORT_DSN = "TX1400_IMPORT";

class CGalleryHost {
 public:
  virtual ~CGalleryHost() = default;
  // The program folder (the working folder on this platform).
  virtual std::filesystem::path GetAppPath();
  virtual tagGalleryConnectionSettings GetConnectionSettings() { return {}; }
  // Waits until the start-up gallery thread has ended (none: returns).
  virtual void WaitForGalleryThread() {}
  // Largest total of bytes an imported gallery archive may unpack; 0 keeps
  // the archive reader's own default.
  virtual std::uint64_t GetUnpackLimit() { return 0; }
};

CGalleryHost& GalleryHost();
void SetGalleryHost(std::shared_ptr<CGalleryHost> host);

// "ODBC;UID=<user>;PWD=<password>;DSN=<dsn>"
std::string MakeConnectString(const std::string& dsn);

// Folders and files the gallery builds on the program folder.
std::filesystem::path GalleryFolder();         // <app>/Gallery
std::filesystem::path GalleryBitmapsFolder();  // <app>/Gallery/Bitmaps
std::filesystem::path GalleryDatabaseFile();   // <app>/Gallery/Gallery.dat
std::filesystem::path ImportFolder();          // <app>/Import
std::filesystem::path ImportBitmapsFolder();   // <app>/Import/Bitmaps

// True for a name that stays inside its folder: not empty, no separators,
// not "." or "..". File names read from a database pass this test before
// they become paths.
bool IsPlainFileName(const std::string& name);

// Lower-case of an 8-bit text (ASCII letters only).
std::string LowerAscii(std::string text);
// Text after the last "." (the whole text when it has none).
std::string ExtensionOf(const std::string& name);

}  // namespace gallery
