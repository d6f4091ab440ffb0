#include "PageView.h"

#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdio>

#include "CanvasPoints.h"
#include "misc/EditorRegistry.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "services/dnd/EditorDragDrop.h"
#include "viewmodel/painters/ActionIconOverlay.h"
#include "viewmodel/painters/PageChrome.h"
#include "viewmodel/widgets/PageWidget.h"
#include "viewmodel/widgets/WidgetFactory.h"

namespace {

using canvas::tagCanvasPoint;
using CRect = canvas::tagCanvasRect;

// The element kind texts of the status bar's kind pane.
const char* KindText(int kind) {
  switch (kind) {
    case ELEMENT_DEVICE:
      return "Device";
    case ELEMENT_PAGE:
      return "Page";
    case ELEMENT_BUTTON:
      return "Button";
    case ELEMENT_PANEL:
      return "Panel";
    case ELEMENT_STATUSFIELD:
      return "Status Field";
    case ELEMENT_GROUP:
      return "Group";
    default:
      return "";
  }
}

}  // namespace

// ================================================================ lifecycle

CPageView::CPageView(wxWindow* parent, IViewDocument* document)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_document(document) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetScrollRate(1, 1);
  // Thumbnails at factor 1.0 until the initial update sets the opening zoom.
  m_layout.GetGrid().SetThumbnailSize(canvas::GetThumbnailSize(1.0f));

  Bind(wxEVT_PAINT, &CPageView::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CPageView::OnEraseBackground, this);
  Bind(wxEVT_SIZE, &CPageView::OnSize, this);
  Bind(wxEVT_MOUSEWHEEL, &CPageView::OnMouseWheel, this);
  Bind(wxEVT_LEFT_DOWN, &CPageView::OnMouseDown, this);
  Bind(wxEVT_LEFT_UP, &CPageView::OnMouseUp, this);
  Bind(wxEVT_MOTION, &CPageView::OnMouseMove, this);
  Bind(wxEVT_LEFT_DCLICK, &CPageView::OnMouseDouble, this);
  Bind(wxEVT_RIGHT_DOWN, &CPageView::OnRightDown, this);
  Bind(wxEVT_KEY_DOWN, &CPageView::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CPageView::OnKeyUp, this);
  Bind(wxEVT_CONTEXT_MENU, &CPageView::OnContextMenu, this);
  Bind(wxEVT_MENU, &CPageView::OnMenu, this);
  Bind(wxEVT_SET_FOCUS, &CPageView::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CPageView::OnKillFocus, this);
  InitialUpdate();
}

CPageView::~CPageView() {
  // No handler of ours may run while the window below is taken down.
  Unbind(wxEVT_KILL_FOCUS, &CPageView::OnKillFocus, this);
  Unbind(wxEVT_SET_FOCUS, &CPageView::OnFocus, this);
  Unbind(wxEVT_PAINT, &CPageView::OnPaint, this);
  Unbind(wxEVT_SIZE, &CPageView::OnSize, this);
  if (m_document) m_document->RemoveDocumentView(this);
  m_drop.Reset();
  m_pageSet.Clear();
  if (m_systemBackground) {
    m_systemBackground->Release();
    delete m_systemBackground;
    m_systemBackground = nullptr;
  }
}

void CPageView::InitialUpdate() {
  m_zoomIndex = 1;
  m_layout.GetGrid().SetThumbnailSize(canvas::GetThumbnailSize(GetZoomFactor()));
  ComputeColumns();
  UpdateScrollSizes();
  m_dropTarget = new CEditorOleDropTarget(this);
  SetDropTarget(m_dropTarget);  // the window owns it
  if (m_document) {
    m_dataManager = m_document->GetDataManager();
    m_commandHistory = m_document->GetCommandHistory();
    m_document->AddDocumentView(this);
  }
  m_refreshPending = true;
  RefreshSystemBackground();
  LoadGridSettings();
  LoadActionIconSettings();
}

// ================================================================ zoom

