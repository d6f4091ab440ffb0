/*
 * Keeps one widget per page item and runs selection, clicks and drop feedback over them.
 * m_selectedIndex and m_dropHighlightIndex are positions in m_children, with -1 for none. A
 * multiple selection is an extra child appended at the end; it lists other children without owning
 * them and is deleted when the selection moves to a single widget. SelectAt handles the press and
 * may leave a removal pending, which FinishSelectAt settles once it is known whether a drag began.
 * Code that removes members calls NormalizeSelection afterwards, so that fewer than two members
 * become a plain selection again.
 */
#include "PageWidget.h"

#include <algorithm>
#include <unordered_map>

#include "MulSelWidget.h"
#include "WidgetFactory.h"
#include "WidgetView.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/PageElement.h"
#include "services/dnd/DragObject.h"

// A range test, so it depends on the brand page types being numbered without a break between these
// two constants.
bool IsBrandPageType(int type) { return type >= PAGETYPE_ESCIENT && type <= PAGETYPE_WMCEPC; }
bool IsTextlessPageType(int type) { return type == PAGETYPE_DOT || type == PAGETYPE_POT; }

namespace {

// Touching edges count as inside. This lets the widgets that define a span fall within it
// themselves.
bool Inside(const tagCanvasRect& r, const tagCanvasRect& span) {
  return r.x >= span.x && r.y >= span.y && r.Right() <= span.Right() && r.Bottom() <= span.Bottom();
}

// Works on edges and turns them back into a size: {10,10,20,20} and {50,40,10,10} give
// {10,10,50,40}.
tagCanvasRect Bounding(const tagCanvasRect& a, const tagCanvasRect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.Right(), b.Right());
  const int bottom = std::max(a.Bottom(), b.Bottom());
  return {left, top, right - left, bottom - top};
}

std::string DeviceLabel(CDeviceElement* device) {
  return device ? device->GetLabel() : std::string();
}

}  // namespace

CPageWidget::CPageWidget(CDeviceElement* device, CPageElement* page, IWidgetView* view)
    : CCompositeWidget(view), m_page(page), m_device(device) {
  const tagDimension size = page->GetPageSize();
  // The geometry goes in before LayoutChrome, which reads the sizes of title and frame. The
  // children come last because they are placed from the frame's inner origin.
  CPageChromeGeometry::SetPageSize(size);
  CPageChromeGeometry::SetTitleWidth(size.width);
  UpdateTitleText(page->GetLabel());
  LayoutChrome();
  RebuildChildren();
}

CPageWidget::~CPageWidget() {
  // The multiple selection goes first: it lists other children.
  if (CMulSelWidget* mulsel = GetMulSelWidget()) {
    RemoveChild(mulsel);
    delete mulsel;
  }
}

void CPageWidget::UpdateTitleText(const std::string& pageLabel) {
  m_title.SetText(DeviceLabel(m_device) + " - " + pageLabel);
}

void CPageWidget::LayoutChrome() {
  const float f = GetZoomFactor();
  m_title.SetZoomFactor(f);
  m_title.SetPosition(m_origin.x, m_origin.y);
  m_frame.SetZoomFactor(f);
  const tagCanvasRect title = m_title.GetRect();
  // The frame starts one pixel up so that its top line falls on the title's bottom line. With the
  // origin at y 0 and a title 20 high, the frame begins at y 19.
  m_frame.SetPosition(m_origin.x, m_origin.y + title.height - 1);
  const tagCanvasRect frame = m_frame.GetRect();
  SetScreenRect(title.x, title.y, title.width, title.height + frame.height);
}

// ---------------------------------------------------------------- identity and layout

CDataElement* CPageWidget::GetElement() const { return m_page; }

bool CPageWidget::IsWidgetOf(const CDataElement* element) const {
  return element && (element == m_page || element == m_device);
}

bool CPageWidget::ContainsElement(const CDataElement* element) const {
  return element && (element == m_page || CCompositeWidget::ContainsElement(element));
}

CWidget* CPageWidget::FindWidget(const CDataElement* element) {
  if (element && element == m_page) return this;
  for (CWidget* child : m_children)
    if (CWidget* found = child->FindWidget(element)) return found;
  return nullptr;
}

