// The editor's gallery host: connection settings from the editor's settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gallery/core/EditorGalleryHost.h"
#include "misc/EditorRegistry.h"
#include "registry/Registry.h"

using namespace gallery;
namespace fs = std::filesystem;

// Points the editor's registry at a fresh file, installs a host built from two callbacks, and
// reads the connection strings and folders derived from them. The same strings are read with an
// empty settings file and again after a user and password are stored. The registry file is chosen
// before the first read.
TEST(EditorGalleryHost, ConnectionSettingsComeFromTheSettingsWithDefaults) {
  const char* home = std::getenv("KP_TEST_HOME");
  fs::path file = fs::path(home ? home : "/tmp") / "gallery-host" / "registry.ini";
  // An earlier run leaves its stored user and password here, and the defaults expected first would
  // then not appear.
  fs::remove_all(file.parent_path());
  CEditorRegistry::SetRegistryFile(file);
  int waits = 0;
  auto host = std::make_shared<CEditorGalleryHost>([] { return fs::path("/opt/kp"); },
                                                   [&waits] { ++waits; });
  SetGalleryHost(host);
  EXPECT_EQ(MakeConnectString(GALLERY_DSN), "ODBC;UID=Admin;PWD=7A2C90DE41F3;DSN=TX1400_GALLERY");
  // The installation writes the settings (the editor never creates the key).
  registry::CRegistry reg(file);
  std::string key = CEditorRegistry::GetSettingsKey();
  ASSERT_EQ(reg.WriteText(key, "Gallery Password", "0123456789AB"), registry::RegResult::Ok);
  ASSERT_EQ(reg.WriteText(key, "Gallery User", "Installer"), registry::RegResult::Ok);
  EXPECT_EQ(MakeConnectString(IMPORT_DSN), "ODBC;UID=Installer;PWD=0123456789AB;DSN=TX1400_IMPORT");
  EXPECT_EQ(GalleryDatabaseFile(), fs::path("/opt/kp/Gallery/Gallery.dat"));
  EXPECT_EQ(ImportBitmapsFolder(), fs::path("/opt/kp/Import/Bitmaps"));
  GalleryHost().WaitForGalleryThread();
  EXPECT_EQ(waits, 1);
  // The second callback refers to the local counter, so the global host is cleared before that
  // counter goes away.
  SetGalleryHost(nullptr);
}