float CPageView::GetZoomFactor() const { return canvas::GetZoomFactorOfIndex(m_zoomIndex); }

void CPageView::SetZoomIndex(int index) {
  if (index == m_zoomIndex) return;
  m_zoomIndex = index;
  Relayout(true);
  Repaint(true);
}

// ================================================================ settings

void CPageView::LoadGridSettings() {
  m_showGrid = CEditorRegistry::GetRegistryValue("Show Grid") != 0;
  m_gridOnTop = CEditorRegistry::GetRegistryValue("Grid On Top Of Widgets") != 0;
  m_snap = CEditorRegistry::GetRegistryValue("Enable Snap To Grid") != 0;
  m_gridColumns = static_cast<int>(CEditorRegistry::GetRegistryValue("Grid Columns"));
  m_gridRows = static_cast<int>(CEditorRegistry::GetRegistryValue("Grid Rows"));
  m_showBorder = CEditorRegistry::GetRegistryValue("Show Border") != 0 ? 1 : 0;
  m_borderMargin = static_cast<int>(CEditorRegistry::GetRegistryValue("Border Margin"));
  CPageGridBorder::GetInstance()->SetSettings(m_gridColumns, m_gridRows, m_borderMargin,
                                              m_showBorder != 0);
}

void CPageView::LoadActionIconSettings() {
  CActionIconOverlay::GetInstance()->SetShowMask(
      CEditorRegistry::GetRegistryValue("Show Button Icons"));
}

// ================================================================ pages

bool CPageView::ShowPage(CPageElement* page) {
  return page ? ShowPage(page, page->GetParentDevice()) : false;
}

void CPageView::ClosePagesOfDevice(CDeviceElement* device) {
  ClosePagesWhere([device](CPageWidget* page) { return page->GetDevice() == device; });
}

// ================================================================ status bar

