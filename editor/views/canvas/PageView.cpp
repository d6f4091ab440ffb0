#include "canvas/PageView.h"

#include <wx/busyinfo.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>

#include "EditorRegistry.h"
#include "Logbrook.h"
#include "clipboard/Clipboard.h"
#include "datamanager/DataManager.h"
#include "datamodel/ButtonElement.h"
#include "datamodel/DeviceElement.h"
#include "datamodel/ImageSource.h"
#include "datamodel/PageElement.h"
#include "datamodel/PanelElement.h"
#include "dnd/EditorDragDrop.h"
#include "painters/ActionIconOverlay.h"
#include "painters/PageChrome.h"
#include "undoredo/Command.h"
#include "undoredo/DeviceCommands.h"
#include "undoredo/ItemCommands.h"
#include "undoredo/MultiSelectionCommands.h"
#include "undoredo/PageCommands.h"
#include "widgets/MulSelWidget.h"
#include "widgets/PageWidget.h"
#include "widgets/WidgetFactory.h"

namespace {

using canvas::tagCanvasPoint;
using CRect = canvas::tagCanvasRect;

tagPosition ToPos(tagCanvasPoint p) { return tagPosition{p.x, p.y}; }
tagCanvasPoint ToPoint(const tagPosition& p) { return {p.x, p.y}; }
CRect ToRect(const tagCanvasRect& r) { return {r.x, r.y, r.width, r.height}; }
tagCanvasRect FromRect(const CRect& r) { return tagCanvasRect(r.x, r.y, r.width, r.height); }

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

// The device that holds the page in the configuration, or none when the
// page or its device is gone (deleted, cut, or never inserted).
bool IsPageStillInConfiguration(CDataManager* manager, CDeviceElement* device, CPageElement* page) {
  if (!device || !page || page->IsDeleted() || device->IsDeleted()) return false;
  if (page->GetParentDevice() != device) return false;
  if (device->GetPageIndex(page, false) < 0) return false;
  if (!manager) return true;
  if (device == manager->GetSystemDevicePtr()) return true;
  return manager->GetDeviceIndex(device, false) >= 0 || device == manager->GetHomeDevicePtr();
}

// Toolbox commands in the order of their template ids 1 to 14.
constexpr int TOOLBOX_COMMANDS[] = {32806, 32807, 32819, 32809, 32813, 32814, 32815,
                                    32816, 33182, 32817, 32818, 33184, 33259, 33333};
int ToolboxTemplateOf(int id) {
  for (int i = 0; i < 14; ++i)
    if (TOOLBOX_COMMANDS[i] == id) return i + 1;
  return 0;
}

// Alignment commands and their kinds.
struct tagAlignCommand {
  int id;
  int kind;
};
constexpr tagAlignCommand ALIGN_COMMANDS[] = {{32966, 0}, {32967, 1}, {33135, 2}, {32968, 3},
                                              {32969, 4}, {33136, 5}, {32971, 8}, {32970, 9}};

}  // namespace

// ================================================================ lifecycle

CPageView::CPageView(wxWindow* parent, IViewDocument* document)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_document(document) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetScrollRate(1, 1);
  // Thumbnails at factor 1.0 until the initial update sets the opening zoom.
  m_grid.SetThumbnailSize(canvas::GetThumbnailSize(1.0f));

  Bind(wxEVT_PAINT, &CPageView::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CPageView::OnEraseBackground, this);
  Bind(wxEVT_SIZE, &CPageView::OnSize, this);
  Bind(wxEVT_MOUSEWHEEL, &CPageView::OnMouseWheel, this);
  Bind(wxEVT_LEFT_DOWN, &CPageView::OnMouseDown, this);
  Bind(wxEVT_LEFT_UP, &CPageView::OnMouseUp, this);
  Bind(wxEVT_MOTION, &CPageView::OnMouseMove, this);
  Bind(wxEVT_LEFT_DCLICK, &CPageView::OnMouseDouble, this);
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
  m_feedbackWidget = nullptr;
  m_pages.clear();
  if (m_systemBackground) {
    m_systemBackground->Release();
    delete m_systemBackground;
    m_systemBackground = nullptr;
  }
}

void CPageView::InitialUpdate() {
  m_zoomIndex = 1;
  m_grid.SetThumbnailSize(canvas::GetThumbnailSize(GetZoomFactor()));
  ComputeColumns();
  UpdateScrollSizes();
  m_currentPage = -1;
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

// ================================================================ coordinates

CRect CPageView::GetVisibleArea() const {
  int x = 0, y = 0, w = 0, h = 0;
  GetViewStart(&x, &y);
  GetClientSize(&w, &h);
  return {x, y, w, h};
}

tagCanvasPoint CPageView::LogicalToClient(tagCanvasPoint p) const {
  const CRect v = GetVisibleArea();
  return {p.x - v.x, p.y - v.y};
}

tagCanvasPoint CPageView::ClientToLogical(tagCanvasPoint p) const {
  const CRect v = GetVisibleArea();
  return {p.x + v.x, p.y + v.y};
}

CRect CPageView::LogicalRectToClient(const CRect& r) const {
  const tagCanvasPoint p = LogicalToClient(tagCanvasPoint{r.x, r.y});
  return {p.x, p.y, r.width, r.height};
}

CRect CPageView::ClientRectToLogical(const CRect& r) const {
  const tagCanvasPoint p = ClientToLogical(tagCanvasPoint{r.x, r.y});
  return {p.x, p.y, r.width, r.height};
}

void CPageView::InvalidateLogical(const CRect& r) {
  const CRect c = LogicalRectToClient(r);
  RefreshRect(wxRect(c.x, c.y, std::max(c.width, 0), std::max(c.height, 0)), true);
}

void CPageView::InvalidateWidgetRect(const tagCanvasRect& rect) {
  // One pixel more on every side: markers are drawn around the rectangle.
  InvalidateLogical({rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2});
}

// ================================================================ layout

CPageWidget* CPageView::GetPageWidget(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return m_pages[static_cast<std::size_t>(index)].get();
}

int CPageView::ComputeColumns() {
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  return m_grid.ComputeColumns(w);
}

void CPageView::UpdateScrollSizes() {
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  const canvas::tagScrollSizes s = m_grid.GetScrollSizes(GetPageCount(), w, h);
  SetVirtualSize(s.totalWidth, s.totalHeight);
}

tagCanvasPoint CPageView::GetSlotPosition(int index) const { return m_grid.GetSlotPosition(index); }
tagCanvasPoint CPageView::GetNextSlotPosition() const { return GetSlotPosition(GetPageCount()); }

void CPageView::Relayout(bool keepCurrentInView) {
  const tagDimension size = CPageWidget::GetSizeAtZoom(m_zoomIndex);
  m_grid.SetThumbnailSize({size.width, size.height});
  ComputeColumns();
  for (int i = 0; i < GetPageCount(); ++i) {
    m_pages[static_cast<std::size_t>(i)]->SetOrigin(ToPos(GetSlotPosition(i)));
  }
  UpdateScrollSizes();
  if (keepCurrentInView && m_currentPage >= 0) ScrollToPage(m_currentPage);
}

bool CPageView::GetVisiblePageRange(int& first, int& last) const {
  first = last = -1;
  const CRect visible = GetVisibleArea();
  // From the first page of the top row on, every page that meets the area,
  // until a page lies below it. Pages of a row scrolled out sideways do not
  // end the walk, so that the rows further down are still found.
  for (int index = m_grid.GetFirstIndexOfRowAt(visible.y); index < GetPageCount(); ++index) {
    CPageWidget* page = GetPageWidget(index);
    if (page->GetScreenPos().y >= visible.Bottom()) break;
    if (!page->IntersectsRect(FromRect(visible))) continue;
    if (first < 0) first = index;
    last = index;
  }
  return first >= 0;
}

int CPageView::HitTestVisiblePages(tagCanvasPoint logical) const {
  int first = -1, last = -1;
  if (!GetVisiblePageRange(first, last)) return -1;
  for (int i = first; i <= last; ++i)
    if (GetPageWidget(i)->HitTest(ToPos(logical))) return i;
  return -1;
}

int CPageView::HitTestPages(tagCanvasPoint logical) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPageWidget(i)->HitTest(ToPos(logical))) return i;
  return -1;
}

