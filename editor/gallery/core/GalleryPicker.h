// The gallery's image picker for the windows that take an image from the
// gallery (the appearance page): one call that opens the modal picker and
// hands back the chosen image.
#pragma once

#include <chrono>
#include <memory>

#include "model/datamodel/ImageSource.h"

namespace gallery {

// True when a gallery is installed (the picker can be offered). Waits at
// most `wait` for the start-up loader to make the gallery manager.
bool IsGalleryPickerAvailable(std::chrono::milliseconds wait = std::chrono::seconds(60));

// Opens the picker (closing an open browser first). A copy of the chosen
// image, which the caller owns; null when there is no gallery, the picker
// was cancelled or no image was chosen.
std::unique_ptr<CImageSource> PickGalleryImage(
    std::chrono::milliseconds wait = std::chrono::seconds(60));

}  // namespace gallery
