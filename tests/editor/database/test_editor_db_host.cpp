// The editor's host reads the database folder and the list filters from the
// editor's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "database/core/EditorDbHost.h"
#include "misc/EditorRegistry.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;

// Seeds a fresh registry file with a database path and the settings key, then reads the folder and
// a filter back through the host, whose constructor callback collects the posted window messages.
TEST(EditorDbHost, FolderAndFiltersComeFromTheSettings) {
  const char* home = std::getenv("KP_TEST_HOME");
  const fs::path file = fs::path(home ? home : "/tmp") / "host-registry.ini";
  // Values from an earlier run must be gone: FactoryFilter is never written here and has to read
  // as 0.
  fs::remove(file);
  CEditorRegistry::SetRegistryFile(file);
  registry::CRegistry store(file);
  ASSERT_EQ(store.WriteText("Software\\Veltrin\\CommonDB", "Database Path", "/srv/db/"), registry::RegResult::Ok);
  ASSERT_EQ(store.CreateKey(CEditorRegistry::GetSettingsKey()), registry::RegResult::Ok);

  std::vector<std::pair<unsigned, long>> posted;
  irdb::CEditorDbHost host([&](unsigned msg, uintptr_t, intptr_t lParam) { posted.emplace_back(msg, lParam); });
  // The path was stored with a trailing slash and comes back without it.
  EXPECT_EQ(host.GetDatabaseFolder(), "/srv/db");
  EXPECT_TRUE(host.SetRegistryValue("MyDBFilter", 3));
  EXPECT_EQ(host.GetRegistryValue("MyDBFilter"), 3u);
  EXPECT_EQ(host.GetRegistryValue("FactoryFilter"), 0u);
  host.PostMainWindowMessage(irdb::DB_MSG_STATE, 0, irdb::DB_STATE_NOT_AVAILABLE);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (std::pair<unsigned, long>{0x8017, 0x8018}));
}
