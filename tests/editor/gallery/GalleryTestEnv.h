// A self-contained ODBC set-up for gallery tests: the driver list and the
// user data sources live in the test's own home folder, so the tests run on a
// fresh machine and never touch the user's data sources.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gallery/core/CeDatabase.h"
#include "gallery/core/GalleryHost.h"
#include "gallery/core/GalleryRecordsets.h"
#include "gallery/tools/OdbcSandbox.h"

namespace galtest {

namespace fs = std::filesystem;

inline fs::path TestHome() {
  const char* h = std::getenv("KP_TEST_HOME");
  return h ? fs::path(h) : fs::temp_directory_path() / "kp_gallery_test";
}

class CTestHost : public gallery::CGalleryHost {
 public:
  explicit CTestHost(fs::path app) : m_app(std::move(app)) {}
  fs::path GetAppPath() override { return m_app; }
  std::uint64_t GetUnpackLimit() override { return unpackLimit; }
  std::uint64_t unpackLimit = 0;

 private:
  fs::path m_app;
};

// Writes odbcinst.ini and odbc.ini under the test home and points unixODBC
// at them; installs a host whose program folder is <home>/app.
inline fs::path SetUpOdbc(const std::string& extraDsns = {}) {
  fs::path app = TestHome() / "app dir";  // the working folder has a blank too
  galgen::SetUpPrivateOdbc(TestHome() / "odbc", app, extraDsns);
  gallery::SetGalleryHost(std::make_shared<CTestHost>(app));
  return app;
}

}  // namespace galtest