// The page goes in first, followed by the children's elements in the page's own item order,
// whatever order the child widgets produced.
void CPageWidget::CollectElements(std::vector<CDataElement*>& out) const {
  std::vector<CDataElement*> items;
  CCompositeWidget::CollectElements(items);
  std::stable_sort(items.begin(), items.end(), [this](CDataElement* a, CDataElement* b) {
    return m_page->GetItemIndex(dynamic_cast<CItemElement*>(a), true) <
           m_page->GetItemIndex(dynamic_cast<CItemElement*>(b), true);
  });
  out.push_back(m_page);
  out.insert(out.end(), items.begin(), items.end());
}

void CPageWidget::GetSelectedElements(std::vector<CDataElement*>& out) const {
  CWidget* selected = GetSelectedWidget();
  if (!selected) return;
  if (selected->GetWidgetType() == WIDGET_MULSEL) {
    std::vector<CDataElement*> items;
    selected->CollectElements(items);
    // Members are listed in the order they were selected. Sorting by item index makes the result
    // independent of how the user clicked. Only the new items are sorted, so what the caller
    // already had in out is untouched.
    std::stable_sort(items.begin(), items.end(), [this](CDataElement* a, CDataElement* b) {
      return m_page->GetItemIndex(dynamic_cast<CItemElement*>(a), true) <
             m_page->GetItemIndex(dynamic_cast<CItemElement*>(b), true);
    });
    out.insert(out.end(), items.begin(), items.end());
    return;
  }
  selected->CollectElements(out);
}

void CPageWidget::SetOrigin(const tagPosition& origin) {
  m_origin = origin;
  // The frame must move first, since the children's origin is read from it on the next line.
  LayoutChrome();
  const tagPosition inner = m_frame.GetInnerOrigin();
  for (CWidget* child : m_children) child->SetOrigin(inner);
}

void CPageWidget::Relayout() { LayoutChrome(); }

tagDimension CPageWidget::GetElementSize() const {
  const tagDimension page = CPageChromeGeometry::GetPageSize();
  return {CPageChromeGeometry::GetTitleWidth() + 2,
          CPageChromeGeometry::TITLE_HEIGHT + page.height + 2};
}

// Measures a temporary title and frame, so no page widget is needed or altered. The 1 taken off is
// the line that both share, as in LayoutChrome.
tagDimension CPageWidget::GetSizeAtZoom(int zoomIndex) {
  const float f = PainterZoomFactor(zoomIndex);
  CPageTitle title;
  CPageFrame frame;
  const tagDimension t = title.GetScaledSize(f);
  const tagDimension fr = frame.GetScaledSize(f);
  return {t.width, t.height + fr.height - 1};
}

tagCanvasRect CPageWidget::GetFrameRect() const { return m_frame.GetInnerRect(); }

tagDimension CPageWidget::GetPageArea() const {
  const tagDimension size = m_frame.GetSize();
  // Takes off the 2 that GetElementSize adds for the frame, leaving the area that page centring
  // works with.
  return {size.width - 2, size.height - 2};
}

tagCanvasRect CPageWidget::GetTitleRect() const { return m_title.GetRect(); }

bool CPageWidget::HitTestCloseButton(const tagPosition& point) const {
  return m_title.HitTestCloseButton(point);
}

bool CPageWidget::HitTestTitle(const tagPosition& point) const { return m_title.HitTest(point); }

