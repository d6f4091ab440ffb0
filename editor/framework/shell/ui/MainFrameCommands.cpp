// The commands the main window runs itself, their state in the menus and
// bars, the recent files and dropped files, and the gallery archive.
#include <wx/busyinfo.h>
#include <wx/filehistory.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <string>

#include "ChildFrame.h"
#include "DatabaseCommands.h"
#include "EditorApp.h"
#include "MainFrame.h"
#include "MainFrameShared.h"
#include "dialogs/app/AppDialogs.h"
#include "dialogs/common/SettingsWindows.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "framework/shell/core/DocWorker.h"
#include "framework/shell/core/GalleryImportJob.h"
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/core/ShellStrings.h"
#include "gallery/core/GalleryManager.h"
#include "misc/EditorRegistry.h"
#include "model/undoredo/Command.h"
#include "propertypages/PropSheetMgr.h"

namespace fs = std::filesystem;

using mainframe::FromWxId;
using mainframe::Utf8Text;

// Runs the main window's commands and keeps their menu and bar state in step with what can run.
// OnCommand and OnUpdateUI both look the id up in the main command table and skip the event when
// it is not listed. A listed command goes either to a pane of the active child frame, through the
// registered pane functions, or to the switch in OnCommand. MakeUiState builds a fresh snapshot
// for both, so a shortcut obeys the same test as a greyed item. On/off settings live in the editor
// registry, not in members, so handlers and check marks read them from there.
void CMainFrame::ToggleSetting(const char* name) {
  // Any non-zero value counts as on: 0 becomes 1, while 1 or 5 becomes 0.
  CEditorRegistry::SetRegistryValue(name, CEditorRegistry::GetRegistryValue(name) == 0 ? 1 : 0);
}

// Null means that no pane can take the command: it is not in the table, no child frame is active,
// or its route is the frame itself. Callers must test for that.
wxWindow* CMainFrame::GetRoutedPane(int command) const {
  const tagMainCommand* c = FindMainCommand(command);
  CChildFrame* child = GetActiveChildFrame();
  if (!c || !child) return nullptr;
  switch (c->route) {
    case eMainRoute::FOCUSED_PANE:
      return child->GetCommandPane();
    case eMainRoute::CANVAS:
      return child->GetCanvasPane();
    default:
      return nullptr;
  }
}

// With ask set the pane function is queried for the enabled state; without it the command is
// carried out. No pane or no registered function gives false, which reads as "not available" in
// the first case and "not run" in the second.
bool CMainFrame::RunPaneCommand(int command, bool ask) {
  wxWindow* pane = GetRoutedPane(command);
  const PaneCommandFunction& run = GetPaneCommandFunction();
  if (!pane || !run) return false;
  return run(pane, command, ask);
}

