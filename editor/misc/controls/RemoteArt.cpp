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

#include "misc/AppFolders.h"
#include "misc/HardKeyTable.h"

namespace fs = std::filesystem;

fs::path FindSkinFolder() {
  std::vector<fs::path> folders;
  const fs::path exe = wxStandardPaths::Get().GetExecutablePath().utf8_string();
  for (const fs::path& program : ProgramFolderCandidates(exe)) folders.push_back(program / "skins");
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
                               ? std::string("tx1400-keys.svg")
                               : "key" + std::to_string(resourceId) + ".svg";
  return LoadSkinArt(folder / name);
}

wxBitmap RenderPicture(const wxBitmapBundle& picture, const wxSize& size) {
  if (!picture.IsOk() || size.x <= 0 || size.y <= 0) return wxBitmap();
  // A drawing keeps its proportions when it is rasterised (the smaller of
  // the two ratios), which leaves a partly drawn strip along one edge when
  // the size's proportions differ by a pixel. So it is drawn large enough,
  // the part it covers entirely is taken, and that is fitted to the size.
  const wxSize own = picture.GetDefaultSize();
  wxBitmap bitmap;
  if (own.x > 0 && own.y > 0 && own.x * size.y != own.y * size.x) {
    const double scale = std::max(double(size.x) / own.x, double(size.y) / own.y);
    const wxSize render(int(std::ceil(own.x * scale)), int(std::ceil(own.y * scale)));
    const double drawn = std::min(double(render.x) / own.x, double(render.y) / own.y);
    const wxSize full(std::clamp(int(std::floor(own.x * drawn + 1e-6)), size.x, render.x),
                      std::clamp(int(std::floor(own.y * drawn + 1e-6)), size.y, render.y));
    wxImage image = picture.GetBitmap(render).ConvertToImage();
    if (!image.IsOk()) return wxBitmap();
    image = image.GetSubImage(wxRect(wxPoint(0, 0), full));
    if (full != size) image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    bitmap = wxBitmap(image);
  } else {
    bitmap = picture.GetBitmap(size);
  }
  if (bitmap.IsOk()) bitmap.SetScaleFactor(1.0);
  return bitmap;
}