CRect CPageView::GetInsertMarkerRect(int slot) const { return m_grid.GetInsertMarkerRect(slot); }
int CPageView::GetInsertSlotAt(tagCanvasPoint logical) const {
  return m_grid.GetInsertSlotAt(logical, GetPageCount());
}

bool CPageView::IsPageVisible(int index) const {
  CPageWidget* page = GetPageWidget(index);
  if (!page) return true;
  return page->IntersectsRect(FromRect(GetVisibleArea()));
}

bool CPageView::IsPageFullyVisible(int index) const {
  CPageWidget* page = GetPageWidget(index);
  if (!page) return true;
  const CRect t = ToRect(page->GetTitleRect());
  const CRect v = GetVisibleArea();
  return t.x >= v.x && t.y >= v.y && t.Right() <= v.Right() && t.Bottom() <= v.Bottom();
}

bool CPageView::IsPageOfElementVisible(CPageElement* page) const {
  const int index = FindPageIndex(page);
  return index >= 0 && IsPageVisible(index);
}

int CPageView::FindPageIndex(CPageElement* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPageWidget(i)->GetPage() == page) return i;
  return -1;
}

void CPageView::ScrollToPage(int index) {
  CPageWidget* page = GetPageWidget(index);
  if (!page || IsPageFullyVisible(index)) return;
  const tagCanvasPoint target = m_grid.GetScrollToPageTarget(ToPoint(page->GetScreenPos()));
  Scroll(target.x, target.y);
}

void CPageView::ScrollWidgetIntoView(CWidget* widget) {
  if (!widget) return;
  const CRect visible = GetVisibleArea();
  const tagCanvasPoint pos = canvas::ScrollRectIntoView(ToRect(widget->GetRect()), visible);
  if (pos.x != visible.x || pos.y != visible.y) Scroll(pos.x, pos.y);
}

// ================================================================ pages

void CPageView::SelectPage(int index, bool scroll) {
  if (scroll) ScrollToPage(index);
  CPageWidget* old = GetPageWidget(m_currentPage);
  m_currentPage = (index >= 0 && index < GetPageCount()) ? index : -1;
  CPageWidget* now = GetPageWidget(m_currentPage);
  if (old && old != now) old->SetSelected(false);
  if (now) now->SetSelected(true);
}

void CPageView::SetHighlightedPage(int index) {
  if (index == m_highlightedPage) return;
  if (CPageWidget* old = GetPageWidget(m_highlightedPage)) old->SetDropHighlight(false);
  m_highlightedPage = index;
  if (CPageWidget* now = GetPageWidget(m_highlightedPage)) now->SetDropHighlight(true);
}

bool CPageView::ShowPage(CPageElement* page) {
  return page ? ShowPage(page, page->GetParentDevice()) : false;
}

bool CPageView::ShowPage(CPageElement* page, CDeviceElement* device) {
  if (!page || !device || device->GetPageIndex(page, false) < 0) return false;
  const int existing = FindPageIndex(page);
  if (existing >= 0) {
    SelectPage(existing, true);
    GetPageWidget(existing)->SetSelectionInactive(true);
    Repaint();
    return true;
  }
  std::unique_ptr<CPageWidget> widget =
      CWidgetFactory::GetInstance()->CreatePageWidget(device, page, this);
  if (!widget) return false;
  widget->SetOrigin(ToPos(GetNextSlotPosition()));
  widget->SetSystemBackground(m_systemBackground);
  m_pages.push_back(std::move(widget));
  UpdateScrollSizes();
  m_pages.back()->Invalidate();
  SelectPage(GetPageCount() - 1, true);
  m_pages.back()->SetSelectionInactive(true);
  Repaint();
  return true;
}

void CPageView::ClosePage(int index, bool refresh) {
  if (index < 0 || index >= GetPageCount()) return;
  CPageWidget* current = GetPageWidget(m_currentPage);
  // Every page after the closed one takes its predecessor's place, from the
  // end backwards.
  for (int i = GetPageCount() - 1; i > index; --i) {
    CPageWidget* w = GetPageWidget(i);
    w->SetOrigin(GetPageWidget(i - 1)->GetOrigin());
    w->Invalidate();
  }
  CPageWidget* closed = GetPageWidget(index);
  closed->Invalidate();
  // The drag feedback may show a widget of the closed page.
  m_feedbackWidget = nullptr;
  if (current == closed) current = nullptr;
  if (m_highlightedPage == index)
    m_highlightedPage = -1;
  else if (m_highlightedPage > index)
    --m_highlightedPage;
  if (m_hoveredPage == index)
    m_hoveredPage = -1;
  else if (m_hoveredPage > index)
    --m_hoveredPage;
  m_pages.erase(m_pages.begin() + index);
  m_currentPage = -1;
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPageWidget(i) == current) m_currentPage = i;
  if (refresh) {
    UpdateScrollSizes();
    Repaint();
    if (m_currentPage < 0) {
      ShowPositionInStatusBar(0, 0, 0, 0, true);
      ShowTextInStatusBar("");
    }
  }
}

void CPageView::CloseAllPages() {
  m_feedbackWidget = nullptr;
  m_pages.clear();
  m_currentPage = m_highlightedPage = m_hoveredPage = m_insertMarker = -1;
  m_closeButtonPressed = false;
  UpdateScrollSizes();
  Repaint(true);
  UpdateProperties();
}

void CPageView::ClosePageOfElement(CPageElement* page, bool update) {
  const int index = FindPageIndex(page);
  if (index >= 0) ClosePage(index, update);
  if (update) UpdateProperties();
}

bool CPageView::ClosePagesWhere(const std::function<bool(CPageWidget*)>& closes) {
  bool closed = false;
  for (int i = 0; i < GetPageCount();) {
    if (closes(GetPageWidget(i))) {
      ClosePage(i, false);
      closed = true;
    } else {
      ++i;
    }
  }
  if (closed) {
    UpdateScrollSizes();
    Repaint();
  }
  return closed;
}

void CPageView::ClosePagesOfDevice(CDeviceElement* device) {
  ClosePagesWhere([device](CPageWidget* page) { return page->GetDevice() == device; });
}

void CPageView::MoveCurrentPageTo(int slot) {
  const int target = canvas::GetPageMoveTarget(m_currentPage, slot, GetPageCount());
  if (target < 0) return;
  const int from = m_currentPage;
  const tagPosition targetOrigin = GetPageWidget(target)->GetOrigin();
  if (target > from) {
    for (int i = target; i > from; --i) {
      GetPageWidget(i)->SetOrigin(GetPageWidget(i - 1)->GetOrigin());
      GetPageWidget(i)->Invalidate();
    }
  } else {
    for (int i = target; i < from; ++i) {
      GetPageWidget(i)->SetOrigin(GetPageWidget(i + 1)->GetOrigin());
      GetPageWidget(i)->Invalidate();
    }
  }
  std::unique_ptr<CPageWidget> moved = std::move(m_pages[static_cast<std::size_t>(from)]);
  moved->SetOrigin(targetOrigin);
  moved->Invalidate();
  m_pages.erase(m_pages.begin() + from);
  m_pages.insert(m_pages.begin() + target, std::move(moved));
  m_currentPage = target;
  Repaint();
}

int CPageView::GetSelectedWidgetType() const {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page) return 0;
  CWidget* selected = page->GetSelectedWidget();
  return selected ? selected->GetWidgetType() : 1;
}