// Snaps the centre and moves all four edges by the same amount, so the size is kept. If the centre
// goes from x 20 to 24, edges 10 and 30 become 14 and 34.
void CPageWidget::SnapRect(int& left, int& top, int& right, int& bottom) const {
  const tagPosition centre{(left + right) / 2, (top + bottom) / 2};
  const tagPosition snapped =
      CPageGridBorder::GetInstance()->SnapToGrid(GetFrameRect(), centre, GetZoomFactor());
  const int dx = snapped.x - centre.x;
  const int dy = snapped.y - centre.y;
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

void CPageWidget::AdvanceInsertPos() {
  const tagDimension size = m_page->GetPageSize();
  m_insertPos.x += 5;
  m_insertPos.y += 5;
  // Both coordinates go back to the corner as soon as either leaves the page. On a page 240 wide,
  // 235 is the last x used before the restart at 0.
  if (m_insertPos.x >= size.width || m_insertPos.y >= size.height) m_insertPos = {};
}

bool CPageWidget::IsBrandPage() const { return IsBrandPageType(m_page->GetPageType()); }

// ---------------------------------------------------------------- hit tests

int CPageWidget::GetWidgetIndexAt(const tagPosition& point) const {
  if (IsBrandPage()) return -1;
  // Runs from the last child to the first, so the topmost widget wins. Brand pages report no hit
  // at all, which also disables clicks on their children.
  for (int i = GetChildCount() - 1; i >= 0; --i) {
    CWidget* child = m_children[i];
    // The multiple selection is skipped because it would otherwise answer for its members ahead of
    // widgets lying on top of them.
    if (child->GetWidgetType() == WIDGET_MULSEL) continue;
    if (!child->HitTest(point)) continue;
    // A child that is selected without being the selected index must be a member of the multiple
    // selection, so the hit is reported as the selection itself. Callers that need the member ask
    // the selection for it.
    if (child->IsSelected() && i != m_selectedIndex) return m_selectedIndex;
    return i;
  }
  return -1;
}

CWidget* CPageWidget::GetWidgetAt(const tagPosition& point) const {
  const int index = GetWidgetIndexAt(point);
  return index >= 0 && index < GetChildCount() ? m_children[index] : nullptr;
}

int CPageWidget::IndexOfElement(const CDataElement* element) const {
  for (int i = 0; i < GetChildCount(); ++i)
    if (m_children[i]->GetElement() == element) return i;
  return -1;
}

CWidget* CPageWidget::GetSelectedWidget() const {
  // The range check covers -1 as well as an index left over from a longer child list.
  return m_selectedIndex >= 0 && m_selectedIndex < GetChildCount() ? m_children[m_selectedIndex]
                                                                   : nullptr;
}

CWidget* CPageWidget::GetDropHighlightWidget() const {
  return m_dropHighlightIndex >= 0 && m_dropHighlightIndex < GetChildCount()
             ? m_children[m_dropHighlightIndex]
             : nullptr;
}

int CPageWidget::GetSelectedType() const {
  CWidget* w = GetSelectedWidget();
  return w ? w->GetWidgetType() : 0;
}

int CPageWidget::GetDropHighlightType() const {
  CWidget* w = GetDropHighlightWidget();
  return w ? w->GetWidgetType() : 0;
}

bool CPageWidget::IsMultiSelection() const { return GetSelectedType() == WIDGET_MULSEL; }

CMulSelWidget* CPageWidget::GetMulSelWidget() const {
  // The type check makes the static_cast valid. Null means that no multiple selection exists, and
  // many methods branch on that.
  return IsMultiSelection() ? static_cast<CMulSelWidget*>(GetSelectedWidget()) : nullptr;
}

bool CPageWidget::IsSelectedCentred(int kind) const {
  CWidget* selected = GetSelectedWidget();
  return !selected || selected->IsCentred(kind, GetPageArea());
}

// ---------------------------------------------------------------- selection

bool CPageWidget::CanBringForward() const {
  return !IsBrandPage() && GetChildCount() > 0 && m_selectedIndex < GetChildCount() - 1 &&
         !IsMultiSelection();
}

bool CPageWidget::CanSendBackward() const {
  return !IsBrandPage() && GetChildCount() > 0 && m_selectedIndex != 0 && !IsMultiSelection();
}

bool CPageWidget::CanSelectAll() const {
  if (IsBrandPage() || GetChildCount() == 0) return false;
  if (m_selectedIndex < 0) return true;
  if (GetChildCount() == 1) return false;
  // The multiple selection is itself a child but counts as selected, so it does not keep the
  // answer true once all the others are members.
  return std::any_of(m_children.begin(), m_children.end(),
                     [](CWidget* c) { return !c->IsSelected(); });
}

// Makes one child the whole selection, or none with -1. An index past the end also means none.
// Returns false only when the index is already the selected one.
bool CPageWidget::SetSelectedIndex(int index) {
  if (index == m_selectedIndex) return false;
  if (index >= GetChildCount()) index = -1;
  if (CMulSelWidget* mulsel = GetMulSelWidget()) {
    const int at = m_selectedIndex;
    // Members must lose their flags before the selection goes. Otherwise GetWidgetIndexAt would
    // take them for members of a selection that no longer exists.
    mulsel->RemoveAllChildren();
    mulsel->Invalidate();
    CCompositeWidget::RemoveChild(mulsel);
    delete mulsel;
    // Deleting the selection closes a gap in m_children. With it at 3, a requested 4 becomes 3;
    // lower indices stay valid.
    if (index > at) --index;
  } else if (CWidget* single = GetSelectedWidget()) {
    single->SetSelected(false);
  }
  m_selectedIndex = index;
  if (index >= 0) m_children[index]->SetSelected(true);
  ShowInStatusBar();
  return true;
}

bool CPageWidget::SelectWidget(CWidget* widget) {
  const int index = widget ? IndexOfChild(widget) : -1;
  if (index == m_selectedIndex) return false;
  SetSelectedIndex(index);
  return true;
}

// Adds to an existing multiple selection, or starts one holding just this child. A caller who
// wants to keep a current single selection must add m_selectedIndex first, as SelectAt does.
bool CPageWidget::AddToSelection(int index) {
  if (index < 0 || index >= GetChildCount()) return false;
  if (CMulSelWidget* mulsel = GetMulSelWidget()) {
    CWidget* child = m_children[index];
    if (index == m_selectedIndex || mulsel->Contains(child)) return false;
    mulsel->AddChild(child);
    ShowInStatusBar();
    return true;
  }
  // Drops another single selection if there is one, so the new multiple selection begins with this
  // child alone.
  SetSelectedIndex(index);
  std::unique_ptr<CMulSelWidget> mulsel = CWidgetFactory::GetInstance()->CreateMulSelWidget(m_view);
  if (!mulsel) return false;
  mulsel->SetOrigin(m_frame.GetInnerOrigin());
  mulsel->AddChild(m_children[index]);
  // Ownership passes to the child list here. The selection lands at the end, so the indices of the
  // existing children do not change.
  m_selectedIndex = CCompositeWidget::AddChild(mulsel.release());
  ShowInStatusBar();
  return true;
}

// Can leave a multiple selection with one member or none. NormalizeSelection is kept apart so that
// a caller can remove several members before it collapses.
bool CPageWidget::RemoveFromSelection(int index) {
  if (index < 0 || index >= GetChildCount()) return false;
  if (CMulSelWidget* mulsel = GetMulSelWidget()) {
    CWidget* child = m_children[index];
    if (index == m_selectedIndex || mulsel->GetChildCount() == 0 || !mulsel->Contains(child))
      return false;
    mulsel->RemoveChild(child);
    ShowInStatusBar();
    return true;
  }
  CWidget* child = m_children[index];
  if (!child->IsSelected()) return false;
  child->SetSelected(false);
  if (index == m_selectedIndex) m_selectedIndex = -1;
  ShowInStatusBar();
  return true;
}

void CPageWidget::NormalizeSelection() {
  CMulSelWidget* mulsel = GetMulSelWidget();
  if (!mulsel) return;
  const int count = mulsel->GetChildCount();
  if (count >= 2) {
    ShowInStatusBar();
    return;
  }
  CWidget* member = count == 1 ? mulsel->GetChild(0) : nullptr;
  mulsel->Invalidate();
  CCompositeWidget::RemoveChild(mulsel);
  delete mulsel;
  m_selectedIndex = -1;
  if (member) {
    member->SetPrimary(false);
    // Looked up only after the removal, when positions are final. The member still has its
    // selected flag, so setting the index is enough and SetSelectedIndex is not needed.
    m_selectedIndex = IndexOfChild(member);
  }
  ShowInStatusBar();
}

bool CPageWidget::SelectAll() {
  if (IsBrandPage() || GetChildCount() == 0) return false;
  if (GetChildCount() == 1) {
    SetSelectedIndex(0);
    return true;
  }
  // AddToSelection for every child, with the selection laid out once: the
  // first call makes the multiple selection (when there is none), the rest
  // join it unless they are members already.
  const int count = GetChildCount();
  bool any = false;
  // When a single widget was selected, this replaces it with child 0. The old one then counts as
  // unselected and joins with the rest.
  if (!IsMultiSelection()) any = AddToSelection(0);
  CMulSelWidget* mulsel = GetMulSelWidget();
  if (!mulsel) return any;
  std::vector<CWidget*> joining;
  for (int i = 0; i < count; ++i) {
    CWidget* child = m_children[i];
    if (child == mulsel || child->IsSelected()) continue;
    joining.push_back(child);
  }
  if (joining.empty()) return any;
  mulsel->AddMembers(joining);
  ShowInStatusBar();
  return true;
}

bool CPageWidget::SelectNext() {
  if (IsBrandPage() || m_selectedIndex >= GetChildCount() - 1) return false;
  // From no selection this starts at child 0. A multiple selection sits at the end, so there is no
  // next child and the call has already returned false.
  SetSelectedIndex(m_selectedIndex < 0 ? 0 : m_selectedIndex + 1);
  return true;
}

bool CPageWidget::SelectPrevious() {
  if (IsBrandPage()) return false;
  if (m_selectedIndex < 0) {
    if (GetChildCount() == 0) return false;
    SetSelectedIndex(GetChildCount() - 1);
    return true;
  }
  if (m_selectedIndex == 0) return false;
  SetSelectedIndex(m_selectedIndex - 1);
  return true;
}

bool CPageWidget::SelectNextWrapping() {
  if (IsBrandPage() || GetChildCount() == 0) return false;
  if (m_selectedIndex < 0) return SetSelectedIndex(0);
  if (m_selectedIndex < GetChildCount() - 1) return SetSelectedIndex(m_selectedIndex + 1);
  // With a single child there is nowhere to wrap to. A multiple selection at the end gives way to
  // child 0.
  if (GetChildCount() >= 2) return SetSelectedIndex(0);
  return false;
}

bool CPageWidget::ClearSelectionAt(const tagPosition& point) {
  if (!IsBrandPage() && GetWidgetIndexAt(point) < 0) SetSelectedIndex(-1);
  return true;
}

std::vector<int> CPageWidget::GetChildrenInReadingOrder() const {
  return OrderWidgets(m_children, false);
}

void CPageWidget::RangeUpdate(const tagCanvasRect& span) {
  // Expects a multiple selection to exist already. Adding and removing then leave m_children
  // alone, so the indices in this list stay valid throughout.
  for (int index : GetChildrenInReadingOrder()) {
    CWidget* child = m_children[index];
    // Children wholly inside the span join, and members outside it leave, so a second shift click
    // can shrink the range as well as extend it.
    if (Inside(child->GetRect(), span))
      AddToSelection(index);
    else if (child->IsSelected())
      RemoveFromSelection(index);
  }
  NormalizeSelection();
}

// Returns whether the press was handled, and sets mayDrag where a drag may follow. It never resets
// mayDrag, so the caller has to start it at false. Control outranks alt, and alt outranks shift.
bool CPageWidget::SelectAt(const tagKeyModifiers& keys, const tagPosition& point, bool& mayDrag) {
  m_pendingRemoval = nullptr;
  if (IsBrandPage() || GetChildCount() == 0) return false;
  const int index = GetWidgetIndexAt(point);
  CWidget* hit = index >= 0 ? m_children[index] : nullptr;
  const bool control = keys.control;
  const bool alt = !control && keys.alt;
  const bool shift = !control && !alt && keys.shift;

  if (!hit) {
    // A miss with shift or control held leaves the selection alone. This tests the raw keys, so it
    // also applies when alt is down too.
    if (keys.shift || keys.control) return false;
    if (m_selectedIndex >= 0) SetSelectedIndex(-1);
    return true;
  }
  const bool multi = IsMultiSelection();
  const bool hitSelected = index == m_selectedIndex;

  if (alt) {
    if (hitSelected && multi) {
      mayDrag = true;
      return true;
    }
    if (!hitSelected) SetSelectedIndex(index);
    const int type = m_page->GetPageType();
    // On these three page types an alt click selects the widget but does not start a drag.
    // Dragging an existing multiple selection was dealt with above.
    if (type != PAGETYPE_SYSTEM && type != PAGETYPE_DOT && type != PAGETYPE_POT) mayDrag = true;
    return true;
  }
  if (shift) {
    if (m_selectedIndex < 0) {
      SetSelectedIndex(index);
      mayDrag = true;
      return true;
    }
    if (hitSelected && !multi) {
      mayDrag = true;
      return true;
    }
    if (CMulSelWidget* mulsel = GetMulSelWidget()) {
      CWidget* first = mulsel->GetChildCount() > 0 ? mulsel->GetChild(0) : nullptr;
      // A hit on a member is reported as the selection, so the member under the point has to be
      // fetched from it. The first member is the fixed end of the range and the clicked widget the
      // moving one.
      CWidget* other = hitSelected ? mulsel->GetWidgetAt(point) : hit;
      if (!first || !other) return true;
      RangeUpdate(Bounding(first->GetRect(), other->GetRect()));
      return true;
    }
    // Measured while the selected widget is still the single one, because the next call replaces
    // it with a multiple selection.
    const tagCanvasRect span = Bounding(GetSelectedWidget()->GetRect(), hit->GetRect());
    // Goes in first so that the widget selected earlier becomes the first member, and with it the
    // primary one and the anchor for later shift clicks.
    AddToSelection(m_selectedIndex);
    for (int i : GetChildrenInReadingOrder())
      if (Inside(m_children[i]->GetRect(), span)) AddToSelection(i);
    NormalizeSelection();
    return true;
  }
  if (control) {
    if (m_selectedIndex < 0) {
      SetSelectedIndex(index);
      mayDrag = true;
      return true;
    }
    if (hitSelected && !multi) {
      mayDrag = true;
      return true;
    }
    if (hitSelected && multi) {
      // Whether the member leaves the selection is known at the release:
      // a drag keeps it.
      m_pendingRemoval = GetMulSelWidget()->GetWidgetAt(point);
      mayDrag = true;
      return true;
    }
    // Turns a single selection into a multiple one that holds it. When there already is a multiple
    // selection, this is its own index and nothing happens.
    AddToSelection(m_selectedIndex);
    AddToSelection(index);
    mayDrag = true;
    return true;
  }
  // A plain press on a multiple selection keeps it whole, so that all the members can be dragged
  // together.
  if (!hitSelected) SetSelectedIndex(index);
  mayDrag = true;
  return true;
}

bool CPageWidget::FinishSelectAt(bool dragStarted) {
  CWidget* member = m_pendingRemoval;
  m_pendingRemoval = nullptr;
  if (!member || dragStarted) return false;
  // Looks the widget up again, since it may have left the page between press and release. The
  // pointer is only compared, not followed.
  const int index = IndexOfChild(member);
  if (index < 0) return false;
  RemoveFromSelection(index);
  NormalizeSelection();
  return true;
}

// ---------------------------------------------------------------- flags

void CPageWidget::SetSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  if (!selected) {
    m_selectionInactive = false;
    // m_selected is already false here, so the status bar update inside SetSelectedIndex does
    // nothing.
    SetSelectedIndex(-1);
  }
  InvalidateTitle();
  ShowInStatusBar();
}

