// The editor's host of the gallery: the program folder and the wait for the
// start-up gallery thread come from the application; the user name and the
// password of the gallery's data sources are settings ("Gallery User",
// "Gallery Password" under the editor's settings key), read each time a
// connection is made, with the installed data sources' defaults when absent.
#pragma once

#include <functional>

#include "GalleryHost.h"

namespace gallery {

class CEditorGalleryHost : public CGalleryHost {
 public:
  using PathFn = std::function<std::filesystem::path()>;
  using WaitFn = std::function<void()>;

  explicit CEditorGalleryHost(PathFn appPath = {}, WaitFn waitForLoader = {})
      : m_appPath(std::move(appPath)), m_wait(std::move(waitForLoader)) {}

  std::filesystem::path GetAppPath() override;
  tagGalleryConnectionSettings GetConnectionSettings() override;
  void WaitForGalleryThread() override;
  // The editor's "Unpack Limit MB" setting.
  std::uint64_t GetUnpackLimit() override;

 private:
  PathFn m_appPath;
  WaitFn m_wait;
};

}  // namespace gallery