void CPageView::GetSelection(CDeviceElement*& device, CPageElement*& page,
                             CDataElement*& item) const {
  device = nullptr;
  page = nullptr;
  item = nullptr;
  CPageWidget* current = GetCurrentPageWidget();
  if (!current) return;
  device = current->GetDevice();
  page = current->GetPage();
  if (CWidget* selected = current->GetSelectedWidget()) {
    const int type = selected->GetWidgetType();
    if (type >= WIDGET_BUTTON && type <= WIDGET_GROUP) item = selected->GetElement();
  }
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

void CPageView::SetLabelText(CDataElement* element, const std::string& text) {
  if (!element) return;
  for (auto& page : m_pages) {
    if (element->GetElementType() == ELEMENT_PAGE) {
      if (page->GetPage() == element) page->SetLabelText(text);
    } else if (CWidget* w = page->FindWidget(element)) {
      if (w != page.get()) w->SetLabelText(text);
    }
  }
  Repaint();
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
  for (auto& page : m_pages) page->SetSystemBackground(nullptr);
  if (m_systemBackground) {
    m_systemBackground->Release();
    delete m_systemBackground;
  }
  m_systemBackground = picture.release();
  if (m_systemBackground) m_systemBackground->AddRef();
  for (auto& page : m_pages) {
    page->SetSystemBackground(m_systemBackground);
    page->InvalidateFrame();
  }
  m_refreshPending = false;
}

// ================================================================ painting

void CPageView::Repaint(bool now) {
  Refresh(false);
  if (now) Update();
}

void CPageView::UpdateProperties() { GetEditorServices()->UpdatePropertySheet(); }

void CPageView::DrawCanvas(wxGraphicsContext* gc, const CRect& clip) {
  if (!gc) return;
  if (m_insertMarker >= 0) {
    const CRect r = GetInsertMarkerRect(m_insertMarker);
    // The one-pixel red outline of a two-pixel-wide rectangle covers both
    // of its columns: a filled rectangle, exact to the pixel.
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(255, 0, 0)));
    gc->DrawRectangle(r.x, r.y, r.width, r.height);
  }
  // Every page that meets the clip (the visible area when painting, any
  // area for a picture) draws itself.
  for (int i = 0; i < GetPageCount(); ++i) {
    CPageWidget* page = GetPageWidget(i);
    if (!page->IntersectsRect(FromRect(clip))) continue;
    page->Draw(gc, FromRect(clip));
    if (i == m_highlightedPage) page->DrawDropFrame(gc);
  }
  if (m_feedbackWidget) m_feedbackWidget->DrawAt(gc, ToPos(m_feedbackPosition), GetZoomFactor());
}

void CPageView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE)));
  dc.Clear();
  if (!m_document) return;
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  const CRect visible = GetVisibleArea();
  gc->Translate(-visible.x, -visible.y);
  DrawCanvas(gc.get(), visible);
}

bool CPageView::RenderToImage(const CRect& area, wxImage& out) {
  if (area.width <= 0 || area.height <= 0) return false;
  wxBitmap bitmap(area.width, area.height, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE)));
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) return false;
    gc->Translate(-area.x, -area.y);
    DrawCanvas(gc.get(), area);
  }
  out = bitmap.ConvertToImage();
  return out.IsOk();
}

// ================================================================ window events

void CPageView::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (GetPageCount() > 0) {
    const int old = m_grid.m_columns;
    if (ComputeColumns() != old)
      Relayout(false);
    else
      UpdateScrollSizes();
  } else {
    ComputeColumns();
    UpdateScrollSizes();
  }
}

void CPageView::OnMouseWheel(wxMouseEvent& event) {
  const int delta = event.GetWheelRotation();
  if (event.ControlDown()) {
    // Turning towards the user (negative) zooms in.
    const int index = canvas::ZoomIndexAfterWheel(m_zoomIndex, delta);
    if (index != m_zoomIndex) SetZoomIndex(index);
    return;
  }
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  const canvas::tagScrollSizes s = m_grid.GetScrollSizes(GetPageCount(), w, h);
  if (s.totalHeight <= h) return;  // no vertical scroll bar
  const CRect v = GetVisibleArea();
  Scroll(-1, canvas::ScrollYAfterWheel(v.y, delta, s.pageStepY, s.lineStepY, event.ShiftDown()));
}

void CPageView::OnMouseDown(wxMouseEvent& event) {
  event.Skip();
  SetFocus();
  OnLeftDown({event.GetX(), event.GetY()}, event.ShiftDown(), event.ControlDown(), event.AltDown());
}

void CPageView::OnMouseUp(wxMouseEvent& event) {
  event.Skip();
  OnLeftUp({event.GetX(), event.GetY()});
}

void CPageView::OnMouseMove(wxMouseEvent& event) {
  event.Skip();
  const tagCanvasPoint logical = ClientToLogical({event.GetX(), event.GetY()});
  if (m_closeButtonPressed) {
    CPageWidget* page = GetCurrentPageWidget();
    if (page) {
      const bool over = page->HitTestCloseButton(ToPos(logical));
      if (over != page->IsCloseButtonHeld()) {
        page->SetCloseButtonHeld(over);
        Repaint();
      }
    }
    return;
  }
  if (m_pendingDrag != ePendingDrag::NONE && event.LeftIsDown()) {
    const int dx = std::abs(event.GetX() - m_pressClient.x);
    const int dy = std::abs(event.GetY() - m_pressClient.y);
    const int limitX = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this) / 2);
    const int limitY = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this) / 2);
    if (dx > limitX || dy > limitY) StartPendingDrag();
  }
}

void CPageView::OnMouseDouble(wxMouseEvent& event) { OnDoubleClick({event.GetX(), event.GetY()}); }

void CPageView::OnKeyDown(wxKeyEvent& event) {
  int key = canvas::ARROW_NONE;
  switch (event.GetKeyCode()) {
    case WXK_LEFT:
      key = canvas::ARROW_LEFT;
      break;
    case WXK_UP:
      key = canvas::ARROW_UP;
      break;
    case WXK_RIGHT:
      key = canvas::ARROW_RIGHT;
      break;
    case WXK_DOWN:
      key = canvas::ARROW_DOWN;
      break;
    default:
      break;
  }
  if (key == canvas::ARROW_NONE) {
    event.Skip();
    return;
  }
  OnArrowKey(key, 1);
}

void CPageView::OnKeyUp(wxKeyEvent& event) {
  event.Skip();
  CommitKeyboardMove();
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
}

void CPageView::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  m_hasFocus = false;
  // A keyboard move ends when the canvas loses the keyboard.
  if (!IsBeingDeleted() && !m_pages.empty()) CommitKeyboardMove();
}

void CPageView::OnMenu(wxCommandEvent& event) {
  if (!DoCommand(canvas::FromMenuId(event.GetId()))) event.Skip();
}

// ================================================================ mouse editing

void CPageView::OnLeftDown(tagCanvasPoint client, bool shift, bool control, bool alt) {
  CommitKeyboardMove();
  m_pendingDrag = ePendingDrag::NONE;
  if (GetPageCount() == 0) return;
  const tagCanvasPoint logical = ClientToLogical(client);
  m_closeButtonPressed = false;
  const int index = HitTestVisiblePages(logical);
  if (index < 0) return;
  CPageWidget* page = GetPageWidget(index);
  const bool pageChanged = index != m_currentPage;
  if (page->HitTestCloseButton(ToPos(logical))) {
    if (pageChanged) SelectPage(index, true);
    page->SetCloseButtonHeld(true);
    m_closeButtonPressed = true;
    CaptureMouse();
    Repaint();
    if (pageChanged) UpdateProperties();
    return;
  }
  if (page->HitTestTitle(ToPos(logical))) {
    if (pageChanged) SelectPage(index, true);
    const bool selectionChanged = page->SelectWidget(nullptr);
    if (pageChanged || selectionChanged) Repaint();
    UpdateProperties();
    if (GetPageCount() > 1) {
      m_pendingDrag = ePendingDrag::PAGE;
      m_pressClient = client;
      m_pressLogical = logical;
    }
    return;
  }
  if (pageChanged) SelectPage(index, false);
  tagKeyModifiers keys;
  keys.shift = shift;
  keys.control = control;
  keys.alt = alt;
  bool mayDrag = false;
  const bool changed = page->SelectAt(keys, ToPos(logical), mayDrag);
  if (changed || pageChanged) {
    Repaint();
    UpdateProperties();
  }
  if (mayDrag && page->GetSelectedWidget()) {
    m_pendingDrag = ePendingDrag::ITEM;
    m_pressClient = client;
    m_pressLogical = logical;
    m_pressShift = shift;
    m_pressControl = control;
    m_pressAlt = alt;
  }
}

