// The close sequence's steps, each told in the log's trace.
#include <wx/busyinfo.h>
#include <wx/html/helpctrl.h>

#include <string>

#include "ChildFrame.h"
#include "EditorApp.h"
#include "MainFrame.h"
#include "dialogs/common/SettingsWindows.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "framework/shell/core/ShellStrings.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "registry/Registry.h"

namespace {
// Each step of the close goes to the log's trace, so that a close that hangs
// or ends early shows where.
void LogCloseStep(const char* step) {
  KP_LOG(8, "CMainFrame::OnClose", std::string("Close sequence: ") + step);
}
}  // namespace

void CMainFrame::OnClose(wxCloseEvent& event) {
  CEditorApp& app = wxGetApp();
  if (m_closing) return;
  // A close asked while a save runs waits until the save has ended.
  if (!app.GetSessionState().RequestClose()) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  if (!RunCloseSequence(*this, app.GetSessionState(), app.GetLoaders().IsDatabaseLoaderRunning())) {
    if (event.CanVeto()) event.Veto();
    return;
  }
}

bool CMainFrame::SaveAllModified() {
  LogCloseStep("save");
  for (CChildFrame* child : GetChildFrames())
    if (!child->GetDocument()->SaveModified()) return false;
  // The hidden system document saves like any other.
  if (CEditorDoc* system = wxGetApp().GetSystemDocument()) return system->SaveModified();
  return true;
}

void CMainFrame::CloseHelpWindow() {
  LogCloseStep("help");
  if (m_help) m_help->Quit();
}

void CMainFrame::SaveToolbarState() {
  LogCloseStep("toolbars");
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  if (reg.WriteText(GetToolbarStateKey(), TOOLBAR_STATE_VALUE,
                    m_dock.SavePerspective().utf8_string()) != registry::RegResult::Ok)
    KP_LOG(4, "CMainFrame::OnClose", "Failed to save the tool-bar state");
  CEditorRegistry::SetRegistryValue("Main Toolbar Visible", IsBarShown(m_mainBar) ? 1 : 0);
}

void CMainFrame::DestroyToolWindows() {
  LogCloseStep("tools");
  CGridBorderSettingsDlg::DestroyInstance();
  CActionIconSettingsDlg::DestroyInstance();
  CDeviceFunctionsDlg::DestroyInstance();
}

void CMainFrame::ShowClosingStatus() {
  LogCloseStep("status");
  SetStatusPaneText(ShellString(IDS_STATUS_CLOSING), 0, false);
}

void CMainFrame::WaitForGalleryLoader() {
  LogCloseStep("wait-gallery");
  wxBusyCursor wait;
  wxGetApp().GetLoaders().WaitForGallery();
}

void CMainFrame::DestroyGallery() {
  LogCloseStep("gallery");
  wxGetApp().GetLoaders().DestroyGallery();
}

void CMainFrame::CloseDocumentsAndWindow() {
  LogCloseStep("documents");
  m_closing = true;
  for (CChildFrame* child : GetChildFrames()) child->CloseNow();
  wxGetApp().SaveRecentFiles();
  Destroy();
}

void CMainFrame::StopDatabaseLoader() {
  LogCloseStep("stop-db");
  wxBusyCursor wait;
  wxGetApp().GetLoaders().StopDatabaseLoader();
}

void CMainFrame::DestroyDatabase() {
  LogCloseStep("db");
  wxGetApp().GetLoaders().DestroyDatabase();
}

void CMainFrame::RunPendingSessionAction(int action) {
  LogCloseStep("session");
  // The session manager ends the session itself once the editor has gone;
  // the editor never logs the user off or shuts the machine down.
  if (action) KP_LOG(1, "CMainFrame::OnClose", "Session end continues after the close");
}
