// The extender list dialog: shows what the discovery engine finds and opens
// the configuration page of an extender in configuration mode.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ExtenderListCtrl.h"
#include "ssdp/ExtenderFinder.h"

wxDECLARE_EVENT(EVT_LINKSCOUT_TABLE_CHANGED, wxThreadEvent);

class CLinkScoutDlg : public wxDialog {
 public:
  enum {
    IDM_ABOUTBOX = 16,  // the about entry of the window menu
    IDC_CONFIGURE = 1001,
    IDC_EXTENDER_LIST = 1003,
    IDC_STATUS = 1004,
    IDC_ABOUT = 1005,
  };
  static constexpr const char* NO_BROWSER_TEXT =
      "There is no associated web browser to open the configuration page";
  static constexpr const char* ABOUT_ENTRY_TEXT = "&About LinkScout...";
  static constexpr const char* ABOUT_CAPTION = "About LinkScout";
  static constexpr const char* ABOUT_TEXT = "LinkScout Version 1.0";

  CLinkScoutDlg(wxWindow* parent, std::string makerWord, linkscout::tagDiscoveryConfig config = {});
  ~CLinkScoutDlg() override;

  // The configuration page of an extender: plain HTTP at its own IPv4
  // address, or nothing when the address is not one.
  static std::optional<wxString> ConfigurationPageUrl(const linkscout::tagExtenderInfo& extender);

  // Brings the window to the front, restoring it when minimised.
  void BringToFront();

  // The Quit button's work: stops discovery and closes the window.
  void Quit();


  CExtenderListCtrl* GetList() const { return m_list; }
  wxButton* GetAboutButton() const { return m_about; }
  wxButton* GetConfigureButton() const { return m_configure; }
  wxStaticText* GetStatus() const { return m_status; }
  const std::optional<linkscout::tagExtenderInfo>& GetChosen() const { return m_chosen; }
  bool IsDiscovering() const { return m_finder != nullptr; }

 protected:
  // Opens a page in the desktop's browser; false when none could be started.
  virtual bool LaunchBrowser(const wxString& url);
  virtual void ShowMessage(const wxString& text);

 private:
  void StopDiscovery();
  void OnTableChanged(wxThreadEvent& event);
  void OnItemSelected(wxListEvent& event);
  void OnItemDeselected(wxListEvent& event);
  void OnConfigure(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnQuit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  std::string m_makerWord;
  linkscout::tagDiscoveryConfig m_config;
  CExtenderListCtrl* m_list = nullptr;
  wxButton* m_configure = nullptr;
  wxButton* m_about = nullptr;
  wxStaticText* m_status = nullptr;
  // The worker's notices go to this handler, whole before the worker starts:
  // queueing on the dialog itself would read its type while a derived
  // dialog is still being built.
  wxEvtHandler m_notices;
  std::unique_ptr<linkscout::CExtenderFinder> m_finder;
  std::optional<linkscout::tagExtenderInfo> m_chosen;
  // One refresh waits in the queue at most, however fast messages arrive.
  std::atomic<bool> m_refreshQueued{false};
};