void CPageView::OnLeftUp(tagCanvasPoint client) {
  if (m_pendingDrag != ePendingDrag::NONE) {
    m_pendingDrag = ePendingDrag::NONE;
    // A Control press on a member waited for the release: no drag came.
    if (CPageWidget* page = GetCurrentPageWidget()) {
      if (page->HasPendingSelect() && page->FinishSelectAt(false)) {
        Repaint();
        UpdateProperties();
      }
    }
  }
  if (!m_closeButtonPressed) return;
  CPageWidget* page = GetCurrentPageWidget();
  const tagCanvasPoint logical = ClientToLogical(client);
  if (page && page->HitTestCloseButton(ToPos(logical))) {
    ClosePage(m_currentPage, true);
  } else if (page) {
    page->SetCloseButtonHeld(false);
    Repaint();
  }
  m_closeButtonPressed = false;
  if (HasCapture()) ReleaseMouse();
  UpdateProperties();
}

void CPageView::OnDoubleClick(tagCanvasPoint client) {
  CommitKeyboardMove();
  if (GetPageCount() == 0) return;
  const tagCanvasPoint logical = ClientToLogical(client);
  const int index = HitTestVisiblePages(logical);
  if (index < 0) return;
  CPageWidget* page = GetPageWidget(index);
  if (page->HitTestCloseButton(ToPos(logical))) {
    if (index != m_currentPage) SelectPage(index, false);
    ClosePage(m_currentPage, true);
    UpdateProperties();
    return;
  }
  if (index != m_currentPage) SelectPage(index, true);
  page->ClearSelectionAt(ToPos(logical));
  Repaint();
  GetEditorServices()->ShowProperties(true);
}

void CPageView::StartPendingDrag() {
  const ePendingDrag kind = m_pendingDrag;
  m_pendingDrag = ePendingDrag::NONE;
  CPageWidget* page = GetCurrentPageWidget();
  if (!page) return;
  if (kind == ePendingDrag::ITEM) {
    if (page->HasPendingSelect()) page->FinishSelectAt(true);
    BeginItemDrag(m_pressShift, m_pressControl, m_pressAlt, m_pressLogical);
    return;
  }
  if (kind != ePendingDrag::PAGE) return;
  std::unique_ptr<COleDragObject> payload = page->ConstructDragObject();
  if (!payload) return;
  payload->m_operation = canvas::DRAG_PAGE_BY_TITLE;
  payload->m_elements.push_back(page->GetPage());
  const tagPosition origin = page->GetScreenPos();
  payload->Set(static_cast<wxWindow*>(this), page->GetPage(), page, m_pressLogical.x - origin.x,
               m_pressLogical.y - origin.y, m_zoomIndex);
  m_dragOperation = canvas::DRAG_PAGE_BY_TITLE;
  const wxDragResult result = EditorDoDragDrop(this, *payload, this);
  if (result == wxDragNone || result == wxDragCancel || result == wxDragError) OnDragCancelled();
  m_dragOperation = 0;
  payload->Reset();
}

void CPageView::BeginItemDrag(bool shift, bool control, bool alt, tagCanvasPoint logical) {
  CPageWidget* page = GetCurrentPageWidget();
  CWidget* widget = page ? page->GetSelectedWidget() : nullptr;
  if (!widget) return;
  tagKeyModifiers keys;
  keys.shift = shift;
  keys.control = control;
  keys.alt = alt;
  std::unique_ptr<COleDragObject> payload = widget->GetDragObject(keys);
  if (!payload) return;
  const tagPosition at = widget->GetScreenPos();
  payload->Set(static_cast<wxWindow*>(this), page->GetPage(), widget, logical.x - at.x,
               logical.y - at.y, m_zoomIndex);
  m_dragOperation = payload->m_operation;
  const wxDragResult result = EditorDoDragDrop(this, *payload, this);
  if (result == wxDragNone || result == wxDragCancel || result == wxDragError) OnDragCancelled();
  m_dragOperation = 0;
  payload->Reset();
}

void CPageView::DoBeginDrag() {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page) return;
  if (canvas::IsItemMoveOperation(m_dragOperation)) {
    if (CWidget* selected = page->GetSelectedWidget()) selected->SetHidden(true);
  } else if (m_dragOperation == canvas::DRAG_PAGE_BY_TITLE) {
    SetHighlightedPage(m_currentPage);
  }
  Repaint();
}

void CPageView::OnDragCancelled() {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page) return;
  if (canvas::IsItemMoveOperation(m_dragOperation)) {
    if (CWidget* selected = page->GetSelectedWidget()) selected->SetHidden(false);
  } else if (m_dragOperation == canvas::DRAG_PAGE_BY_TITLE) {
    SetHighlightedPage(-1);
  }
  Repaint();
}

// ================================================================ keyboard

bool CPageView::OnArrowKey(int key, int repeat) {
  const std::optional<tagCanvasPoint> delta = canvas::GetArrowDelta(key, repeat);
  if (!delta) return false;
  CPageWidget* page = GetCurrentPageWidget();
  CWidget* widget = page ? page->GetSelectedWidget() : nullptr;
  if (!widget) return false;
  if (!widget->IntersectsRectWhenMoved(ToPos(*delta), page->GetFrameRect())) return false;
  widget->Invalidate();
  widget->OffsetBy(ToPos(*delta));
  ScrollWidgetIntoView(widget);
  widget->Invalidate();
  Repaint();
  const tagPosition logical = widget->ScreenToLogical(widget->GetScreenPos());
  const tagDimension size = widget->GetElementSize();
  ShowPositionInStatusBar(logical.x, logical.y, size.width, size.height, false);
  m_keyboardMove.OnMoved(*delta);
  return true;
}

void CPageView::CommitKeyboardMove() {
  if (!m_keyboardMove.IsPending()) return;
  CPageWidget* page = GetCurrentPageWidget();
  CWidget* widget = page ? page->GetSelectedWidget() : nullptr;
  if (!widget) {
    m_keyboardMove.Commit({}, {});
    return;
  }
  const tagPosition logical = widget->ScreenToLogical(widget->GetScreenPos());
  if (!m_keyboardMove.Commit(ToPoint(logical), ToPoint(widget->GetElementPos()))) return;
  std::unique_ptr<CCommand> command = page->MakeMoveCommand(widget->GetScreenPos());
  if (command) SubmitCommand(command.release(), true, false);
}

// ================================================================ commands

