#include "MainFrame.h"

#include <wx/bmpbndl.h>
#include <wx/busyinfo.h>
#include <wx/dcclient.h>
#include <wx/html/helpctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <filesystem>

#include "ChildFrame.h"
#include "EditorApp.h"
#include "dialogs/app/AppDialogs.h"
#include "dialogs/common/SettingsWindows.h"
#include "framework/shell/core/DocWorker.h"
#include "framework/shell/core/GalleryImportJob.h"
#include "framework/shell/core/ShellStrings.h"
#include "gallery/core/GalleryManager.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "model/undoredo/Command.h"
#include "propertypages/PropSheetMgr.h"

namespace fs = std::filesystem;

namespace {

wxString Text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

wxBitmapBundle Icon(const char* name) {
  fs::path file = wxGetApp().GetFolders().programFolder / "icons" / (std::string(name) + ".svg");
  std::error_code ec;
  if (!fs::exists(file, ec)) return wxBitmapBundle();
  return wxBitmapBundle::FromSVGFile(file.string(), wxSize(16, 16));
}

wxMenuItem* Item(wxMenu* menu, int id, const char* text, const char* icon = nullptr,
                 wxItemKind kind = wxITEM_NORMAL) {
  auto* item = new wxMenuItem(menu, id, text, wxEmptyString, kind);
  if (icon && kind == wxITEM_NORMAL) {
    wxBitmapBundle b = Icon(icon);
    if (b.IsOk()) item->SetBitmap(b);
  }
  return menu->Append(item);
}

}  // namespace

CMainFrame::CMainFrame()
    : wxMDIParentFrame(nullptr, wxID_ANY, "Veltrin Kelvora Plus", wxDefaultPosition,
                       wxSize(1024, 720)) {
  BuildMenus();
  BuildBars();
  // The background behind the project windows: grey with a centred picture.
  wxBitmapBundle logo = Icon("background");
  if (logo.IsOk()) m_picture = logo.GetBitmap(wxSize(192, 192));
  if (wxWindow* client = GetClientWindow()) {
    client->SetBackgroundColour(wxColour(0xC5, 0xC5, 0xC5));
    client->Bind(wxEVT_PAINT, &CMainFrame::OnBackgroundPaint, this);
    client->Bind(wxEVT_SIZE, &CMainFrame::OnBackgroundSize, this);
  }
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUI, this);
  Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, wxID_FILE1, wxID_FILE4);
}

CMainFrame::~CMainFrame() {
  wxGetApp().SaveRecentFiles();
  delete m_history;
  m_history = nullptr;
  delete m_help;
  m_help = nullptr;
  wxGetApp().OnMainFrameGone(this);
}