void CPageWidget::SetSelectionInactive(bool inactive) {
  if (StoreFlag(m_selectionInactive, inactive)) InvalidateTitle();
}

void CPageWidget::SetDropHighlight(bool highlight) {
  if (StoreFlag(m_dropHighlighted, highlight)) InvalidateTitle();
}

void CPageWidget::SetHidden(bool hidden) {
  m_hidden = hidden;
  Invalidate();
}

void CPageWidget::SetCloseButtonHeld(bool held) {
  if (!StoreFlag(m_closeButtonHeld, held)) return;
  if (m_view) m_view->InvalidateWidgetRect(m_title.GetCloseButtonRect());
}

void CPageWidget::InvalidateFrame() {
  if (m_view) m_view->InvalidateWidgetRect(GetFrameRect());
}

void CPageWidget::InvalidateTitle() {
  if (m_view) m_view->InvalidateWidgetRect(GetTitleRect());
}

void CPageWidget::ShowInStatusBar() {
  // Only the selected page writes to the status bar, so changes on other pages do not overwrite
  // its text.
  if (!m_selected || !m_view) return;
  if (CWidget* selected = GetSelectedWidget()) {
    selected->ShowInStatusBar();
    return;
  }
  m_view->ShowPositionInStatusBar(0, 0, 0, 0, true);
  m_view->ShowKindInStatusBar(m_page->GetElementType());
}