bool CPageView::SubmitCommand(CCommand* command, bool broadcast, bool properties, bool record) {
  if (!command) return false;
  std::unique_ptr<CCommand> owned(command);
  if (!m_commandHistory) return false;
  // A command that the history does not keep lives here until the
  // broadcast is done.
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

bool CPageView::IsCommandEnabled(int id) const {
  CPageWidget* page = GetCurrentPageWidget();
  CWidget* selected = page ? page->GetSelectedWidget() : nullptr;
  const int type = selected ? selected->GetWidgetType() : 0;
  const int clip = m_dataManager ? m_dataManager->GetClipboardContent() : 0;
  if (canvas::GetZoomIndexOfCommand(id) > 0) return true;
  if (ToolboxTemplateOf(id) > 0) return page && page->GetPage()->CanAddItem(ELEMENT_STATUSFIELD);
  for (const tagAlignCommand& a : ALIGN_COMMANDS)
    if (a.id == id) return page && page->IsMultiSelection() && !page->IsSelectedCentred(a.kind);
  switch (id) {
    case 57635:  // cut
    case 57634:  // copy
    case 32771:  // delete
    case 33145:  // select none
      return selected != nullptr;
    case 57637:
      return page && clip != 0 && page->CanPaste(clip);
    case 32790:
      return page && page->GetPage()->CanAddItem(ELEMENT_BUTTON);
    case 32793:
      return page && page->GetPage()->CanAddItem(ELEMENT_PANEL);
    case 32795:
    case 32794:
      return selected && page->CanBringForward();
    case 32801:
    case 32800:
      return selected && page->CanSendBackward();
    case 32797:
      return page && !page->IsSelectedCentred(6);
    case 32796:
      return page && !page->IsSelectedCentred(7);
    case 32799:
      return page && page->IsMultiSelection() && page->MakeGroupCommand() != nullptr;
    case 32803:
      return type == WIDGET_GROUP;
    case 32982:
    case 32983:
      return type == WIDGET_BUTTON;
    case 32986:
      return type == WIDGET_PANEL;
    case 32981:
      return type == WIDGET_BUTTON &&
             static_cast<CButtonElement*>(selected->GetElement())->GetImageSource();
    case 32980:
      return type == WIDGET_BUTTON &&
             static_cast<CButtonElement*>(selected->GetElement())->GetImagePressedSource();
    case 32985:
      return type == WIDGET_PANEL &&
             static_cast<CPanelElement*>(selected->GetElement())->GetImageSource();
    case 32780:
      return page && page->CanBringForward();
    case 32781:
      return page && page->CanSendBackward();
    case 33142:
      return true;
    case 32779:
      return page && page->CanSelectAll();
    case 32824:
      return GetPageCount() > 0;
    case 32775: {  // edit actions
      if (!page) return false;
      const int pageType = page->GetPage()->GetPageType();
      const bool brand = pageType >= PAGETYPE_ESCIENT && pageType <= PAGETYPE_WMCEPC;
      if (!selected) return pageType != PAGETYPE_SYSTEM && !brand;
      if (type == WIDGET_PANEL) return !brand;
      if (type != WIDGET_BUTTON || brand) return false;
      auto* button = static_cast<CButtonElement*>(selected->GetElement());
      const int object = button->GetSystemObject();
      const int gid = button->GetStoredGid().gid;
      return !((object >= 5 && object <= 9) || object == 11 || (gid >= 4 && gid <= 7));
    }
    default:
      return false;
  }
}

bool CPageView::CopySelectionToClipboard() {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page || !m_dataManager) return false;
  std::vector<CDataElement*> elements;
  page->GetSelectedElements(elements);
  if (elements.empty()) return false;
  if (elements.size() == 1)
    m_dataManager->CopyToClipboard(elements.front());
  else
    m_dataManager->CopySelectionToClipboard(&elements);
  return true;
}

bool CPageView::PasteFromClipboard() {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page || !m_dataManager) return false;
  const int kind = m_dataManager->GetClipboardContent();
  // Only items, groups and multiple selections paste onto a page.
  if (kind < 11 || kind > 19) return false;
  std::unique_ptr<CObjectCollection<CDataElement>> replicas = m_dataManager->PasteFromClipboard();
  if (!replicas) return false;
  std::vector<CItemElement*> items;
  for (int i = 0; i < replicas->GetSize(); ++i) {
    CDataElement* e = replicas->GetAt(i);
    const int type = e ? e->GetElementType() : 0;
    if (type >= ELEMENT_BUTTON && type <= ELEMENT_GROUP)
      items.push_back(static_cast<CItemElement*>(e));
  }
  std::unique_ptr<CCommand> command = items.size() == static_cast<std::size_t>(replicas->GetSize())
                                          ? page->MakePasteCommand(items)
                                          : nullptr;
  if (!command) {
    for (int i = 0; i < replicas->GetSize(); ++i) delete replicas->GetAt(i);
    return false;
  }
  return SubmitCommand(command.release(), true, true);
}

bool CPageView::InsertDefault(bool button) {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page || !m_document) return false;
  CPageElement* pageElement = page->GetPage();
  std::unique_ptr<CCommand> command;
  if (button) {
    wxBusyCursor wait;
    CButtonElement* element = m_document->CreateDefaultButton();
    if (!element) return false;
    element->SetPosition(page->GetInsertPos());
    command = std::make_unique<CButtonInsertCommand>(element, pageElement);
  } else {
    CPanelElement* element = m_document->CreateDefaultPanel();
    if (!element) return false;
    element->SetPosition(page->GetInsertPos());
    command = std::make_unique<CPanelInsertCommand>(element, pageElement);
  }
  if (!SubmitCommand(command.release(), false, true)) return false;
  page->AdvanceInsertPos();
  return true;
}

bool CPageView::InsertFromTemplate(int templateId) {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page || !m_document) return false;
  CDataElement* element = m_document->CreateItemFromTemplate(templateId);
  if (!element) return false;
  CPageElement* pageElement = page->GetPage();
  std::unique_ptr<CCommand> command;
  auto* item = static_cast<CItemElement*>(element);
  switch (element->GetElementType()) {
    case ELEMENT_BUTTON:
      command = std::make_unique<CButtonInsertCommand>(item, pageElement);
      break;
    case ELEMENT_PANEL:
      command = std::make_unique<CPanelInsertCommand>(item, pageElement);
      break;
    case ELEMENT_STATUSFIELD:
      command = std::make_unique<CStatusFieldInsertCommand>(item, pageElement);
      break;
    default:
      delete element;
      return false;
  }
  return SubmitCommand(command.release(), false, true);
}

bool CPageView::SelectionCommand(int id) {
  CPageWidget* page = GetCurrentPageWidget();
  if (!page) return false;
  CommitKeyboardMove();
  bool changed = false;
  switch (id) {
    case 32780:
      changed = page->SelectNext();
      break;
    case 32781:
      changed = page->SelectPrevious();
      break;
    case 33142:
      changed = page->SelectNextWrapping();
      break;
    case 32779:
      changed = page->SelectAll();
      break;
    case 33145:
      changed = page->SelectWidget(nullptr);
      break;
    default:
      return false;
  }
  if (changed) {
    Repaint();
    UpdateProperties();
  }
  return true;
}