bool CMainFrame::IsPaneCommandChecked(int command) {
  wxWindow* pane = GetRoutedPane(command);
  const PaneCheckFunction& check = GetPaneCheckFunction();
  return pane && check && check(pane, command);
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
  CEditorApp& app = wxGetApp();
  CEditorDoc* doc = GetActiveDocument();
  const int command = FromWxId(event.GetId());
  const tagMainCommand* entry = FindMainCommand(command);
  if (!entry) {
    event.Skip();
    return;
  }
  // A key may reach a command its state disables: it does nothing.
  if (!IsMainCommandEnabled(command, MakeUiState())) return;
  // Pane-routed commands end here, so a case for one of them in the switch below would never be
  // reached.
  if (entry->route != eMainRoute::FRAME) {
    RunPaneCommand(command, false);
    return;
  }
  switch (command) {
    case ID_FILE_NEW:
      app.OnFileNew();
      break;
    case ID_FILE_NEW_DEFAULT:
      app.NewDocumentWithDCT(static_cast<int>(CEditorRegistry::GetRegistryValue("Default CF DCT")));
      break;
    case ID_FILE_OPEN:
      app.OnFileOpen();
      break;
    case ID_FILE_CLOSE:
      if (CChildFrame* c = GetActiveChildFrame()) c->Close();
      break;
    case ID_FILE_SAVE:
      if (doc) doc->OnFileSave();
      break;
    case ID_FILE_SAVE_AS:
      if (doc) doc->OnFileSaveAs();
      break;
    case ID_FILE_MERGE:
      if (doc) doc->OnFileMergeconfiguration();
      break;
    case ID_FILE_IMPORT_LEGACY:
      app.OnFileImport(true);
      break;
    case ID_DEVICE_FUNCTIONS_WINDOW:
      CDeviceFunctionsDlg::GetInstance()->ToggleVisible();
      break;
    case ID_FILE_IMPORT_MVF:
      app.OnFileImport(false);
      break;
    case ID_FILE_DOWNLOAD:
      if (doc) doc->OnFileDownload();
      break;
    case ID_FILE_CARRYALL:
      if (doc) doc->OnFileCarryall();
      break;
    case ID_FILE_SIMULATOR:
      if (doc) app.RunSimulator(doc, nullptr);
      break;
    case ID_EDIT_UNDO:
      if (doc) doc->OnEditUndo();
      break;
    case ID_EDIT_REDO:
      if (doc) doc->OnEditRedo();
      break;
    case ID_APP_EXIT:
      // Close() raises the close event, so leaving by the menu passes through OnClose and can
      // still be vetoed there.
      Close();
      break;
    case ID_PROPERTIES_WINDOW:
      app.ShowProperties(!CPropSheetMgr::GetInstance()->IsVisible());
      // Visibility is read again after the toggle, because the sheet should take the focus only
      // when it has just been shown.
      if (app.IsPropertiesVisible()) app.FocusPropertySheet();
      break;
    case ID_OBJECT_TOOLBOX:
      ToggleBar(m_objectBar);
      break;
    case ID_LAYOUT_TOOLBOX:
      ToggleBar(m_layoutBar);
      break;
    case ID_EXPAND_ALL:
    case ID_COLLAPSE_ALL:
      if (CChildFrame* c = GetActiveChildFrame()) {
        wxWindow* pane = c->GetDeviceTreePane();
        wxCommandEvent forwarded(wxEVT_MENU, event.GetId());
        forwarded.SetEventObject(pane);
        // The device tree view runs these itself; a plain tree is expanded here.
        if (pane && pane->GetEventHandler()->ProcessEvent(forwarded)) break;
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(pane)) {
          if (command == ID_EXPAND_ALL)
            tree->ExpandAll();
          else
            tree->CollapseAll();
        }
      }
      break;
    case ID_SHOW_GRID:
    case ID_SHOW_BORDER: {
      ToggleSetting(command == ID_SHOW_GRID ? "Show Grid" : "Show Border");
      // The settings window shows the switch too.
      CGridBorderSettingsDlg* grid = CGridBorderSettingsDlg::GetInstance();
      // The switch is already in the registry at this point, so an existing settings window can
      // reload it; one not yet created is left alone.
      if (grid->IsCreated()) grid->LoadSettings();
      app.NotifyGridSettingsChanged();
      break;
    }
    case ID_GRID_SETTINGS:
      CGridBorderSettingsDlg::GetInstance()->ToggleVisible();
      break;
    case ID_ICON_SETTINGS:
      CActionIconSettingsDlg::GetInstance()->ToggleVisible();
      break;
    case ID_SNAP_TO_GRID:
      ToggleSetting("Enable Snap To Grid");
      app.NotifyGridSettingsChanged();
      break;
    case ID_JUMP_WARNING:
      ToggleSetting("Enable Alias Warning");
      break;
    case ID_DEFAULT_MODEL: {
      CDefaultConfigDlg dialog(this, 0, app.GetProductTable());
      dialog.ShowModal();
      break;
    }
    case ID_GALLERY_WINDOW:
      SetStatusPaneText(ShellString(IDS_STATUS_GALLERY_OPEN), 0, false);
      if (gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false)) g->Show(false);
      SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
      break;
    case ID_GALLERY_EXPORT:
      ExportGallery();
      break;
    case ID_GALLERY_IMPORT:
      ImportGallery();
      break;
    case ID_MY_DATABASE:
      RunMyDatabaseCommand(*this);
      break;
    case ID_DB_BACKUP:
    case ID_DB_RESTORE:
      RunDatabaseBackupCommand(*this, app.GetPrompt(), command == ID_DB_RESTORE);
      break;
    case ID_HELP_CONTENTS:
      OnHelp();
      break;
    case ID_APP_ABOUT: {
      CAboutDlg about(this);
      about.ShowModal();
      break;
    }
    case ID_EXTENDER_DISCOVERY:
      app.OnExtenderDiscovery();
      break;
    default:
      // Listed in the table, run by a window that is still to come.
      break;
  }
}