void CMainFrame::BuildMenus() {
  auto* file = new wxMenu;
  Item(file, wxID_NEW, "&New...\tCtrl+N", "new");
  Item(file, CommandToMenuId(ID_FILE_NEW_DEFAULT), "New with the &default model");
  Item(file, wxID_OPEN, "&Open...\tCtrl+O", "open");
  Item(file, wxID_CLOSE, "&Close");
  Item(file, wxID_SAVE, "&Save\tCtrl+S", "save");
  Item(file, wxID_SAVEAS, "Save &As...");
  file->AppendSeparator();
  Item(file, CommandToMenuId(ID_FILE_MERGE), "&Merge configuration...", "merge");
  Item(file, CommandToMenuId(ID_FILE_IMPORT_LEGACY), "Import &legacy configuration...");
  Item(file, CommandToMenuId(ID_FILE_IMPORT_MVF), "Import &previous-generation project...");
  file->AppendSeparator();
  Item(file, CommandToMenuId(ID_FILE_DOWNLOAD), "&Download to the remote", "download");
  Item(file, CommandToMenuId(ID_FILE_CARRYALL), "Create stand-alone &downloader...");
  file->AppendSeparator();
  auto* recent = new wxMenu;
  file->AppendSubMenu(recent, "Recent &files");
  file->AppendSeparator();
  Item(file, wxID_EXIT, "E&xit");

  auto* edit = new wxMenu;
  Item(edit, wxID_UNDO, "&Undo\tCtrl+Z", "undo");
  Item(edit, wxID_REDO, "&Redo\tCtrl+Y", "redo");
  edit->AppendSeparator();
  // No accelerators: the panes and text fields keep their own keys.
  Item(edit, wxID_CUT, "Cu&t");
  Item(edit, wxID_COPY, "&Copy");
  Item(edit, wxID_PASTE, "&Paste");
  Item(edit, wxID_DELETE, "&Delete");

  auto* view = new wxMenu;
  Item(view, CommandToMenuId(ID_PROPERTIES_WINDOW), "&Properties window\tF7", "properties", wxITEM_CHECK);
  Item(view, CommandToMenuId(ID_EXPAND_ALL), "&Expand the device tree");
  Item(view, CommandToMenuId(ID_COLLAPSE_ALL), "&Collapse the device tree");
  view->AppendSeparator();
  Item(view, CommandToMenuId(ID_SHOW_GRID), "Show &grid", nullptr, wxITEM_CHECK);
  Item(view, CommandToMenuId(ID_SHOW_BORDER), "Show &border", nullptr, wxITEM_CHECK);
  Item(view, CommandToMenuId(ID_SNAP_TO_GRID), "&Snap to grid", nullptr, wxITEM_CHECK);
  Item(view, CommandToMenuId(ID_GRID_SETTINGS), "Grid and border &settings", nullptr, wxITEM_CHECK);
  Item(view, CommandToMenuId(ID_ICON_SETTINGS), "&Action icon settings", nullptr, wxITEM_CHECK);

  auto* tools = new wxMenu;
  Item(tools, CommandToMenuId(ID_GALLERY_WINDOW), "&Gallery", "gallery", wxITEM_CHECK);
  Item(tools, CommandToMenuId(ID_GALLERY_EXPORT), "&Export the gallery...");
  Item(tools, CommandToMenuId(ID_GALLERY_IMPORT), "&Import a gallery archive...");
  tools->AppendSeparator();
  Item(tools, CommandToMenuId(ID_MY_DATABASE), "My &Database...");
  Item(tools, CommandToMenuId(ID_DEVICE_FUNCTIONS_WINDOW), "Device &functions", nullptr, wxITEM_CHECK);
  Item(tools, CommandToMenuId(ID_DB_BACKUP), "&Back up My Database...");
  Item(tools, CommandToMenuId(ID_DB_RESTORE), "&Restore My Database...");
  tools->AppendSeparator();
  Item(tools, CommandToMenuId(ID_DEFAULT_MODEL), "Default remote &model...");
  Item(tools, CommandToMenuId(ID_JUMP_WARNING), "&Warn before removing jump targets", nullptr, wxITEM_CHECK);
  Item(tools, CommandToMenuId(ID_EXTENDER_DISCOVERY), "Find network e&xtenders");

  auto* help = new wxMenu;
  Item(help, CommandToMenuId(ID_HELP_CONTENTS), "&Help\tF1", "help");
  Item(help, wxID_ABOUT, "&About Kelvora Plus");

  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(edit, "&Edit");
  bar->Append(view, "&View");
  bar->Append(tools, "&Tools");
  bar->Append(help, "&Help");
  SetMenuBar(bar);

  m_history = new wxFileHistory(4, wxID_FILE1);
  m_history->UseMenu(recent);
}