bool CPageView::DoCommand(int id) {
  const int zoom = canvas::GetZoomIndexOfCommand(id);
  if (zoom > 0) {
    SetZoomIndex(zoom);
    return true;
  }
  if (id == 32824) {
    if (GetPageCount() == 0) return false;
    CloseAllPages();
    if (m_currentPage < 0) {
      ShowPositionInStatusBar(0, 0, 0, 0, true);
      ShowTextInStatusBar("");
    }
    return true;
  }
  if (id == 33342) {
    const std::uint32_t mask = CEditorRegistry::GetRegistryValue("Show Button Icons");
    CEditorRegistry::SetRegistryValue("Show Button Icons", mask ^ 1u);
    GetEditorServices()->NotifyActionIconSettingsChanged();
    return true;
  }
  if (id == 32775) {
    if (!IsCommandEnabled(id)) return false;
    GetEditorServices()->ShowProperties(true);
    GetEditorServices()->SetActivePropertyPage(6);
    return true;
  }
  if (id == 32832) {
    GetEditorServices()->ShowProperties(true);
    return true;
  }
  if (id == 32780 || id == 32781 || id == 33142 || id == 32779 || id == 33145) {
    if (!IsCommandEnabled(id)) return false;
    return SelectionCommand(id);
  }
  CPageWidget* page = GetCurrentPageWidget();
  if (!page || !IsCommandEnabled(id)) return false;
  CommitKeyboardMove();
  page = GetCurrentPageWidget();
  if (!page) return false;
  if (const int templateId = ToolboxTemplateOf(id)) return InsertFromTemplate(templateId);
  for (const tagAlignCommand& a : ALIGN_COMMANDS)
    if (a.id == id) return SubmitCommand(page->MakeCentreCommand(a.kind).release(), true, false);
  switch (id) {
    case 57635: {  // cut
      std::unique_ptr<CCommand> command = page->MakeCutCommand();
      if (!command) return false;
      CopySelectionToClipboard();
      return SubmitCommand(command.release(), true, true);
    }
    case 57634:
      return CopySelectionToClipboard();
    case 57637:
      return PasteFromClipboard();
    case 32771:
      return SubmitCommand(page->MakeDeleteCommand().release(), true, true);
    case 32790:
      return InsertDefault(true);
    case 32793:
      return InsertDefault(false);
    case 32795:
      return SubmitCommand(page->MakeReorderCommand(1).release(), true, false);
    case 32794:
      return SubmitCommand(page->MakeReorderCommand(3).release(), true, false);
    case 32801:
      return SubmitCommand(page->MakeReorderCommand(0).release(), true, false);
    case 32800:
      return SubmitCommand(page->MakeReorderCommand(2).release(), true, false);
    case 32797:
      return SubmitCommand(page->MakeCentreCommand(6).release(), true, false);
    case 32796:
      return SubmitCommand(page->MakeCentreCommand(7).release(), true, false);
    case 32799:
      return SubmitCommand(page->MakeGroupCommand().release(), true, true);
    case 32803:
      return SubmitCommand(page->MakeUngroupCommand().release(), true, true);
    case 32982:
      return InsertImageFromFile(1);
    case 32983:
      return InsertImageFromFile(0);
    case 32986:
      return InsertImageFromFile(0);
    default:
      break;
  }
  CWidget* selected = page->GetSelectedWidget();
  CDataElement* element = selected ? selected->GetElement() : nullptr;
  switch (id) {
    case 32981:
      return SaveImageToFile(static_cast<CButtonElement*>(element)->GetImageSource());
    case 32980:
      return SaveImageToFile(static_cast<CButtonElement*>(element)->GetImagePressedSource());
    case 32985:
      return SaveImageToFile(static_cast<CPanelElement*>(element)->GetImageSource());
    default:
      return false;
  }
}

// ================================================================ pictures

CImageSource* CPageView::LoadBitmapFile(const std::string& path, bool showMessage) {
  auto image = std::make_unique<CImageSource>();
  if (image->LoadFromFile(path)) return image.release();
  if (showMessage)
    wxMessageBox(
        wxString::Format("The picture could not be loaded (33138):\n%s", wxString::FromUTF8(path)),
        "Kelvora Plus", wxOK | wxICON_ERROR, this);
  KP_LOG(4, "CPageView::ImportBitmapFromFile", path);
  return nullptr;
}

CImageSource* CPageView::ImportBitmapFromFile() {
  wxFileDialog dialog(
      wxGetTopLevelParent(this), "Import Picture", "", "",
      "All Image Files (*.bmp;*.png;*.jpg)|*.bmp;*.png;*.jpg|BMP Files (*.bmp)|*.bmp|"
      "PNG Files (*.png)|*.png|JPEG Files (*.jpg)|*.jpg",
      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return nullptr;
  return LoadBitmapFile(dialog.GetPath().ToStdString(wxConvUTF8), true);
}

bool CPageView::InsertImage(CImageSource* image, int kind) {
  std::unique_ptr<CImageSource> owned(image);
  CPageWidget* page = GetCurrentPageWidget();
  if (!page || !owned) return false;
  std::unique_ptr<CCommand> command = page->MakeImageCommand(owned.get(), kind == 1);
  return command && SubmitCommand(command.release(), true, false);
}

bool CPageView::InsertImageFromFile(int kind) {
  CImageSource* image = ImportBitmapFromFile();
  return image ? InsertImage(image, kind) : false;
}

bool CPageView::WriteImageFile(const CImageSource& image, const std::string& path) {
  const int type = image.GetImageType();
  const bool convert = type != IMAGETYPE_BMP && type != IMAGETYPE_PNG;
  return image.SaveToFile(path, convert);
}

bool CPageView::SaveImageToFile(CImageSource* image) {
  if (!image || !image->IsValid()) return false;
  const int type = image->GetImageType();
  wxString extension = "bmp";
  wxString filter = "Bitmaps (*.bmp)|*.bmp";
  if (type == IMAGETYPE_BMP || type == IMAGETYPE_PNG) extension = image->GetTypeExtension();
  if (type == IMAGETYPE_PNG) filter = "PNG Files (*.png)|*.png";
  const std::string folder = CEditorRegistry::GetRegistryText("Last Image Insert Save Path");
  wxFileDialog dialog(wxGetTopLevelParent(this), "Save Picture", wxString::FromUTF8(folder),
                      "Picture." + extension, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return false;
  std::string path = dialog.GetPath().ToStdString(wxConvUTF8);
  std::string stored = path;
  std::replace(stored.begin(), stored.end(), '/', '\\');
  const std::size_t cut = stored.rfind('\\');
  if (cut != std::string::npos)
    CEditorRegistry::SetRegistryText("Last Image Insert Save Path", stored.substr(0, cut));
  bool written = false;
  {
    wxBusyCursor wait;
    written = WriteImageFile(*image, path);
  }
  if (!written)
    wxMessageBox("The picture could not be saved (33122).", "Kelvora Plus", wxOK | wxICON_WARNING,
                 this);
  return written;
}

// ================================================================ updates

void CPageView::OnDocumentUpdate(void* sender, int hint, void* object) {
  if (canvas::IsUpdateIgnored(sender, static_cast<IDocumentView*>(this), hint)) return;
  auto* command = static_cast<CCommand*>(object);
  bool changed = false;
  switch (canvas::GetHintReaction(hint)) {
    case canvas::eHintReaction::IGNORE_HINT:
      return;
    case canvas::eHintReaction::ITEM_MOVE:
      if (command) {
        ApplyMoveCommand(command);
        changed = true;
      }
      break;
    case canvas::eHintReaction::CLOSE_DEVICE_WHEN_DONE:
      if (command &&
          (dynamic_cast<CDeviceCutCommand*>(command) ||
           dynamic_cast<CDeviceDeleteCommand*>(command)) &&
          !command->IsUndone())
        SweepRemovedPages(changed);
      break;
    case canvas::eHintReaction::CLOSE_DEVICE_WHEN_UNDONE:
      if (command && dynamic_cast<CDeviceInsertCommand*>(command) && command->IsUndone())
        SweepRemovedPages(changed);
      break;
    case canvas::eHintReaction::DEVICE_LABEL:
      if (auto* label = dynamic_cast<CDeviceLabelCommand*>(command)) {
        for (auto& page : m_pages) {
          if (page->GetDevice() == label->GetTarget()) {
            page->OnElementNotify(hint);
            changed = true;
          }
        }
      }
      break;
    case canvas::eHintReaction::CLOSE_PAGE_WHEN_DONE:
      if (command &&
          (dynamic_cast<CPageCutCommand*>(command) || dynamic_cast<CPageDeleteCommand*>(command)) &&
          !command->IsUndone())
        SweepRemovedPages(changed);
      break;
    case canvas::eHintReaction::CLOSE_PAGE_WHEN_UNDONE:
      if (command && dynamic_cast<CPageInsertCommand*>(command) && command->IsUndone())
        SweepRemovedPages(changed);
      break;
    case canvas::eHintReaction::PAGE_MOVED:
      if (command && dynamic_cast<CPageMoveCommand*>(command)) {
        // The shown page whose device no longer holds it is the moved one.
        for (int i = 0; i < GetPageCount(); ++i) {
          CPageWidget* page = GetPageWidget(i);
          if (page->GetPage()->GetParentDevice() == page->GetDevice()) continue;
          page->OnPageMoved(command);
          if (i != m_currentPage) SelectPage(i, true);
          changed = true;
        }
      }
      break;
    case canvas::eHintReaction::GRID_SETTINGS:
      LoadGridSettings();
      Repaint(true);
      changed = true;
      break;
    case canvas::eHintReaction::ACTION_ICON_SETTINGS:
      LoadActionIconSettings();
      Repaint(true);
      changed = true;
      break;
    case canvas::eHintReaction::OFFER_TO_PAGES:
      if (command) changed = ApplyToPages(command, hint);
      break;
  }
  const canvas::tagUpdateEnd end = canvas::DecideUpdateEnd(
      changed, m_refreshPending, m_hasFocus || HasFocus(), m_currentPage >= 0);
  if (end.refreshBackground) RefreshSystemBackground();
  if (end.finish) return;
  if (end.updateProperties) UpdateProperties();
  if (end.drawInactive) {
    if (CPageWidget* page = GetCurrentPageWidget()) page->SetSelectionInactive(true);
  }
  if (end.repaint) Repaint();
}

void CPageView::SweepRemovedPages(bool& changed) {
  if (ClosePagesWhere([this](CPageWidget* page) {
        return !IsPageStillInConfiguration(m_dataManager, page->GetDevice(), page->GetPage());
      }))
    changed = true;
}

void CPageView::ApplyMoveCommand(CCommand* command) {
  // The source and the target page each follow the move; the one that
  // holds the moved items afterwards selects them.
  std::vector<int> taken;
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPageWidget(i)->OnCommand(command)) taken.push_back(i);
  int holder = -1, other = -1;
  for (int i : taken) {
    if (holder < 0 && GetPageWidget(i)->GetSelectedWidget())
      holder = i;
    else if (other < 0)
      other = i;
  }
  if (holder < 0 && other >= 0) std::swap(holder, other);
  const bool undone = command->IsUndone();
  const int source = undone ? holder : other;
  const int target = undone ? other : holder;
  const int chosen = canvas::ChoosePageAfterMove(undone, source, target, m_currentPage);
  if (chosen >= 0) SelectPage(chosen, true);
}

bool CPageView::ApplyToPages(CCommand* command, int /*hint*/) {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (GetPageWidget(i)->OnCommand(command)) {
      if (i != m_currentPage) SelectPage(i, true);
      return true;
    }
  }
  return false;
}