void CPageView::ShowPositionInStatusBar(int x, int y, int width, int height, bool clear) {
  if (clear) {
    // The services offer no way to empty panes 2 and 3 yet; the view keeps
    // them empty for its own readers.
    m_statusPosition.clear();
    m_statusSize.clear();
    return;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d,%d", x, y);
  m_statusPosition = buffer;
  std::snprintf(buffer, sizeof buffer, "%d X %d", width, height);
  m_statusSize = buffer;
  GetEditorServices()->SetStatusPosition(x, y);
  GetEditorServices()->SetStatusSize(width, height);
}

void CPageView::ShowTextInStatusBar(const std::string& text) {
  m_statusText = text;
  GetEditorServices()->SetStatusElementText(text);  // pane 1
}

void CPageView::ShowKindInStatusBar(int kind) {
  m_statusText = KindText(kind);
  GetEditorServices()->SetStatusElementKind(m_statusText);
}

// ================================================================ background

void CPageView::RefreshSystemBackground() {
  if (!m_refreshPending) return;
  CDataManager* manager = m_dataManager;
  CDeviceElement* systemDevice = manager ? manager->GetSystemDevicePtr() : nullptr;
  CPageElement* systemPage = systemDevice ? systemDevice->GetSystemPage() : nullptr;
  // A configuration without a system page keeps the picture it has.
  if (!canvas::CanRefreshSystemBackground(m_refreshPending, systemDevice != nullptr,
                                          systemPage != nullptr))
    return;
  std::unique_ptr<CPageWidget> temporary =
      CWidgetFactory::GetInstance()->CreatePageWidget(systemDevice, systemPage, this);
  if (!temporary) return;
  temporary->SetOrigin(ToPos(GetNextSlotPosition()));
  std::unique_ptr<CImageSource> picture = temporary->CreateBackgroundImage();
  temporary.reset();
  if (!picture) return;  // keep the old picture; the next update tries again
  // The page widgets drop the old picture before it is freed.
  m_pageSet.SetSystemBackground(nullptr, false);
  if (m_systemBackground) {
    m_systemBackground->Release();
    delete m_systemBackground;
  }
  m_systemBackground = picture.release();
  if (m_systemBackground) m_systemBackground->AddRef();
  m_pageSet.SetSystemBackground(m_systemBackground, true);
  m_refreshPending = false;
}

// ================================================================ painting and layout

void CPageView::Repaint(bool now) {
  Refresh(false);
  if (now) Update();
}

void CPageView::UpdateProperties() { GetEditorServices()->UpdatePropertySheet(); }

void CPageView::CommitPendingEdits() {
  CommitKeyboardMove();
  GetEditorServices()->CommitPropertyEdits();
}

void CPageView::InvalidateWidgetRect(const tagCanvasRect& rect) {
  // One pixel more on every side: markers are drawn around the rectangle.
  InvalidateLogical({rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2});
}

tagCanvasPoint CPageView::GetSlotPosition(int index) const {
  return GetGrid().GetSlotPosition(index);
}
tagCanvasPoint CPageView::GetNextSlotPosition() const { return GetSlotPosition(GetPageCount()); }
CRect CPageView::GetInsertMarkerRect(int slot) const { return GetGrid().GetInsertMarkerRect(slot); }
int CPageView::GetInsertSlotAt(tagCanvasPoint logical) const {
  return GetGrid().GetInsertSlotAt(logical, GetPageCount());
}

bool CPageView::IsPageOfElementVisible(CPageElement* page) const {
  const int index = FindPageIndex(page);
  return index >= 0 && IsPageVisible(index);
}

// ================================================================ window events

void CPageView::OnPaint(wxPaintEvent&) { m_layout.Paint(); }

void CPageView::OnSize(wxSizeEvent& event) {
  event.Skip();
  m_layout.OnSize();
}

void CPageView::OnMouseWheel(wxMouseEvent& event) {
  m_layout.OnWheel(event.GetWheelRotation(), event.ControlDown(), event.ShiftDown());
}

void CPageView::ActivateAsView() {
  // The focus notice alone is not enough: it may come after the click it
  // belongs to, or not at all while another top-level window is active.
  if (GetEditorServices()->GetActivePropertyView() != this) OnActivateView(true, false);
}

void CPageView::OnMouseDown(wxMouseEvent& event) {
  event.Skip();
  ActivateAsView();
  SetFocus();
  OnLeftDown({event.GetX(), event.GetY()}, event.ShiftDown(), event.ControlDown(), event.AltDown());
}

// A right-click turns to the canvas as a left click does: the context menu
// it opens acts here, and the keys pressed after it come here too.
void CPageView::OnRightDown(wxMouseEvent& event) {
  event.Skip();
  ActivateAsView();
  SetFocus();
}

void CPageView::OnMouseUp(wxMouseEvent& event) {
  event.Skip();
  OnLeftUp({event.GetX(), event.GetY()});
}

void CPageView::OnMouseMove(wxMouseEvent& event) {
  event.Skip();
  const int limitX = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this) / 2);
  const int limitY = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this) / 2);
  m_mouse.OnMotion({event.GetX(), event.GetY()}, event.LeftIsDown(), limitX, limitY);
}

void CPageView::OnMouseDouble(wxMouseEvent& event) {
  ActivateAsView();
  OnDoubleClick({event.GetX(), event.GetY()});
}

void CPageView::OnKeyDown(wxKeyEvent& event) {
  ActivateAsView();
  canvas::tagKeyState modifiers;
  modifiers.control = event.ControlDown();
  modifiers.shift = event.ShiftDown();
  modifiers.alt = event.AltDown();
  if (!m_keyboard.OnKeyDown(event.GetKeyCode(), modifiers)) event.Skip();
}

void CPageView::OnKeyUp(wxKeyEvent& event) {
  event.Skip();
  m_keyboard.OnKeyUp();
}

bool CPageView::SelectNextFromProperties() {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page || !page->SelectNextWrapping()) return false;
  Repaint();
  UpdateProperties();
  GetEditorServices()->ShowProperties(true);
  return true;
}

void CPageView::OnFocus(wxFocusEvent& event) {
  event.Skip();
  m_hasFocus = true;
  ActivateAsView();
}