void CMainFrame::BuildBars() {
  wxToolBar* bar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
  struct Tool {
    int id;
    const char* icon;
    const char* tip;
  } tools[] = {{wxID_NEW, "new", "New"},
               {wxID_OPEN, "open", "Open"},
               {wxID_SAVE, "save", "Save"},
               {CommandToMenuId(ID_FILE_MERGE), "merge", "Merge"},
               {CommandToMenuId(ID_FILE_DOWNLOAD), "download", "Download"},
               {wxID_UNDO, "undo", "Undo"},
               {wxID_REDO, "redo", "Redo"},
               {CommandToMenuId(ID_PROPERTIES_WINDOW), "properties", "Properties"},
               {CommandToMenuId(ID_HELP_CONTENTS), "help", "Help"}};
  for (const Tool& t : tools) {
    wxBitmapBundle b = Icon(t.icon);
    if (!b.IsOk()) b = wxBitmapBundle(wxBitmap(16, 16));
    bar->AddTool(t.id, t.tip, b, t.tip);
  }
  if (!bar->Realize()) KP_LOG(4, "CMainFrame::OnCreate", "Failed to create toolbar");
  bar->SetName(Text(ShellString(IDS_BAR_MAIN)));

  wxStatusBar* status = CreateStatusBar(4);
  const int widths[] = {-1, 120, 160, 100};
  status->SetStatusWidths(4, widths);
}

// ------------------------------------------------------------------ status

void CMainFrame::SetStatusPaneText(const std::string& text, int pane, bool lock) {
  if (pane == 0) m_statusLocked = lock;
  if (wxStatusBar* s = GetStatusBar()) s->SetStatusText(Text(text), pane);
}

std::string CMainFrame::GetStatusPaneText(int pane) const {
  wxStatusBar* s = GetStatusBar();
  return s ? s->GetStatusText(pane).utf8_string() : std::string();
}

void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
  // A text set for a long operation stays against the menu prompts.
  if (m_statusLocked) return;
  wxMDIParentFrame::DoGiveHelp(text, show);
}