// The order of the tests is the priority: a drop highlight shows even on an unselected page, while
// the held close button shows only on a selected page whose selection is active.
int CPageWidget::GetTitleState() const {
  if (m_dropHighlighted) return 3;
  if (!m_selected) return 1;
  if (m_selectionInactive) return 2;
  if (m_closeButtonHeld) return 4;
  return 0;
}

// ---------------------------------------------------------------- drag feedback

namespace {
bool IsPageLevelCode(int code) { return (code >= 1 && code <= 10) || code == 16 || code == 18; }
}  // namespace

bool CPageWidget::DragEnterAt(const COleDragObject* payload, const tagPosition& point,
                              bool& pageLevel) {
  m_dropHighlightIndex = -1;
  if (!payload) {
    pageLevel = false;
    return false;
  }
  // Page-level operations are judged by the page as a whole and highlight no child. The remaining
  // codes are offered to the child under the point. pageLevel is set on both routes.
  if (IsPageLevelCode(payload->m_operation)) {
    pageLevel = CanAcceptDrop(payload, point);
    return pageLevel;
  }
  pageLevel = false;
  const int index = DropChildIndexAt(point);
  if (index < 0) return false;
  CWidget* child = m_children[index];
  if (!child->CanAcceptDrop(payload, point)) return false;
  SetDropHighlightIndex(index);
  return true;
}

