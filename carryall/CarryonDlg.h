// The download dialog of the stand-alone downloader.
#pragma once

#include <wx/gauge.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <string>

#include "CarryonLibrary.h"
#include "PackageTrailer.h"

// Posted by the dialog to itself once the library's download call has returned.
wxDECLARE_EVENT(EVT_CARRYON_DOWNLOAD_END, wxCommandEvent);

enum {
  IDM_CARRYON_ABOUTBOX = 16,  // the about entry of the window menu
  IDC_CARRYON_COMMENTS = 1004,
  IDC_CARRYON_DOWNLOAD = 1012,
  IDC_CARRYON_HELP = 1013,
  IDC_CARRYON_DISTRIBUTOR = 1015,
  IDC_CARRYON_STATUS = 1031,
  IDC_CARRYON_PROGRESS = 1032,
  IDC_CARRYON_ABOUT = 1033,
};

// Set again on each timer tick, so it first appears one second into the download.
inline constexpr const char* STR_CARRYON_BUSY = "Communicating with the control panel...";  // 129
inline constexpr const char* STR_CARRYON_IDLE =
    "Before proceeding with the download, please connect your TX1400 control panel to the "
    "computer's USB port using the supplied USB cable.";  // 138
inline constexpr const char* STR_CARRYON_DONE =
    "The configuration file has been successfully downloaded to your TX1400 control panel.";  // 140

// Built for ShowModal on the caller's stack; one object can run several downloads in turn, since
// the end of each restores the idle state.
class CCarryonDlg : public wxDialog {
 public:
  CCarryonDlg(wxWindow* parent, const tagPackageInfo& package, std::string configurationPath,
              const tagDownloadLibrary& library);

  // The controls returned by these accessors belong to the dialog and are destroyed with it, so
  // callers must not delete them.
  wxButton* DownloadButton() const { return m_download; }
  wxButton* ExitButton() const { return m_exit; }
  wxButton* AboutButton() const { return m_about; }
  wxGauge* ProgressBar() const { return m_progress; }
  wxStaticText* StatusText() const { return m_status; }

 private:
  void OnDownload(wxCommandEvent&);
  void OnHelp(wxCommandEvent&);
  void OnAbout(wxCommandEvent&);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnTimer(wxTimerEvent&);
  void OnDownloadEnd(wxCommandEvent&);
  void OnClose(wxCloseEvent&);
  void SetBusy(bool busy);

  tagPackageInfo m_package;
  std::string m_configurationPath;
  // Holds function pointers into the loaded library, so the library may be unbound only after the
  // dialog has ended.
  tagDownloadLibrary m_library;
  // True from the start of a download until its result message has been dismissed.
  bool m_busy = false;

  wxButton* m_download = nullptr;
  wxButton* m_exit = nullptr;
  wxButton* m_help = nullptr;
  wxButton* m_about = nullptr;
  wxGauge* m_progress = nullptr;
  wxStaticText* m_status = nullptr;
  wxTimer m_timer;
};