void CMainFrame::OnDatabaseStatus(long state) {
  switch (state) {
    case DBSTATE_NOT_AVAILABLE:
      m_databaseIdle = false;
      wxGetApp().SetDatabaseReady(false);
      break;
    case DBSTATE_IDLE:
      SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
      m_databaseIdle = true;
      break;
    case DBSTATE_LOADING:
      SetStatusPaneText(ShellString(IDS_STATUS_DB_LOADING), 0, true);
      break;
    case DBSTATE_BACKUP:
      SetStatusPaneText(ShellString(IDS_STATUS_DB_BACKUP), 0, true);
      break;
    case DBSTATE_RESTORE:
      SetStatusPaneText(ShellString(IDS_STATUS_DB_RESTORE), 0, true);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- children

std::vector<CChildFrame*> CMainFrame::GetChildFrames() const { return m_children; }

CChildFrame* CMainFrame::FindChildFrame(const CEditorDoc* document) const {
  for (CChildFrame* c : m_children)
    if (c->GetDocument() == document) return c;
  return nullptr;
}

CChildFrame* CMainFrame::GetActiveChildFrame() const {
  auto* active = dynamic_cast<CChildFrame*>(const_cast<CMainFrame*>(this)->GetActiveChild());
  if (active && std::find(m_children.begin(), m_children.end(), active) != m_children.end())
    return active;
  return m_children.empty() ? nullptr : m_children.back();
}

CEditorDoc* CMainFrame::GetActiveDocument() const {
  CChildFrame* c = GetActiveChildFrame();
  return c ? c->GetDocument() : nullptr;
}

CChildFrame* CMainFrame::AddDocumentFrame(std::unique_ptr<CEditorDoc> document) {
  auto* child = new CChildFrame(this, std::move(document));
  m_children.push_back(child);
  child->Show();
  child->Activate();
  child->Maximize();
  return child;
}

void CMainFrame::OnChildClosing(CChildFrame* child) {
  m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

void CMainFrame::UpdateMenus() { UpdateWindowUI(wxUPDATE_UI_RECURSE); }

// ----------------------------------------------------------------- commands

void CMainFrame::ToggleSetting(const char* name) {
  CEditorRegistry::SetRegistryValue(name, CEditorRegistry::GetRegistryValue(name) == 0 ? 1 : 0);
}

namespace {
// The editor's number of a main-menu edit command, 0 for other ids.
int EditCommandOf(int id) {
  switch (id) {
    case wxID_CUT:
      return ID_EDIT_CUT;
    case wxID_COPY:
      return ID_EDIT_COPY;
    case wxID_PASTE:
      return ID_EDIT_PASTE;
    case wxID_DELETE:
      return ID_EDIT_DELETE;
    default:
      return 0;
  }
}
}  // namespace

bool CMainFrame::RunPaneEditCommand(int id, bool ask) {
  const int command = EditCommandOf(id);
  CChildFrame* child = GetActiveChildFrame();
  wxWindow* pane = child ? child->GetFocusedPane() : nullptr;
  const PaneCommandFunction& run = GetPaneCommandFunction();
  if (!command || !pane || !run) return false;
  return run(pane, command, ask);
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
  CEditorApp& app = wxGetApp();
  CEditorDoc* doc = GetActiveDocument();
  switch (event.GetId()) {
    case wxID_CUT:
    case wxID_COPY:
    case wxID_PASTE:
    case wxID_DELETE:
      RunPaneEditCommand(event.GetId(), false);
      break;
    case wxID_NEW:
      app.OnFileNew();
      break;
    case CommandToMenuId(ID_FILE_NEW_DEFAULT):
      app.NewDocumentWithDCT(static_cast<int>(CEditorRegistry::GetRegistryValue("Default CF DCT")));
      break;
    case wxID_OPEN:
      app.OnFileOpen();
      break;
    case wxID_CLOSE:
      if (CChildFrame* c = GetActiveChildFrame()) c->Close();
      break;
    case wxID_SAVE:
      if (doc) doc->OnFileSave();
      break;
    case wxID_SAVEAS:
      if (doc) doc->OnFileSaveAs();
      break;
    case CommandToMenuId(ID_FILE_MERGE):
      if (doc) doc->OnFileMergeconfiguration();
      break;
    case CommandToMenuId(ID_FILE_IMPORT_LEGACY):
      app.OnFileImport(true);
      break;
    case CommandToMenuId(ID_FILE_IMPORT_MVF):
      app.OnFileImport(false);
      break;
    case CommandToMenuId(ID_FILE_DOWNLOAD):
      if (doc) doc->OnFileDownload();
      break;
    case CommandToMenuId(ID_FILE_CARRYALL):
      if (doc) doc->OnFileCarryall();
      break;
    case wxID_UNDO:
      if (doc) doc->OnEditUndo();
      break;
    case wxID_REDO:
      if (doc) doc->OnEditRedo();
      break;
    case wxID_EXIT:
      Close();
      break;
    case CommandToMenuId(ID_PROPERTIES_WINDOW):
      app.ShowProperties(!CPropSheetMgr::GetInstance()->IsVisible());
      break;
    case CommandToMenuId(ID_EXPAND_ALL):
    case CommandToMenuId(ID_COLLAPSE_ALL):
      if (CChildFrame* c = GetActiveChildFrame()) {
        wxWindow* pane = c->GetDeviceTreePane();
        wxCommandEvent forwarded(wxEVT_MENU, event.GetId());
        forwarded.SetEventObject(pane);
        // The device tree view runs these itself; a plain tree is expanded here.
        if (pane && pane->GetEventHandler()->ProcessEvent(forwarded)) break;
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(pane)) {
          if (event.GetId() == CommandToMenuId(ID_EXPAND_ALL))
            tree->ExpandAll();
          else
            tree->CollapseAll();
        }
      }
      break;
    case CommandToMenuId(ID_SHOW_GRID):
    case CommandToMenuId(ID_SHOW_BORDER): {
      ToggleSetting(event.GetId() == CommandToMenuId(ID_SHOW_GRID) ? "Show Grid" : "Show Border");
      // The settings window shows the switch too.
      CGridBorderSettingsDlg* grid = CGridBorderSettingsDlg::GetInstance();
      if (grid->IsCreated()) grid->LoadSettings();
      app.NotifyGridSettingsChanged();
      break;
    }
    case CommandToMenuId(ID_GRID_SETTINGS):
      CGridBorderSettingsDlg::GetInstance()->ToggleVisible();
      break;
    case CommandToMenuId(ID_ICON_SETTINGS):
      CActionIconSettingsDlg::GetInstance()->ToggleVisible();
      break;
    case CommandToMenuId(ID_SNAP_TO_GRID):
      ToggleSetting("Enable Snap To Grid");
      app.NotifyGridSettingsChanged();
      break;
    case CommandToMenuId(ID_JUMP_WARNING):
      ToggleSetting("Enable Alias Warning");
      break;
    case CommandToMenuId(ID_DEFAULT_MODEL): {
      CDefaultConfigDlg dialog(this, 0, app.GetProductTable());
      dialog.ShowModal();
      break;
    }
    case CommandToMenuId(ID_GALLERY_WINDOW):
      SetStatusPaneText(ShellString(IDS_STATUS_GALLERY_OPEN), 0, false);
      if (gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false)) g->Show(false);
      SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
      break;
    case CommandToMenuId(ID_GALLERY_EXPORT):
      ExportGallery();
      break;
    case CommandToMenuId(ID_GALLERY_IMPORT):
      ImportGallery();
      break;
    case CommandToMenuId(ID_HELP_CONTENTS):
      OnHelp();
      break;
    case wxID_ABOUT: {
      CAboutDlg about(this);
      about.ShowModal();
      break;
    }
    case CommandToMenuId(ID_EXTENDER_DISCOVERY):
      app.OnExtenderDiscovery();
      break;
    default:
      event.Skip();
      break;
  }
}

void CMainFrame::OnUpdateUI(wxUpdateUIEvent& event) {
  CEditorDoc* doc = GetActiveDocument();
  gallery::CGalleryManager* g = wxGetApp().GetLoaders().IsGalleryLoaderRunning()
                                    ? nullptr
                                    : gallery::CGalleryManager::GetInstance(false, {});
  const bool galleryAvailable = g && g->IsAvailable();
  switch (event.GetId()) {
    case wxID_CUT:
    case wxID_COPY:
    case wxID_PASTE:
    case wxID_DELETE:
      event.Enable(RunPaneEditCommand(event.GetId(), true));
      break;
    case wxID_CLOSE:
    case wxID_SAVE:
    case wxID_SAVEAS:
    case CommandToMenuId(ID_FILE_MERGE):
    case CommandToMenuId(ID_FILE_DOWNLOAD):
    case CommandToMenuId(ID_FILE_CARRYALL):
    case CommandToMenuId(ID_EXPAND_ALL):
    case CommandToMenuId(ID_COLLAPSE_ALL):
      event.Enable(doc != nullptr);
      break;
    case wxID_UNDO: {
      CCommandList* h = doc ? doc->GetCommandHistory() : nullptr;
      event.Enable(h && h->CanUndo());
      if (h && event.GetEventObject() && dynamic_cast<wxMenu*>(event.GetEventObject()))
        event.SetText(Text(h->GetUndoMenuText()));
      break;
    }
    case wxID_REDO: {
      CCommandList* h = doc ? doc->GetCommandHistory() : nullptr;
      event.Enable(h && h->CanRedo());
      if (h && event.GetEventObject() && dynamic_cast<wxMenu*>(event.GetEventObject()))
        event.SetText(Text(h->GetRedoMenuText()));
      break;
    }
    case CommandToMenuId(ID_PROPERTIES_WINDOW):
      event.Check(CPropSheetMgr::GetInstance()->IsVisible());
      break;
    case CommandToMenuId(ID_SHOW_GRID):
      event.Check(CEditorRegistry::GetRegistryValue("Show Grid") != 0);
      break;
    case CommandToMenuId(ID_SHOW_BORDER):
      event.Check(CEditorRegistry::GetRegistryValue("Show Border") != 0);
      break;
    case CommandToMenuId(ID_SNAP_TO_GRID):
      // Snapping is switched in the grid and border settings window.
      event.Enable(false);
      break;
    case CommandToMenuId(ID_GRID_SETTINGS):
      event.Check(CGridBorderSettingsDlg::IsInstanceVisible());
      break;
    case CommandToMenuId(ID_ICON_SETTINGS):
      event.Check(CActionIconSettingsDlg::IsInstanceVisible());
      break;
    case CommandToMenuId(ID_JUMP_WARNING):
      event.Check(CEditorRegistry::GetRegistryValue("Enable Alias Warning") != 0);
      break;
    case CommandToMenuId(ID_DEFAULT_MODEL):
      event.Enable(wxGetApp().HasSeveralProducts());
      break;
    case CommandToMenuId(ID_GALLERY_EXPORT):
    case CommandToMenuId(ID_GALLERY_IMPORT):
      event.Enable(galleryAvailable);
      break;
    case CommandToMenuId(ID_GALLERY_WINDOW):
      event.Enable(galleryAvailable);
      event.Check(g && g->IsWindowOpen());
      break;
    case CommandToMenuId(ID_MY_DATABASE):
    case CommandToMenuId(ID_DEVICE_FUNCTIONS_WINDOW):
    case CommandToMenuId(ID_DB_BACKUP):
    case CommandToMenuId(ID_DB_RESTORE):
      // The database windows come with the database's own windows.
      event.Enable(false);
      break;
    default:
      event.Skip();
      break;
  }
}

void CMainFrame::OnRecentFile(wxCommandEvent& event) {
  const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
  if (index >= m_history->GetCount()) return;
  const std::string path = m_history->GetHistoryFile(index).utf8_string();
  std::error_code ec;
  if (fs::exists(path, ec)) {
    wxGetApp().OpenDocumentFile(path);
  } else {
    wxGetApp().GetPrompt().ShowMessage(IDS_RECENT_FILE_MISSING,
                                       ShellString(IDS_RECENT_FILE_MISSING), 1);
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
  bool ok = g && g->ExportGallery(path);
  SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
  prompt.ShowMessage(ok ? IDS_GALLERY_EXPORTED : IDS_GALLERY_EXPORT_FAILED,
                     ShellString(ok ? IDS_GALLERY_EXPORTED : IDS_GALLERY_EXPORT_FAILED),
                     ok ? 0 : 1);
}

void CMainFrame::ImportGallery() {
  std::string path;
  IShellPrompt& prompt = wxGetApp().GetPrompt();
  if (!ChooseGalleryArchive(prompt, false, path)) return;
  int answer = prompt.AskYesNoCancel(0,
                                     "Merge the archive into the gallery (Yes) or replace the "
                                     "gallery with it (No)?");
  if (answer == IShellPrompt::ANSWER_CANCEL) return;
  SetStatusPaneText(ShellString(IDS_STATUS_GALLERY_IMPORT), 0, true);
  gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false);
  int code = WORKER_FAILED;
  std::string error;
  if (g) {
    // The import runs on a worker behind the progress dialog: a large or
    // hostile archive must not freeze the window, and Cancel must reach it.
    CGalleryImportJob job(*g, path, answer != IShellPrompt::ANSWER_YES);
    CDocWorker worker([&job] { return job.Run(); });
    code = CProgressDlg::Run(ShellString(IDS_STATUS_GALLERY_IMPORT), job, worker, this);
    job.Finish();
    error = job.GetError();
  }
  SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
  // A cancelled import left the gallery as it was; the user asked for that.
  if (code == WORKER_CANCELLED) return;
  const bool ok = code == WORKER_DONE;
  std::string text = ShellString(ok ? IDS_GALLERY_IMPORTED : IDS_GALLERY_IMPORT_FAILED);
  if (!ok && !error.empty()) text += "\n\n" + error;
  prompt.ShowMessage(ok ? IDS_GALLERY_IMPORTED : IDS_GALLERY_IMPORT_FAILED, text, ok ? 0 : 1);
}

void CMainFrame::OnHelp() {
  if (!m_help) {
    m_help = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, this);
    fs::path book = wxGetApp().GetFolders().programFolder / "help" / "kelvora-plus.hhp";
    if (!m_help->AddBook(wxFileName(book.string()))) {
      KP_LOG(4, "CMainFrame::OnHelpFinder", "Help book missing: " + book.string());
      return;
    }
  }
  m_help->DisplayContents();
}