void CPageView::OnActivateView(bool activate, bool otherIsEditorView) {
  const canvas::tagActivation a =
      canvas::DecideActivation(activate, m_currentPage >= 0, otherIsEditorView);
  if (a.commitKeyboardMove) CommitKeyboardMove();
  CPageWidget* page = GetCurrentPageWidget();
  if (a.drawActive && page) page->SetSelectionInactive(false);
  if (a.drawInactive && page) page->SetSelectionInactive(true);
  if (a.repaint) Repaint();
  if (a.showStatus && page) page->ShowInStatusBar();
  if (a.clearStatus) {
    ShowPositionInStatusBar(0, 0, 0, 0, true);
    ShowTextInStatusBar("");
  }
  if (a.setActiveView) GetEditorServices()->SetActivePropertyView(this, 1);
}

// ================================================================ drop target

void CPageView::EraseFeedback() {
  if (!m_feedbackRect.IsEmpty())
    InvalidateLogical(
        {m_feedbackRect.x, m_feedbackRect.y, m_feedbackRect.width + 1, m_feedbackRect.height + 1});
  m_feedbackRect = {};
  m_feedbackWidget = nullptr;
}

void CPageView::EraseMarker() {
  if (m_insertMarker < 0) return;
  InvalidateLogical(GetInsertMarkerRect(m_insertMarker));
  m_insertMarker = -1;
}

bool CPageView::CanDrop(COleDragObject* data, tagDropPoint point) {
  if (!data) return false;
  const bool fromHere = data->m_sourceWindow == static_cast<wxWindow*>(this);
  if (data->m_operation == canvas::DRAG_PAGE_BY_TITLE) return fromHere;
  const tagCanvasPoint logical = ClientToLogical({point.x, point.y});
  const int index = HitTestPages(logical);
  if (index < 0) return false;
  return GetPageWidget(index)->CanAcceptDrop(data, ToPos(logical));
}

void CPageView::DoDragEnter(COleDragObject* data, tagDropPoint point) { DragAt(data, point, true); }

void CPageView::DoDragOver(COleDragObject* data, tagDropPoint point) { DragAt(data, point, false); }

void CPageView::DragAt(COleDragObject* data, tagDropPoint point, bool enter) {
  if (!data) return;
  const tagCanvasPoint logical = ClientToLogical({point.x, point.y});
  const bool fromHere = data->m_sourceWindow == static_cast<wxWindow*>(this);
  if (canvas::ShowsDragFeedback(data->m_operation, fromHere) && data->m_widget) {
    auto* widget = static_cast<CWidget*>(data->m_widget);
    const tagDimension size = widget->GetScreenSize();
    CRect rect = canvas::GetFeedbackRect(logical, {data->m_hotSpotX, data->m_hotSpotY},
                                         {size.width, size.height}, data->m_zoomIndex, m_zoomIndex);
    if (IsSnapActive()) {
      if (CPageWidget* page = GetPageWidget(HitTestPages(logical))) {
        int left = rect.x, top = rect.y, right = rect.Right(), bottom = rect.Bottom();
        page->SnapRect(left, top, right, bottom);
        rect = {left, top, right - left, bottom - top};
      }
    }
    if (!(rect == m_feedbackRect)) {
      if (!m_feedbackRect.IsEmpty())
        InvalidateLogical({m_feedbackRect.x, m_feedbackRect.y, m_feedbackRect.width + 1,
                           m_feedbackRect.height + 1});
      InvalidateLogical({rect.x, rect.y, rect.width + 1, rect.height + 1});
    }
    m_feedbackRect = rect;
    m_feedbackWidget = widget;
    m_feedbackPosition = {rect.x, rect.y};
  }
  if (data->m_operation == canvas::DRAG_PAGE_BY_TITLE) {
    if (!fromHere) return;
    const int slot = GetInsertSlotAt(logical);
    if (slot != m_insertMarker) {
      EraseMarker();
      m_insertMarker = slot;
      InvalidateLogical(GetInsertMarkerRect(slot));
    }
    return;
  }
  const int index = HitTestPages(logical);
  if (enter) {
    m_hoveredPage = -1;
  } else if (index != m_hoveredPage && m_hoveredPage >= 0) {
    if (CPageWidget* old = GetPageWidget(m_hoveredPage)) old->ClearDropHighlight();
    if (m_highlightedPage == m_hoveredPage) SetHighlightedPage(-1);
    m_hoveredPage = -1;
  }
  if (CPageWidget* page = GetPageWidget(index)) {
    bool pageLevel = false;
    const bool accepted = enter ? page->DragEnterAt(data, ToPos(logical), pageLevel)
                                : page->DragOverAt(data, ToPos(logical), pageLevel);
    if (accepted) {
      m_hoveredPage = index;
      if (pageLevel) SetHighlightedPage(index);
    }
  }
  Repaint();
}

void CPageView::DoDragLeave() {
  const bool erased =
      m_insertMarker >= 0 || m_feedbackWidget || m_hoveredPage >= 0 || m_highlightedPage >= 0;
  EraseMarker();
  EraseFeedback();
  if (CPageWidget* page = GetPageWidget(m_hoveredPage)) page->ClearDropHighlight();
  m_hoveredPage = -1;
  if (m_dragOperation != canvas::DRAG_PAGE_BY_TITLE) SetHighlightedPage(-1);
  if (erased) Repaint();
}

