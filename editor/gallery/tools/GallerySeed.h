// Builds a gallery folder ("Gallery.dat" and "Bitmaps") with the gallery's
// own managers: the default gallery that the programs ship, and larger
// galleries for benchmarks.
#pragma once

#include <filesystem>
#include <string>

namespace galgen {

// Writes the default gallery into the folder (created; must not hold a
// gallery yet). The gallery host's program folder must be the folder's
// parent and the folder named "Gallery". False with an error text.
bool SeedDefaultGallery(const std::filesystem::path& galleryFolder, std::string& error);

// A gallery of `images` bitmaps in `imageCategories` categories and
// `buttons` buttons (each with two images) in two categories.
bool SeedLargeGallery(const std::filesystem::path& galleryFolder, int images, int imageCategories,
                      int buttons, std::string& error);

}  // namespace galgen
