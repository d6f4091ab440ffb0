// The gallery window as the gallery manager sees it. The window itself is
// wxWidgets code above the core: the editor installs a host that makes it;
// without a host (headless programs) the gallery has no window.
#pragma once

#include <memory>

namespace gallery {

class CGalleryManager;

class IGalleryWindowHost {
 public:
  virtual ~IGalleryWindowHost() = default;
  // Runs the image picker (bitmaps page only) modally on the manager;
  // 1 when the user confirmed, 2 when cancelled.
  virtual int RunPicker(CGalleryManager& manager) = 0;
  // Creates the modeless browser with both pages; false when it failed.
  virtual bool OpenBrowser(CGalleryManager& manager) = 0;
  // Saves the browser's position and selection, detaches it from the
  // manager (its lists and previews let go of the manager's images at once)
  // and destroys it.
  virtual void CloseBrowser(CGalleryManager& manager) = 0;
  // A wait cursor around a slow load.
  virtual void BeginWait() {}
  virtual void EndWait() {}
};

void SetGalleryWindowHost(std::shared_ptr<IGalleryWindowHost> host);
// The installed host, or null.
IGalleryWindowHost* GetGalleryWindowHost();

}  // namespace gallery
