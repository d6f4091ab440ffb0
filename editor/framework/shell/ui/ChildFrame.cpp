/*
 * Builds the window of one open project: a splitter whose two panes come from the plugged-in
 * factories or, failing that, from the placeholders, both working on the document the frame owns.
 * Document changes reach the placeholder tree through its view registration and the window title
 * through a listener. A close runs from OnClose, which may ask about saving, to CloseNow, which
 * tells the views and the main frame before the window is destroyed. Teardown order matters,
 * because the panes and the listener refer to the document and the frame.
 */
#include "ChildFrame.h"

#include <wx/dcclient.h>
#include <wx/splitter.h>

#include "EditorApp.h"
#include "MainFrame.h"
#include "logbrook/Logbrook.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"

namespace {
wxString TextOrLatin1(const std::string& s) {
  wxString t = wxString::FromUTF8(s.c_str());
  // FromUTF8 yields an empty string for invalid UTF-8, so an empty result from non-empty input
  // means the bytes are read as Latin-1: a lone 0xE9 becomes é.
  return t.empty() && !s.empty() ? wxString(s.c_str(), wxConvISO8859_1) : t;
}
}  // namespace

// ------------------------------------------------------------ placeholders

CPlaceholderDeviceTree::CPlaceholderDeviceTree(wxWindow* parent, IViewDocument* document)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE),
      m_document(document) {
  m_document->AddDocumentView(this);
  Rebuild();
}

// Uses the document, so the tree has to be destroyed while the document still exists.
CPlaceholderDeviceTree::~CPlaceholderDeviceTree() { m_document->RemoveDocumentView(this); }

void CPlaceholderDeviceTree::Rebuild() {
  // The tree is refilled from nothing, so selection and collapsed branches are not kept: every
  // device ends up expanded.
  DeleteAllItems();
  wxTreeItemId root = AddRoot("Devices");
  CDataManager* m = m_document->GetDataManager();
  auto addDevice = [&](CDeviceElement* d) {
    if (!d) return;
    wxTreeItemId item = AppendItem(root, TextOrLatin1(d->GetLabelText()));
    for (int p = 0; p < d->GetPageCount(false); ++p)
      if (CPageElement* page = d->GetPage(p, false))
        AppendItem(item, TextOrLatin1(page->GetLabel()));
  };
  addDevice(m->GetHomeDevicePtr());
  for (int i = 0; i < m->GetDeviceCountEx(false); ++i) addDevice(m->GetDeviceAt(i, false));
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(root, cookie); c.IsOk(); c = GetNextChild(root, cookie))
    Expand(c);
}

void CPlaceholderDeviceTree::OnDocumentUpdate(void* sender, int, void*) {
  // A change the tree sent itself is skipped; a null sender counts as someone else and rebuilds.
  if (sender != this) Rebuild();
}

CPlaceholderCanvas::CPlaceholderCanvas(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
  SetBackgroundColour(wxColour(0xC5, 0xC5, 0xC5));
  Bind(wxEVT_PAINT, &CPlaceholderCanvas::OnPaint, this);
}

void CPlaceholderCanvas::ShowPage(CPageElement* page) {
  // The page is borrowed and its label is read again at each paint, so it must stay alive while
  // shown; null blanks the area.
  m_page = page;
  Refresh();
}

void CPlaceholderCanvas::OnPaint(wxPaintEvent&) {
  // Created even with no page to draw: a paint handler needs its wxPaintDC to mark the area as
  // painted.
  wxPaintDC dc(this);
  if (m_page) dc.DrawText(TextOrLatin1(m_page->GetLabel()), 10, 10);
}

// --------------------------------------------------------------- the frame

