#include "RemoteArt.h"

#include <wx/image.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "misc/HardKeyTable.h"

namespace fs = std::filesystem;

fs::path FindSkinFolder() {
  std::vector<fs::path> folders;
  if (const char* env = std::getenv("KP_PROGRAM_FOLDER"); env && *env)
    folders.push_back(fs::path(env) / "skins");
  const fs::path exe = wxStandardPaths::Get().GetExecutablePath().utf8_string();
  if (!exe.empty())
    folders.push_back(exe.parent_path().parent_path() / "share" / "kelvora-plus" / "skins");
#ifdef KP_SOURCE_SKIN_DIR
  folders.push_back(KP_SOURCE_SKIN_DIR);
#endif
  std::error_code ec;
  for (const fs::path& f : folders)
    if (fs::is_regular_file(f / "tx1400.svg", ec)) return f;
  return fs::path();
}

wxBitmapBundle LoadSkinArt(const fs::path& file) {
  std::error_code ec;
  const auto length = fs::file_size(file, ec);
  // The drawings are small; anything larger is not one of ours.
  if (ec || length == 0 || length > 4 * 1024 * 1024) return wxBitmapBundle();
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return wxBitmapBundle();
  // The drawing's own size, from the width and height of its root element.
  static const std::regex root(R"re(<svg\b[^>]*?\bwidth="([0-9.]+)"[^>]*?\bheight="([0-9.]+)")re");
  std::smatch m;
  if (!std::regex_search(text, m, root)) return wxBitmapBundle();
  const wxSize size(static_cast<int>(std::strtod(m[1].str().c_str(), nullptr) + 0.5),
                    static_cast<int>(std::strtod(m[2].str().c_str(), nullptr) + 0.5));
  if (size.x <= 0 || size.y <= 0) return wxBitmapBundle();
  return wxBitmapBundle::FromSVG(text.c_str(), size);
}

wxBitmapBundle LoadSkinPicture(int resourceId) {
  const fs::path folder = FindSkinFolder();
  if (folder.empty() || resourceId <= 0) return wxBitmapBundle();
  const std::string name = resourceId == CHardKeyTable::GetDeviceBitmapId()
                               ? std::string("tx1400.svg")
                               : "key" + std::to_string(resourceId) + ".svg";
  return LoadSkinArt(folder / name);
}

wxBitmap RenderPicture(const wxBitmapBundle& picture, const wxSize& size) {
  if (!picture.IsOk() || size.x <= 0 || size.y <= 0) return wxBitmap();
  // A drawing keeps its proportions when it is rasterised: drawn large
  // enough to cover the whole size, then fitted, so that no strip along an
  // edge stays empty when the size's proportions differ by a pixel.
  const wxSize own = picture.GetDefaultSize();
  wxBitmap bitmap;
  if (own.x > 0 && own.y > 0 && own.x * size.y != own.y * size.x) {
    const double scale = std::max(double(size.x) / own.x, double(size.y) / own.y);
    // Whole pixels that the drawing covers entirely (never a partly drawn
    // last column or row).
    const wxSize cover(std::max(size.x, int(std::floor(own.x * scale + 1e-6))),
                       std::max(size.y, int(std::floor(own.y * scale + 1e-6))));
    wxImage image = picture.GetBitmap(cover).ConvertToImage();
    if (!image.IsOk()) return wxBitmap();
    image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    bitmap = wxBitmap(image);
  } else {
    bitmap = picture.GetBitmap(size);
  }
  if (bitmap.IsOk()) bitmap.SetScaleFactor(1.0);
  return bitmap;
}