bool CPageView::DoDrop(COleDragObject* data, tagDropPoint point) {
  if (!data) return false;
  const tagCanvasPoint logical = ClientToLogical({point.x, point.y});
  const bool fromHere = data->m_sourceWindow == static_cast<wxWindow*>(this);
  if (data->m_operation == canvas::DRAG_PAGE_BY_TITLE) {
    if (!fromHere) return false;
    EraseMarker();
    SetHighlightedPage(-1);
    MoveCurrentPageTo(GetInsertSlotAt(logical));
    ScrollToPage(m_currentPage);
    Repaint();
    return true;
  }
  if (fromHere && canvas::IsItemMoveOperation(data->m_operation) && data->m_widget)
    static_cast<CWidget*>(data->m_widget)->SetHidden(false);
  EraseFeedback();
  if (CPageWidget* page = GetPageWidget(m_hoveredPage)) page->ClearDropHighlight();
  m_hoveredPage = -1;
  SetHighlightedPage(-1);
  Repaint();

  CPageWidget* page = GetPageWidget(HitTestPages(logical));
  if (!page) return false;
  bool record = true;
  std::unique_ptr<CCommand> built = page->OnDrop(data, ToPos(logical), record, page->GetPage());
  if (!built || !m_commandHistory) return false;
  CCommand* command = built.get();
  const tagExecuteResult result = m_commandHistory->ExecuteCommand(std::move(built), record);
  if (!result) return false;
  Raise();
  SetFocus();
  GetEditorServices()->SetActivePropertyView(this, 1);
  OnDocumentUpdate(nullptr, command->GetHint(), command);
  if (m_document)
    m_document->UpdateAllViewsAndProperties(static_cast<IDocumentView*>(this), command->GetHint(),
                                            command);
  UpdateProperties();
  return true;
}

// ================================================================ context menu

void CPageView::OnContextMenu(wxContextMenuEvent& event) {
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

namespace {

const char* MenuText(int id) {
  switch (id) {
    case 57635:
      return "Cu&t";
    case 57634:
      return "&Copy";
    case 57637:
      return "&Paste";
    case 32771:
      return "&Delete";
    case 32790:
      return "Insert &Button";
    case 32793:
      return "Insert Pa&nel";
    case 32795:
      return "Bring to &Front";
    case 32794:
      return "Bring For&ward";
    case 32801:
      return "Send to Bac&k";
    case 32800:
      return "Send Back&ward";
    case 32797:
      return "Centre &Vertically";
    case 32796:
      return "Centre &Horizontally";
    case 32966:
      return "Align &Left Edges";
    case 32967:
      return "Align &Right Edges";
    case 33135:
      return "Align Horizontal Centres";
    case 32968:
      return "Align &Top Edges";
    case 32969:
      return "Align &Bottom Edges";
    case 33136:
      return "Align Vertical Centres";
    case 32971:
      return "Spread Top to Bottom";
    case 32970:
      return "Spread Left to Right";
    case 32799:
      return "&Group";
    case 32803:
      return "&Ungroup";
    case 32983:
      return "Insert Normal Picture...";
    case 32982:
      return "Insert Pressed Picture...";
    case 32981:
      return "Save Normal Picture...";
    case 32980:
      return "Save Pressed Picture...";
    case 32986:
      return "Insert Picture...";
    case 32985:
      return "Save Picture...";
    case 32775:
      return "Edit &Actions...";
    case 32832:
      return "P&roperties";
    case 33342:
      return "Hide Action Icons";
    case 33287:
      return "&Simulator";
    case 32824:
      return "Close &All Pages";
    default:
      return "";
  }
}

}  // namespace

std::unique_ptr<wxMenu> CPageView::BuildContextMenu(tagCanvasPoint client) {
  auto menu = std::make_unique<wxMenu>();
  auto item = [&](int id, bool enabled) {
    menu->Append(canvas::ToMenuId(id), MenuText(id));
    menu->Enable(canvas::ToMenuId(id), enabled);
  };
  auto zoom = [&]() {
    const int checked = canvas::GetCheckedZoomCommand(m_zoomIndex);
    const char* names[] = {"&50%", "&100%", "&200%", "&300%", "&400%"};
    for (int z = 1; z <= 5; ++z) {
      const int id = canvas::GetZoomCommandOfIndex(z);
      menu->AppendCheckItem(canvas::ToMenuId(id), names[z - 1]);
      menu->Check(canvas::ToMenuId(id), id == checked);
    }
  };
  const tagCanvasPoint logical = ClientToLogical(client);
  const int index = HitTestVisiblePages(logical);
  if (index < 0) {  // the view menu
    item(32824, GetPageCount() > 0);
    menu->AppendSeparator();
    zoom();
    return menu;
  }
  if (index != m_currentPage) {
    SelectPage(index, true);
    UpdateProperties();
  }
  CPageWidget* page = GetPageWidget(index);
  CWidget* hit = page->GetWidgetAt(ToPos(logical));
  const int clip = m_dataManager ? m_dataManager->GetClipboardContent() : 0;
  const bool canPaste = clip != 0 && page->CanPaste(clip);
  if (!hit) {
    if (page->SelectWidget(nullptr)) {
      Repaint();
      UpdateProperties();
    }
    const int type = page->GetPage()->GetPageType();
    if (type == PAGETYPE_DOT || type == PAGETYPE_POT) return nullptr;
    if (type <= PAGETYPE_HOME) {
      item(32790, page->GetPage()->CanAddItem(ELEMENT_BUTTON));
      item(32793, page->GetPage()->CanAddItem(ELEMENT_PANEL));
      menu->AppendSeparator();
      item(57635, false);
      item(57634, false);
      item(57637, canPaste);
      item(32771, false);
      menu->AppendSeparator();
      item(33287, type != PAGETYPE_SYSTEM);
      item(32775, IsCommandEnabled(32775));
      menu->AppendSeparator();
    }
    zoom();
    menu->AppendSeparator();
    item(32832, true);
    return menu;
  }
  if (!hit->IsSelected() && page->SelectWidget(hit)) {
    Repaint();
    UpdateProperties();
  }
  const int type = hit->GetWidgetType();
  if (type == WIDGET_MULSEL) {
    const int members = page->GetMulSelWidget() ? page->GetMulSelWidget()->GetChildCount() : 0;
    item(57635, true);
    item(57634, true);
    item(57637, canPaste);
    item(32771, true);
    menu->AppendSeparator();
    for (const tagAlignCommand& a : ALIGN_COMMANDS) {
      const bool spread = a.kind >= 8;
      item(a.id, spread ? members >= 3 && !page->IsSelectedCentred(a.kind)
                        : !page->IsSelectedCentred(a.kind));
    }
    menu->AppendSeparator();
    item(32799, page->MakeGroupCommand() != nullptr);
    return menu;
  }
  item(57635, true);
  item(57634, true);
  item(57637, canPaste);
  item(32771, true);
  menu->AppendSeparator();
  item(32795, page->CanBringForward());
  item(32794, page->CanBringForward());
  item(32801, page->CanSendBackward());
  item(32800, page->CanSendBackward());
  menu->AppendSeparator();
  item(32797, !page->IsSelectedCentred(6));
  item(32796, !page->IsSelectedCentred(7));
  if (type == WIDGET_BUTTON || type == WIDGET_PANEL) {
    menu->AppendSeparator();
    if (type == WIDGET_BUTTON) {
      auto* button = static_cast<CButtonElement*>(hit->GetElement());
      item(32983, true);
      item(32982, true);
      item(32981, button->GetImageSource() != nullptr);
      item(32980, button->GetImagePressedSource() != nullptr);
      menu->AppendSeparator();
      item(32775, IsCommandEnabled(32775));
      menu->AppendCheckItem(canvas::ToMenuId(33342), MenuText(33342));
      menu->Check(canvas::ToMenuId(33342),
                  (CEditorRegistry::GetRegistryValue("Show Button Icons") & 1u) == 0);
    } else {
      auto* panel = static_cast<CPanelElement*>(hit->GetElement());
      item(32986, true);
      item(32985, panel->GetImageSource() != nullptr);
    }
    menu->AppendSeparator();
    item(32832, true);
  } else if (type == WIDGET_GROUP) {
    menu->AppendSeparator();
    item(32803, true);
  }
  return menu;
}

void CPageView::PopupContextMenu(tagCanvasPoint client) {
  std::unique_ptr<wxMenu> menu = BuildContextMenu(client);
  if (menu) PopupMenu(menu.get(), client.x, client.y);
}
