// An installation whose import data source is not registered: imports fail
// with a message and leave the gallery as it was. Its own program, because
// the driver manager reads the data sources once per process.
#include <gtest/gtest.h>

#include "GalleryFixture.h"
#include "gallery/tools/GallerySeed.h"
#include "packrune/Packrune.h"

using namespace gallery;
using namespace galtest;

namespace {

class NoImportDsnTest : public GalleryFixture {
 protected:
  void SetUp() override {
    fs::path app = TestHome() / "app dir";
    fs::remove_all(app);
    fs::create_directories(app);
    galgen::SetUpPrivateOdbc(TestHome() / "odbc", app);
    {
      std::ofstream out(TestHome() / "odbc" / "odbc.ini");
      out << "[TX1400_GALLERY]\nDriver=SQLite3\nDatabase="
          << (app / "Gallery" / "Gallery.dat").string() << "\n";
    }
    SetGalleryHost(std::make_shared<CTestHost>(app));
    m_app = app;
    std::string error;
    ASSERT_TRUE(galgen::SeedDefaultGallery(app / "Gallery", error)) << error;
    m_db = m_conn.Open(MakeConnectString(GALLERY_DSN));
    ASSERT_NE(m_db, nullptr);
  }
};

TEST_F(NoImportDsnTest, ImportFailsAndChangesNothing) {
  CGalleryManager* m = CGalleryManager::GetInstance(true);
  ASSERT_TRUE(m->Initialize());
  fs::path archive = TestHome() / "export.gef";
  ASSERT_TRUE(m->ExportGallery(archive.string()));
  std::string before = Snap();
  EXPECT_FALSE(m->MergeGallery(archive.string()));
  EXPECT_EQ(Snap(), before);
  EXPECT_FALSE(CGalleryManager::GetInstance(false)->ReplaceGallery(archive.string()));
  EXPECT_EQ(Snap(), before);
  EXPECT_FALSE(fs::exists(m_app / "Import"));
  EXPECT_TRUE(CGalleryManager::GetInstance(false)->IsInitialized());
}

}  // namespace