int CPageWidget::DropChildIndexAt(const tagPosition& point) const {
  const int index = GetWidgetIndexAt(point);
  if (index < 0) return -1;
  // Over a multiple selection the member under the point is the target.
  if (auto* mulsel = dynamic_cast<CMulSelWidget*>(m_children[index])) {
    CWidget* member = mulsel->GetWidgetAt(point);
    // The highlight is stored as a position in the page's children, so the member is translated
    // back from the selection to the page.
    return member ? IndexOfChild(member) : -1;
  }
  return index;
}

bool CPageWidget::DragOverAt(const COleDragObject* payload, const tagPosition& point,
                             bool& pageLevel) {
  if (payload && IsPageLevelCode(payload->m_operation)) {
    pageLevel = true;
    return true;
  }
  pageLevel = false;
  const int index = DropChildIndexAt(point);
  if (index == m_dropHighlightIndex) return true;
  // The old highlight goes before the new child is asked, so moving onto one that refuses the drop
  // leaves none lit.
  SetDropHighlightIndex(-1);
  if (index >= 0 && payload && m_children[index]->CanAcceptDrop(payload, point)) {
    SetDropHighlightIndex(index);
    return true;
  }
  return false;
}

bool CPageWidget::ClearDropHighlight() {
  if (m_dropHighlightIndex < 0) return false;
  SetDropHighlightIndex(-1);
  return true;
}