// Collects what the enable test needs at this moment. Nothing is cached, so the result should be
// used at once and not kept across a change of document.
tagMainUiState CMainFrame::MakeUiState() {
  tagMainUiState state;
  CEditorDoc* doc = GetActiveDocument();
  state.hasDocument = doc != nullptr;
  // Without a document the history is null, and both undo and redo come out false.
  CCommandList* h = doc ? doc->GetCommandHistory() : nullptr;
  state.canUndo = h && h->CanUndo();
  state.canRedo = h && h->CanRedo();
  state.databaseIdle = m_databaseIdle;
  state.severalProducts = wxGetApp().HasSeveralProducts();
  // While the gallery loader runs the manager is not asked for at all, and the gallery counts as
  // unavailable until the loader has ended.
  gallery::CGalleryManager* g = wxGetApp().GetLoaders().IsGalleryLoaderRunning()
                                    ? nullptr
                                    : gallery::CGalleryManager::GetInstance(false, {});
  state.galleryAvailable = g && g->IsAvailable();
  // Only the TX1400 has a picture to simulate.
  state.canSimulate = doc && doc->GetProductCode() == DCT_TX1400 && GetSimulatorFunction();
  // The pane is asked only when the enable test calls this, not while the state is built. The
  // lambda holds the frame's pointer, so the state must not outlive the frame.
  state.paneEnabled = [this](int command) { return RunPaneCommand(command, true); };
  // One function serves both routes, since RunPaneCommand picks the focused pane or the canvas
  // from the command's table entry.
  state.canvasEnabled = state.paneEnabled;
  return state;
}

void CMainFrame::OnUpdateUI(wxUpdateUIEvent& event) {
  const int command = FromWxId(event.GetId());
  if (!FindMainCommand(command)) {
    event.Skip();
    return;
  }
  event.Enable(IsMainCommandEnabled(command, MakeUiState()));
  // The same id can be updated for a menu item or for a bar button. The event object tells them
  // apart, as some changes below are meant for the menu alone.
  const bool inMenu = dynamic_cast<wxMenu*>(event.GetEventObject()) != nullptr;
  switch (command) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO: {
      CEditorDoc* doc = GetActiveDocument();
      CCommandList* h = doc ? doc->GetCommandHistory() : nullptr;
      // The undo and redo texts come from the active document's history; with no history the item
      // keeps the text it has.
      if (h && inMenu)
        event.SetText(
            Utf8Text(command == ID_EDIT_UNDO ? h->GetUndoMenuText() : h->GetRedoMenuText()));
      break;
    }
    case ID_PROPERTIES_WINDOW:
      event.Check(CPropSheetMgr::GetInstance()->IsVisible());
      break;
    case ID_OBJECT_TOOLBOX:
      event.Check(IsBarShown(m_objectBar));
      break;
    case ID_LAYOUT_TOOLBOX:
      event.Check(IsBarShown(m_layoutBar));
      break;
    case ID_SHOW_GRID:
      if (inMenu) event.Check(CEditorRegistry::GetRegistryValue("Show Grid") != 0);
      break;
    case ID_SHOW_BORDER:
      if (inMenu) event.Check(CEditorRegistry::GetRegistryValue("Show Border") != 0);
      break;
    case ID_GRID_SETTINGS:
      event.Check(CGridBorderSettingsDlg::IsInstanceVisible());
      break;
    case ID_ICON_SETTINGS:
      event.Check(CActionIconSettingsDlg::IsInstanceVisible());
      break;
    case ID_JUMP_WARNING:
      event.Check(CEditorRegistry::GetRegistryValue("Enable Alias Warning") != 0);
      break;
    case ID_GALLERY_WINDOW: {
      // Same guard as in MakeUiState: the manager is left alone while its loader is running.
      gallery::CGalleryManager* g = wxGetApp().GetLoaders().IsGalleryLoaderRunning()
                                        ? nullptr
                                        : gallery::CGalleryManager::GetInstance(false, {});
      event.Check(g && g->IsWindowOpen());
      break;
    }
    case ID_DEVICE_FUNCTIONS_WINDOW:
      // HasInstance comes first, so refreshing the menu asks GetInstance only for a window that
      // already exists.
      event.Check(CDeviceFunctionsDlg::HasInstance() && CDeviceFunctionsDlg::GetInstance()->IsVisible());
      break;
    case ID_ZOOM_50:
    case ID_ZOOM_100:
    case ID_ZOOM_200:
    case ID_ZOOM_300:
    case ID_ZOOM_400:
      // The zoom is not known to the frame, so the routed pane says which of the five is current.
      event.Check(IsPaneCommandChecked(command));
      break;
    default:
      break;
  }
}