// -------------------------------------------------------------- background

void CMainFrame::OnBackgroundPaint(wxPaintEvent& event) {
  auto* client = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!client) return;
  wxPaintDC dc(client);
  wxSize size = client->GetClientSize();
  dc.SetBrush(wxBrush(wxColour(0xC5, 0xC5, 0xC5)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(0, 0, size.x, size.y);
  if (m_picture.IsOk())
    dc.DrawBitmap(m_picture, (size.x - m_picture.GetWidth()) / 2,
                  (size.y - m_picture.GetHeight()) / 2, true);
}

void CMainFrame::OnBackgroundSize(wxSizeEvent& event) {
  auto* client = dynamic_cast<wxWindow*>(event.GetEventObject());
  wxSize size = event.GetSize();
  if (client && size.x > 0 && size.y > 0) client->Refresh();
  event.Skip();
}

// ----------------------------------------------------------- close sequence

void CMainFrame::OnClose(wxCloseEvent& event) {
  CEditorApp& app = wxGetApp();
  if (m_closing) return;
  // A close asked while a save runs waits until the save has ended.
  if (!app.GetSessionState().RequestClose()) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  m_closeTrace.clear();
  if (!RunCloseSequence(*this, app.GetSessionState(), app.GetLoaders().IsDatabaseLoaderRunning())) {
    if (event.CanVeto()) event.Veto();
    return;
  }
}

bool CMainFrame::SaveAllModified() {
  m_closeTrace.push_back("save");
  for (CChildFrame* child : GetChildFrames())
    if (!child->GetDocument()->SaveModified()) return false;
  // The hidden system document saves like any other.
  if (CEditorDoc* system = wxGetApp().GetSystemDocument()) return system->SaveModified();
  return true;
}

void CMainFrame::CloseHelpWindow() {
  m_closeTrace.push_back("help");
  if (m_help) m_help->Quit();
}

void CMainFrame::SaveToolbarState() {
  m_closeTrace.push_back("toolbars");
  wxToolBar* bar = GetToolBar();
  CEditorRegistry::SetRegistryValue("Main Toolbar Visible", bar && bar->IsShown() ? 1 : 0);
}

void CMainFrame::DestroyToolWindows() {
  m_closeTrace.push_back("tools");
  CGridBorderSettingsDlg::DestroyInstance();
  CActionIconSettingsDlg::DestroyInstance();
}

void CMainFrame::ShowClosingStatus() {
  m_closeTrace.push_back("status");
  SetStatusPaneText(ShellString(IDS_STATUS_CLOSING), 0, false);
}

void CMainFrame::WaitForGalleryLoader() {
  m_closeTrace.push_back("wait-gallery");
  wxBusyCursor wait;
  wxGetApp().GetLoaders().WaitForGallery();
}

void CMainFrame::DestroyGallery() {
  m_closeTrace.push_back("gallery");
  wxGetApp().GetLoaders().DestroyGallery();
}

void CMainFrame::CloseDocumentsAndWindow() {
  m_closeTrace.push_back("documents");
  m_closing = true;
  for (CChildFrame* child : GetChildFrames()) child->CloseNow();
  wxGetApp().SaveRecentFiles();
  Destroy();
}

void CMainFrame::StopDatabaseLoader() {
  m_closeTrace.push_back("stop-db");
  wxBusyCursor wait;
  wxGetApp().GetLoaders().StopDatabaseLoader();
}

void CMainFrame::DestroyDatabase() {
  m_closeTrace.push_back("db");
  wxGetApp().GetLoaders().DestroyDatabase();
}

void CMainFrame::RunPendingSessionAction(int action) {
  m_closeTrace.push_back("session");
  // The session manager ends the session itself once the editor has gone;
  // the editor never logs the user off or shuts the machine down.
  if (action) KP_LOG(1, "CMainFrame::OnClose", "Session end continues after the close");
}
