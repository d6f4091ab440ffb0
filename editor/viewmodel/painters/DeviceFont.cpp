/*
 * Supplies the wx fonts for device texts, backed by one font file registered with the process.
 * Making a font triggers the registration if it is still due, so callers need no setup call, and
 * GetDeviceFont keeps one font per pixel size in a shared cache. A successful registration empties
 * that cache and the label typeset cache, so that nothing made with a substitute family survives.
 */
#include "DeviceFont.h"

#include <wx/fontenum.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <cstdlib>
#include <map>
#include <system_error>

#include "PainterImages.h"
#include "WidgetLabel.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "misc/AppFolders.h"

namespace fs = std::filesystem;

namespace {
// The TrueType file shipped in the role of the remote's "Taviro" and the
// family it holds.
constexpr const char* kFontFile = "DejaVuSans.ttf";
constexpr const char* kFontFace = "DejaVu Sans";

bool g_registered = false;
bool g_searched = false;

std::map<int, wxFont>& FontCache() {
  static std::map<int, wxFont> cache;
  return cache;
}

std::vector<fs::path> CandidateFolders() {
  std::vector<fs::path> folders;
  const fs::path exe = wxStandardPaths::Get().GetExecutablePath().utf8_string();
  for (const fs::path& program : ProgramFolderCandidates(exe)) folders.push_back(program / "fonts");
#ifdef KP_BUILD_FONT_DIR
  folders.push_back(KP_BUILD_FONT_DIR);
#endif
  return folders;
}
}  // namespace

bool RegisterDeviceFont(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  // One file is enough for the process: after that, another existing file is reported as success
  // without being loaded.
  if (g_registered) return true;
  wxLogNull quiet;
  if (!wxFont::AddPrivateFont(wxString::FromUTF8(file.string()))) return false;
  g_registered = true;
  FontCache().clear();  // fonts made before now may have used a substitute
  ClearLabelTypesetCache();
  return true;
}

bool RegisterDeviceFont() {
  if (g_registered) return true;
  if (g_searched) return false;
  // Set before the search, so a failed one is not repeated on every font request. A direct call
  // with a file path can still register a font later.
  g_searched = true;
  for (const fs::path& folder : CandidateFolders())
    if (RegisterDeviceFont(folder / kFontFile)) return true;
  return false;
}

bool IsDeviceFontRegistered() { return g_registered; }

wxString GetDeviceFontFaceName() { return kFontFace; }

wxFont GetDeviceFont(int pixelSize) {
  if (pixelSize <= 0) return wxNullFont;
  auto& cache = FontCache();
  if (auto it = cache.find(pixelSize); it != cache.end()) return it->second;
  // This may clear the cache. The reference stays valid, and the new font is added only
  // afterwards, so it is not lost.
  RegisterDeviceFont();
  wxFont font(wxFontInfo(wxSize(0, pixelSize)).Family(wxFONTFAMILY_SWISS).FaceName(kFontFace));
  if (!font.IsOk()) font = wxFont(wxFontInfo(wxSize(0, pixelSize)).Family(wxFONTFAMILY_SWISS));
  cache.emplace(pixelSize, font);
  return font;
}

wxFont GetDeviceDialogFont(int pointSize) {
  RegisterDeviceFont();
  return wxFont(
      wxFontInfo(pointSize > 0 ? pointSize : 10).Family(wxFONTFAMILY_SWISS).FaceName(kFontFace));
}

wxFont GetLabelFont(int labelFontSize) {
  const int pixels = DeviceFontPixelSize(labelFontSize);
  return pixels > 0 ? GetDeviceFont(pixels) : wxNullFont;
}

void FreeFontCache() {
  FontCache().clear();
  ClearLabelTypesetCache();
}

wxString PainterText(const std::string& bytes) { return codepage::ToWx(bytes); }
