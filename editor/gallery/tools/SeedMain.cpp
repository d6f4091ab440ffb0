// Writes the default gallery that the programs ship: gallery_seed <folder>,
// where the folder is named "Gallery" and holds no gallery yet.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "../core/GalleryHost.h"
#include "GallerySeed.h"

namespace {
class CSeedHost : public gallery::CGalleryHost {
 public:
  explicit CSeedHost(std::filesystem::path app) : m_app(std::move(app)) {}
  std::filesystem::path GetAppPath() override { return m_app; }

 private:
  std::filesystem::path m_app;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: gallery_seed <folder named Gallery>\n", stderr);
    return 2;
  }
  std::filesystem::path folder = std::filesystem::absolute(argv[1]).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  gallery::SetGalleryHost(std::make_shared<CSeedHost>(folder.parent_path()));
  std::string error;
  if (!galgen::SeedDefaultGallery(folder, error)) {
    std::fprintf(stderr, "gallery_seed: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