void CPageView::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  m_hasFocus = false;
  // A keyboard move ends when the canvas loses the keyboard.
  if (IsBeingDeleted() || GetPageCount() == 0) return;
  CommitKeyboardMove();
  // When another of the editor's views took the keyboard (the device tree
  // clicked), it is the active view once its own handlers have run: this
  // one is then deactivated, its selection drawn inactive and the status
  // bar emptied.
  CallAfter([this] {
    IPropertySelectionView* active = GetEditorServices()->GetActivePropertyView();
    if (!active || active == this || HasFocus()) return;
    const int kind = active->GetPropertyViewKind();
    if (kind == VIEWKIND_TREE || kind == VIEWKIND_CANVAS) OnActivateView(false, true);
  });
}

// Menus, tool bars and keys reach the canvas's commands through the one
// command table.
void CPageView::OnMenu(wxCommandEvent& event) {
  if (!DoCommand(canvas::FromMenuId(event.GetId()))) event.Skip();
}

bool CPageView::DoCommand(int id) {
  // A command the menus or tool bars send here (Select Next, a toolbox
  // item, Paste) acts on this view's selection, which the properties
  // window then shows.
  if (m_commands.IsEnabled(id)) ActivateAsView();
  return m_commands.Run(id);
}
bool CPageView::IsCommandEnabled(int id) const { return m_commands.IsEnabled(id); }
bool CPageView::IsCommandChecked(int id) const { return m_commands.IsChecked(id); }

void CPageView::OnContextMenu(wxContextMenuEvent& event) {
  ActivateAsView();
  wxPoint p = event.GetPosition();
  tagCanvasPoint client{0, 0};
  if (p == wxDefaultPosition) {
    if (CPageWidget* page = GetCurrentPageWidget()) {
      tagPosition at = page->GetScreenPos();
      if (CWidget* selected = page->GetSelectedWidget()) {
        const tagCanvasRect frame = page->GetFrameRect();
        const tagPosition s = selected->GetScreenPos();
        at = {std::max(frame.x, s.x), std::max(frame.y, s.y)};
      }
      client = LogicalToClient(ToPoint(at));
      client.x = std::max(client.x, 0);
      client.y = std::max(client.y, 0);
    }
  } else {
    p = ScreenToClient(p);
    client = {p.x, p.y};
  }
  PopupContextMenu(client);
}

std::unique_ptr<wxMenu> CPageView::BuildContextMenu(tagCanvasPoint client) {
  return m_commands.BuildContextMenu(client);
}

namespace {

CanvasPopupRunner& PopupRunner() {
  static CanvasPopupRunner runner;
  return runner;
}

}  // namespace

void SetCanvasPopupRunner(CanvasPopupRunner runner) { PopupRunner() = std::move(runner); }

void CPageView::PopupContextMenu(tagCanvasPoint client) {
  std::unique_ptr<wxMenu> menu = BuildContextMenu(client);
  if (!menu) return;
  if (const CanvasPopupRunner& run = PopupRunner())
    run(*this, *menu, wxPoint(client.x, client.y));
  else
    PopupMenu(menu.get(), client.x, client.y);
}

// ================================================================ commands

bool CPageView::SubmitCommand(std::unique_ptr<CCommand> owned, bool broadcast, bool properties,
                              bool record) {
  if (!owned || !m_commandHistory) return false;
  // A command that the history does not keep lives in the result until the
  // broadcast is done.
  CCommand* command = owned.get();
  const tagExecuteResult result = m_commandHistory->ExecuteCommand(std::move(owned), record);
  if (!result) return false;
  if (CPageWidget* page = GetCurrentPageWidget()) page->OnCommand(command);
  RefreshSystemBackground();
  Repaint(true);
  if (broadcast && m_document)
    m_document->UpdateAllViewsAndProperties(static_cast<IDocumentView*>(this), command->GetHint(),
                                            command);
  if (properties) UpdateProperties();
  return true;
}
