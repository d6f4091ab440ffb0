// The stand-alone downloader: finds its package trailer in its own file,
// extracts the download library and the configuration beside itself, binds
// the library and shows the download dialog; what it extracted is deleted
// when it ends.
#include <unistd.h>
#include <wx/wx.h>

#include <memory>
#include <vector>

#include "CarryonDlg.h"
#include "CarryonLibrary.h"
#include "CarryonTexts.h"
#include "PackageTrailer.h"
#include "oneinstance/OneInstance.h"

namespace {

std::filesystem::path OwnPath() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

void Tell(const std::string& text, bool isError) {
  wxMessageBox(wxString::FromUTF8(text), CARRYON_APP_NAME,
               wxOK | (isError ? wxICON_ERROR : wxICON_INFORMATION));
}

}  // namespace

// The application class has external linkage: wx defines wxGetApp() for it.
class CCarryonApp : public wxApp {
 public:
  bool OnInit() override {
    SetAppName(CARRYON_APP_NAME);
    return true;
  }

  int OnRun() override {
    // One downloader at a time per user, its lock and socket in the home
    // folder: when another runs, its window comes to the front (restored
    // when minimised) and this one ends without a message.
    CRaiseInstance instance(wxString(), std::string(".") + CARRYON_APP_NAME, "CarryonRaise");
    if (!instance.IsFirst()) {
      instance.RaiseRunning();
      return 0;
    }

    m_ownPath = OwnPath();
    switch (ReadPackageTrailer(m_ownPath, m_package)) {
      case TRAILER_OK:
        break;
      case TRAILER_NO_MAGIC:
        Tell(STR_CARRYON_INVALID, true);
        return 1;
      default:
        Tell(STR_CARRYON_CORRUPTED, true);
        return 1;
    }
    std::string error;
    if (!ExtractPackageFiles(m_ownPath, m_package, m_files, error)) {
      Tell(error, true);
      return 1;
    }
    int code = 1;
    if (!BindDownloadLibrary(m_files.libraryPath, m_library)) {
      Tell(STR_CARRYON_BAD_LIBRARY, true);
    } else {
      CCarryonDlg dlg(nullptr, m_package, m_files.configurationPath.string(), m_library);
      instance.Serve([&dlg] {
        if (dlg.IsIconized()) dlg.Iconize(false);
        dlg.Show(true);
        dlg.Raise();
      });
      dlg.ShowModal();
      code = 0;
    }
    UnbindDownloadLibrary(m_library);
    RemoveExtractedFiles(m_files);
    return code;
  }

 private:
  std::filesystem::path m_ownPath;
  tagPackageInfo m_package;
  tagExtractedFiles m_files;
  tagDownloadLibrary m_library;
};

wxIMPLEMENT_APP(CCarryonApp);