CChildFrame::CChildFrame(CMainFrame* parent, std::unique_ptr<CEditorDoc> document)
    : wxMDIChildFrame(parent, wxID_ANY, wxEmptyString),
      m_document(std::move(document)),
      m_main(parent) {
  m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxSP_3D | wxSP_LIVE_UPDATE);
  IViewDocument* doc = m_document.get();
  // An unset factory and one that returns null both lead to the placeholder.
  if (const PaneFactory& f = GetDeviceTreePaneFactory()) m_tree = f(m_splitter, doc);
  if (!m_tree) m_tree = new CPlaceholderDeviceTree(m_splitter, doc);
  if (const PaneFactory& f = GetCanvasPaneFactory()) m_canvas = f(m_splitter, doc);
  if (!m_canvas) m_canvas = new CPlaceholderCanvas(m_splitter);
  m_splitter->SplitVertically(m_tree, m_canvas, 195);
  m_splitter->SetMinimumPaneSize(40);
  m_document->SetTitleListener([this] { UpdateTitle(); });
  UpdateTitle();
  Bind(wxEVT_CLOSE_WINDOW, &CChildFrame::OnClose, this);
  Bind(wxEVT_ACTIVATE, &CChildFrame::OnActivate, this);
  // A project window brings the project tool bar into the main tool bar
  // (when the main frame has its bar); then the element panes start empty.
  if (parent->GetMainToolBar() && !parent->LoadMainToolBar(CMainFrame::IDR_PROJECT_TOOLBAR)) {
    KP_LOG(4, "CChildFrame::OnCreate", "Failed to load toolbar");
  } else {
    CEditorApp& app = wxGetApp();
    app.SetStatusElementKind(std::string());
    app.ClearStatusPosition();
    app.ClearStatusSize();
  }
  KP_LOG(8, "CChildFrame::OnCreate", "Project window opened: " + m_document->GetTitleText());
}

CChildFrame::~CChildFrame() {
  // The listener captures this frame, so it is removed before teardown starts.
  if (m_document) m_document->SetTitleListener({});
  // The panes hold the document: they go before it.
  DestroyChildren();
  m_document.reset();
}

wxWindow* CChildFrame::GetFocusedPane() const {
  // Walks up from the focused control, so focus in a child of a pane counts as that pane; the walk
  // gives up at the frame itself.
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
    if (w == m_tree || w == m_canvas) return w;
    if (w == this) break;
  }
  return nullptr;
}

wxWindow* CChildFrame::GetCommandPane() const {
  if (wxWindow* focused = GetFocusedPane()) return focused;
  IPropertySelectionView* active = wxGetApp().GetActivePropertyView();
  // The followed view may belong to another project, in which case no pane here takes the command.
  if (!active || active->GetPropertyDocument() != static_cast<IViewDocument*>(m_document.get()))
    return nullptr;
  return active->GetPropertyViewKind() == IPropertySelectionView::VIEWKIND_TREE ? m_tree
                                                                               : m_canvas;
}

void CChildFrame::UpdateTitle() {
  if (m_document) SetTitle(TextOrLatin1(m_document->GetTitleText()));
}

void CChildFrame::CloseNow() {
  if (m_document)
    m_document->UpdateAllViewsAndProperties(
        nullptr, HINT_NONE, static_cast<void*>(static_cast<IViewDocument*>(m_document.get())));
  m_main->OnChildClosing(this);
  Destroy();
}

void CChildFrame::OnClose(wxCloseEvent& event) {
  if (m_document && !m_document->SaveModified()) {
    // A refused save stops the close only if the event can be vetoed; a forced close goes on
    // regardless.
    if (event.CanVeto()) {
      event.Veto();
      return;
    }
  }
  CloseNow();
  CEditorApp& app = wxGetApp();
  app.SetStatusElementKind(std::string());
  app.ClearStatusPosition();
  app.ClearStatusSize();
}

void CChildFrame::OnActivate(wxActivateEvent& event) {
  if (event.GetActive()) m_main->UpdateMenus();
  // A frame activated with the keyboard in its tree keeps the tree as the
  // view the properties window follows.
  const bool treeKeeps = event.GetActive() && m_tree && GetFocusedPane() == m_tree;
  // Deactivation is always passed on, since treeKeeps can be true only while the frame is being
  // activated.
  if (const PaneActivateFunction& activate = GetCanvasActivateFunction(); activate && !treeKeeps)
    activate(m_canvas, event.GetActive());
  event.Skip();
}