void CMainFrame::OnRecentFile(wxCommandEvent& event) {
  // The ids run on from wxID_FILE1, so wxID_FILE1 + 2 gives index 2. An id below the first would
  // turn into a huge unsigned number, which the range test rejects as well.
  const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
  if (index >= m_history->GetCount()) return;
  const std::string path = m_history->GetHistoryFile(index).utf8_string();
  // With the error code exists() does not throw; a path that cannot be checked is treated like a
  // missing one.
  std::error_code ec;
  if (fs::exists(path, ec)) {
    wxGetApp().OpenDocumentFile(path);
  } else {
    wxGetApp().GetPrompt().ShowMessage(IDS_RECENT_FILE_MISSING,
                                       ShellString(IDS_RECENT_FILE_MISSING), 1);
    // The stale entry goes after the message, and the list is saved at once so that the removal is
    // kept.
    m_history->RemoveFileFromHistory(index);
    wxGetApp().SaveRecentFiles();
  }
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
  for (int i = 0; i < event.GetNumberOfFiles(); ++i)
    wxGetApp().OpenDocumentFile(event.GetFiles()[i].utf8_string());
}

namespace {
// The gallery archive to write or read, chosen in the last save folder.
bool ChooseGalleryArchive(IShellPrompt& prompt, bool save, std::string& path) {
  // Shared by export and import, which differ only in the save flag. False means that no file was
  // chosen, and both callers then return before they touch the status text.
  tagFileChoice choice;
  choice.defaultExtension = "gef";
  choice.fileName = "Gallery.gef";
  choice.filter = "Gallery Export Files (*.gef)|*.gef||";
  choice.folder = CEditorRegistry::GetRegistryText("Last File Save Path");
  int index = 1;
  return prompt.ChooseFile(save, choice, path, index);
}
}  // namespace

void CMainFrame::ExportGallery() {
  std::string path;
  IShellPrompt& prompt = wxGetApp().GetPrompt();
  if (!ChooseGalleryArchive(prompt, true, path)) return;
  wxBusyCursor wait;
  SetStatusPaneText(ShellString(IDS_STATUS_GALLERY_EXPORT), 0, true);
  gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false);
  // A missing manager counts as a failed export, so the user still gets a message.
  bool ok = g && g->ExportGallery(path);
  // The idle text is restored before the message is shown, so the status no longer reports an
  // export that has ended.
  SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
  prompt.ShowMessage(ok ? IDS_GALLERY_EXPORTED : IDS_GALLERY_EXPORT_FAILED,
                     ShellString(ok ? IDS_GALLERY_EXPORTED : IDS_GALLERY_EXPORT_FAILED),
                     ok ? 0 : 1);
}

void CMainFrame::ImportGallery() {
  std::string path;
  IShellPrompt& prompt = wxGetApp().GetPrompt();
  if (!ChooseGalleryArchive(prompt, false, path)) return;
  // The merge-or-replace question (its own dialog in the window prompt).
  int answer = prompt.AskYesNoCancel(IDS_GALLERY_IMPORT_QUESTION,
                                     ShellString(IDS_GALLERY_IMPORT_QUESTION));
  if (answer == IShellPrompt::ANSWER_CANCEL) return;
  SetStatusPaneText(ShellString(IDS_STATUS_GALLERY_IMPORT), 0, true);
  gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false);
  // Starts as failed, so that without a manager the code below reports a failure instead of ending
  // silently.
  int code = WORKER_FAILED;
  std::string error;
  if (g) {
    // The import runs on a worker behind the progress dialog: a large or
    // hostile archive must not freeze the window, and Cancel must reach it.
    CGalleryImportJob job(*g, path, answer != IShellPrompt::ANSWER_YES);
    // The worker refers to the job by reference. Declared after it, the worker is destroyed first,
    // and that order must stay.
    CDocWorker worker([&job] { return job.Run(); });
    code = CProgressDlg::Run(ShellString(IDS_STATUS_GALLERY_IMPORT), job, worker, this);
    // Finish is called once the progress dialog has returned, and before the error is read.
    job.Finish();
    // Copied out because the job ends with this block, while the text is needed for the message
    // below.
    error = job.GetError();
  }
  // Reset before the cancel test, so a cancelled import does not leave the import text in the
  // status pane.
  SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
  // A cancelled import left the gallery as it was; the user asked for that.
  if (code == WORKER_CANCELLED) return;
  const bool ok = code == WORKER_DONE;
  std::string text = ShellString(ok ? IDS_GALLERY_IMPORTED : IDS_GALLERY_IMPORT_FAILED);
  // The job's own error follows the general failure text after a blank line; with no error text
  // the general one stands alone.
  if (!ok && !error.empty()) text += "\n\n" + error;
  prompt.ShowMessage(ok ? IDS_GALLERY_IMPORTED : IDS_GALLERY_IMPORT_FAILED, text, ok ? 0 : 1);
}