void CPageWidget::SetDropHighlightIndex(int index) {
  if (index == m_dropHighlightIndex) return;
  // The old widget is told while m_dropHighlightIndex still points to it; after the assignment it
  // could no longer be found.
  if (CWidget* old = GetDropHighlightWidget()) old->SetDropHighlight(false);
  m_dropHighlightIndex = index >= 0 && index < GetChildCount() ? index : -1;
  if (CWidget* now = GetDropHighlightWidget()) now->SetDropHighlight(true);
}

bool CPageWidget::SetDropHighlightWidget(CWidget* widget) {
  const int index = widget ? IndexOfChild(widget) : -1;
  if (index == m_dropHighlightIndex) return false;
  SetDropHighlightIndex(index);
  return true;
}

std::unique_ptr<COleDragObject> CPageWidget::ConstructDragObject() const {
  return std::make_unique<COleDragObject>();
}

// ---------------------------------------------------------------- children

void CPageWidget::RebuildChildren() {
  // The child it may point to is about to be deleted.
  m_pendingRemoval = nullptr;
  // The multiple selection is taken out while its members still exist. Their flags need no
  // clearing because they are deleted next.
  if (CMulSelWidget* mulsel = GetMulSelWidget()) {
    CCompositeWidget::RemoveChild(mulsel);
    delete mulsel;
  }
  DeleteAllChildren();
  m_selectedIndex = -1;
  m_dropHighlightIndex = -1;
  CWidgetFactory* factory = CWidgetFactory::GetInstance();
  const int count = m_page->GetItemCount(false);
  for (int i = 0; i < count; ++i) {
    CItemElement* item = m_page->GetItem(i, false);
    if (!item) continue;
    // An item for which the factory makes no widget gets no child. Child positions can thus differ
    // from item positions, which is why elements are looked up by pointer elsewhere.
    if (auto widget = factory->CreateItemWidget(item, m_view))
      CCompositeWidget::AddChild(widget.release());
  }
  // New widgets have not been placed yet; this gives all of them the frame's inner origin.
  SetOrigin(m_origin);
}

