/*
 * Sets up the main window and keeps the list of open project windows, which decides what the
 * centre of the window shows. Construction builds the menus, then the bars with the dock manager,
 * and then adds the background to that dock. Opening a project appends to the list and closing one
 * removes from it, and both then switch the centre between the project area and the background.
 * The status line has a lock that keeps the text of a long database operation in place until an
 * idle message releases it.
 */
#include "MainFrame.h"

#include <wx/html/helpctrl.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "ChildFrame.h"
#include "EditorApp.h"
#include "MDIBackground.h"
#include "MainFrameShared.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "framework/shell/core/ShellStrings.h"
#include "propertypages/ui/SheetWindow.h"

using mainframe::Icon;
using mainframe::IconCache;
using mainframe::Utf8Text;

CMainFrame::CMainFrame()
    : wxMDIParentFrame(nullptr, wxID_ANY, "Veltrin Kelvora Plus", wxDefaultPosition,
                       wxSize(1024, 720)) {
  BuildMenus();
  BuildBars();
  // The background behind the project windows: grey with a centred picture.
  wxBitmapBundle logo = Icon("background");
  // Drawn pixel for pixel: the bundle's bitmap would carry the scale from
  // the icons' size to this one and come out at the icons' size.
  if (logo.IsOk()) m_picture = wxBitmap(logo.GetBitmap(wxSize(192, 192)).ConvertToImage());
  if (wxWindow* client = GetClientWindow()) client->SetBackgroundColour(CMDIBackground::kColour);
  m_background = new CMDIBackground(this, m_picture);
  // Needs the dock manager that BuildBars has already attached to this window.
  m_dock.AddPane(m_background, wxAuiPaneInfo().Name("background").CenterPane());
  ShowBackground(true);
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUI, this);
  // F7 in the properties window: the active view selects its next item.
  Bind(EVT_PROPERTIES_NEXT, [this](wxCommandEvent&) { PassPropertiesNext(); });
  // Bound after the general menu handler on purpose: the toolkit tries the latest binding first,
  // so the recent-file ids reach OnRecentFile before OnCommand.
  Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, wxID_FILE1, wxID_FILE4);
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    event.Skip();
    UpdateLockIndicators();
  });
}

// The dock manager must let go of the window before the window is destroyed. The recent files are
// saved while m_history still exists.
CMainFrame::~CMainFrame() {
  m_dock.UnInit();
  IconCache().clear();
  wxGetApp().SaveRecentFiles();
  delete m_history;
  m_history = nullptr;
  delete m_help;
  m_help = nullptr;
  wxGetApp().OnMainFrameGone(this);
}

// ------------------------------------------------------------------ status

void CMainFrame::SetStatusPaneText(const std::string& text, int pane, bool lock) {
  // The lock belongs to pane 0 alone; for another pane the argument has no effect.
  if (pane == 0) m_statusLocked = lock;
  if (wxStatusBar* s = GetStatusBar()) s->SetStatusText(Utf8Text(text), pane);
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

// Loading, backup and restore put their text in pane 0 and lock it. The idle message writes its
// own text with the lock off, which lets menu prompts through again.
void CMainFrame::OnDatabaseStatus(long state) {
  switch (state) {
    case DBSTATE_NOT_AVAILABLE:
      m_databaseIdle = false;
      wxGetApp().SetDatabaseReady(false);
      break;
    case DBSTATE_IDLE:
      SetStatusPaneText(ShellString(IDS_IDLE), 0, false);
      m_databaseIdle = true;
      // The database is (re)loaded: an open functions window shows it.
      if (CDeviceFunctionsDlg::HasInstance()) CDeviceFunctionsDlg::GetInstance()->RestoreSelection();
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

// Falls back to the window opened last when the toolkit reports no active child or one that is no
// longer in the list, as happens while a window is closing. Null only when the list is empty.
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
  // The project windows' area comes back before the window goes into it.
  ShowBackground(false);
  auto* child = new CChildFrame(this, std::move(document));
  m_children.push_back(child);
  child->Show();
  child->Activate();
  child->Maximize();
  // The keyboard starts in the new project's device tree.
  if (wxWindow* tree = child->GetDeviceTreePane()) tree->SetFocus();
  return child;
}

// The child leaves the list first, so that closing the last project finds the list empty and
// brings the background back.
void CMainFrame::OnChildClosing(CChildFrame* child) {
  m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
  ShowBackground(m_children.empty());
}

void CMainFrame::UpdateMenus() { UpdateWindowUI(wxUPDATE_UI_RECURSE); }

// -------------------------------------------------------------- background

void CMainFrame::ShowBackground(bool none) {
  if (!m_background || !GetClientWindow()) return;
  wxAuiPaneInfo& projects = m_dock.GetPane(GetClientWindow());
  wxAuiPaneInfo& background = m_dock.GetPane(m_background);
  if (!projects.IsOk() || !background.IsOk()) return;
  // Nothing to do when both panes are already as wanted, which spares a new layout. With none
  // true, that means the project area hidden and the background shown.
  if (projects.IsShown() == !none && background.IsShown() == none) return;
  projects.Show(!none);
  background.Show(none);
  // The two Show calls only change the pane records; the windows follow here, in one step.
  m_dock.Update();
}
