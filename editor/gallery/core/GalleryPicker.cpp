#include "GalleryPicker.h"

#include "GalleryManager.h"

namespace gallery {

bool IsGalleryPickerAvailable(std::chrono::milliseconds wait) {
  CGalleryManager* manager = CGalleryManager::GetInstance(false, wait);
  return manager && manager->IsAvailable();
}

std::unique_ptr<CImageSource> PickGalleryImage(std::chrono::milliseconds wait) {
  CGalleryManager* manager = CGalleryManager::GetInstance(false, wait);
  if (!manager) return nullptr;
  if (manager->Show(true) != 1) return nullptr;
  CGalleryBitmap* chosen = manager->GetSelectedBitmap();
  if (!chosen) return nullptr;
  // The gallery keeps its image; an import may replace it at any time.
  auto copy = std::make_unique<CImageSource>();
  if (!copy->CopyFrom(*chosen)) return nullptr;
  return copy;
}

}  // namespace gallery
