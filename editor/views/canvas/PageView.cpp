#include "PageView.h"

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

#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "model/undoredo/PageCommands.h"
#include "services/dnd/EditorDragDrop.h"
#include "viewmodel/painters/ActionIconOverlay.h"
#include "viewmodel/painters/PageChrome.h"
#include "viewmodel/widgets/MulSelWidget.h"
#include "viewmodel/widgets/PageWidget.h"
#include "viewmodel/widgets/WidgetFactory.h"

namespace {

using canvas::tagCanvasPoint;
using CRect = canvas::tagCanvasRect;

tagPosition ToPos(tagCanvasPoint p) { return tagPosition{p.x, p.y}; }
tagCanvasPoint ToPoint(const tagPosition& p) { return {p.x, p.y}; }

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
  m_pages.clear();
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
  m_drop.OnPageClosed(index);
  if (current == closed) current = nullptr;
  if (m_highlightedPage == index)
    m_highlightedPage = -1;
  else if (m_highlightedPage > index)
    --m_highlightedPage;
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
  m_drop.Reset();
  m_pages.clear();
  m_currentPage = m_highlightedPage = -1;
  m_mouse.Reset();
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

// ================================================================ painting and layout

void CPageView::Repaint(bool now) {
  Refresh(false);
  if (now) Update();
}

void CPageView::UpdateProperties() { GetEditorServices()->UpdatePropertySheet(); }

CPageWidget* CPageView::GetPageWidget(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return m_pages[static_cast<std::size_t>(index)].get();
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

int CPageView::FindPageIndex(CPageElement* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPageWidget(i)->GetPage() == page) return i;
  return -1;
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
  const int limitX = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this) / 2);
  const int limitY = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this) / 2);
  m_mouse.OnMotion({event.GetX(), event.GetY()}, event.LeftIsDown(), limitX, limitY);
}

void CPageView::OnMouseDouble(wxMouseEvent& event) { OnDoubleClick({event.GetX(), event.GetY()}); }

void CPageView::OnKeyDown(wxKeyEvent& event) {
  if (!m_keyboard.OnKeyDown(event.GetKeyCode())) event.Skip();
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
}

void CPageView::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  m_hasFocus = false;
  // A keyboard move ends when the canvas loses the keyboard.
  if (!IsBeingDeleted() && !m_pages.empty()) CommitKeyboardMove();
}

// Menus, tool bars and keys reach the canvas's commands through the one
// command table.
void CPageView::OnMenu(wxCommandEvent& event) {
  if (!DoCommand(canvas::FromMenuId(event.GetId()))) event.Skip();
}

bool CPageView::DoCommand(int id) { return m_commands.Run(id); }
bool CPageView::IsCommandEnabled(int id) const { return m_commands.IsEnabled(id); }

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

std::unique_ptr<wxMenu> CPageView::BuildContextMenu(tagCanvasPoint client) {
  return m_commands.BuildContextMenu(client);
}

void CPageView::PopupContextMenu(tagCanvasPoint client) {
  std::unique_ptr<wxMenu> menu = BuildContextMenu(client);
  if (menu) PopupMenu(menu.get(), client.x, client.y);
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