// Brings the children in line with the page's items while reusing the widgets that still fit. With
// children A, B, C and items C, A, D, the result is C, A and a new D, and B is deleted.
void CPageWidget::SyncChildren() {
  // Must come first: it deletes a multiple selection, so that only item widgets go into the map
  // below. The highlight is cleared while its index still matches the old list.
  SetSelectedIndex(-1);
  SetDropHighlightIndex(-1);
  m_pendingRemoval = nullptr;
  std::unordered_map<const CDataElement*, CWidget*> kept;
  for (CWidget* child : m_children) kept[child->GetElement()] = child;
  std::vector<CWidget*> next;
  CWidgetFactory* factory = CWidgetFactory::GetInstance();
  const tagPosition inner = m_frame.GetInnerOrigin();
  const int count = m_page->GetItemCount(false);
  for (int i = 0; i < count; ++i) {
    CItemElement* item = m_page->GetItem(i, false);
    if (!item) continue;
    auto it = kept.find(item);
    if (it != kept.end()) {
      next.push_back(it->second);
      // Taking the widget out of the map marks it as still in use; whatever remains there belongs
      // to items no longer on the page.
      kept.erase(it);
      continue;
    }
    if (auto widget = factory->CreateItemWidget(item, m_view)) {
      // This path goes round AddChild and does not end with SetOrigin, so each new widget has to
      // be placed by hand.
      widget->SetOrigin(inner);
      widget->Invalidate();
      next.push_back(widget.release());
    }
  }
  for (auto& [element, widget] : kept) {
    // Asks for the old area to be repainted while the widget can still report it.
    widget->Invalidate();
    delete widget;
  }
  // The old list holds only pointers, each of which has been reused or deleted by now, so letting
  // it go frees nothing twice.
  m_children.swap(next);
}

int CPageWidget::ChildIndexOfItem(const CDataElement* item) const { return IndexOfElement(item); }

void CPageWidget::SelectElement(const CDataElement* element) {
  const int index = ChildIndexOfItem(element);
  // An element without a widget on this page leaves the current selection as it is.
  if (index >= 0) SetSelectedIndex(index);
}

void CPageWidget::AddElementToSelection(const CDataElement* element) {
  const int index = ChildIndexOfItem(element);
  if (index >= 0) AddToSelection(index);
}

void CPageWidget::SetSystemBackground(CImageSource* image) {
  // Pages of the system type ignore the image and are not repainted.
  if (m_page->GetPageType() == PAGETYPE_SYSTEM) return;
  m_frame.SetBackgroundImage(image);
  InvalidateFrame();
}
