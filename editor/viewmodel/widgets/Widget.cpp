/*
 * Works out where a canvas widget sits, what hits or overlaps it and when it needs repainting, and
 * passes the same operations from a composite down to its children. The view supplies the zoom and
 * receives the invalidated rectangles; without a view no repaint is requested. A composite keeps
 * its own rectangle as the bounds of its children, but adding or taking out a child does not
 * refresh it, so Relayout has to follow.
 */
#include "Widget.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "WidgetView.h"

// ---------------------------------------------------------------- CWidget

bool CWidget::HitTest(const tagPosition& p) const {
  // The right and bottom edges are exclusive: with m_x 10 and m_width 5, x from 10 to 14 hits and
  // 15 does not, so abutting widgets do not both claim a point.
  return m_x <= p.x && p.x < m_x + m_width && m_y <= p.y && p.y < m_y + m_height;
}

// A composite inherits this, and its IsWidgetOf is true when any child matches, so the composite
// itself comes back; FindChildWidget returns the child.
CWidget* CWidget::FindWidget(const CDataElement* element) {
  return IsWidgetOf(element) ? this : nullptr;
}

bool CWidget::StoreFlag(bool& flag, bool value) {
  if (flag == value) return false;
  flag = value;
  return true;
}

void CWidget::SetSelected(bool selected) {
  if (!StoreFlag(m_selected, selected)) return;
  // Deselecting also drops the inactive state, so the next selection draws as active instead of
  // staying DRAWSTATE_PLAIN.
  if (!selected) m_selectionInactive = false;
  Invalidate();
}

void CWidget::SetPrimary(bool primary) {
  if (StoreFlag(m_primary, primary)) Invalidate();
}

void CWidget::SetSelectionInactive(bool inactive) {
  if (StoreFlag(m_selectionInactive, inactive)) Invalidate();
}

void CWidget::SetHidden(bool hidden) {
  if (StoreFlag(m_hidden, hidden)) Invalidate();
}

void CWidget::SetDropHighlight(bool highlight) {
  if (StoreFlag(m_dropHighlighted, highlight)) Invalidate();
}

void CWidget::SetOrigin(const tagPosition& origin) {
  m_origin = origin;
  Relayout();
}

tagDimension CWidget::GetScaledSize(int zoomIndex) const {
  const tagDimension size = GetElementSize();
  const float f = PainterZoomFactor(zoomIndex);
  return {ScaleTrunc(size.width, f), ScaleTrunc(size.height, f)};
}

bool CWidget::IntersectsRect(const tagCanvasRect& r) const {
  return m_x < r.x + r.width && r.x < m_x + m_width && m_y < r.y + r.height && r.y < m_y + m_height;
}

bool CWidget::IntersectsRectAt(const tagPosition& p, const tagCanvasRect& r, float factor) const {
  const int w = ScaleTrunc(m_width, factor);
  const int h = ScaleTrunc(m_height, factor);
  return p.x < r.x + r.width && r.x < p.x + w && p.y < r.y + r.height && r.y < p.y + h;
}

tagPosition CWidget::LogicalToScreen(const tagPosition& origin) const {
  const tagPosition logical = GetLogicalPos();
  const float f = GetZoomFactor();
  return {origin.x + ScaleTrunc(logical.x, f), origin.y + ScaleTrunc(logical.y, f)};
}

tagPosition CWidget::ScreenToLogical(const tagPosition& point) const {
  const tagPosition logical = GetLogicalPos();
  const tagPosition screen = LogicalToScreen(m_origin);
  const double f = GetZoomFactor();
  // Undoes the zoom relative to the widget's corner. With factor 2, logical.x 10 and m_origin.x 5,
  // screen.x is 25, so point.x 31 gives 10 + 3 = 13. trunc rounds toward zero, so 24 (-0.5) still
  // gives 10.
  return {logical.x + static_cast<int>(std::trunc((point.x - screen.x) / f)),
          logical.y + static_cast<int>(std::trunc((point.y - screen.y) / f))};
}

bool CWidget::IsCentred(int kind, const tagDimension& area) const {
  const tagPosition pos = GetElementPos();
  const tagDimension size = GetElementSize();
  if (kind == 6) return pos.y == (area.height - size.height) / 2;
  if (kind == 7) return pos.x == (area.width - size.width) / 2;
  return true;
}

void CWidget::Invalidate() {
  if (!m_view) return;
  m_view->InvalidateWidgetRect({m_x - 1, m_y - 1, m_width + 2, m_height + 2});
}

bool CWidget::IntersectsRectWhenMoved(const tagPosition& delta, const tagCanvasRect& rect) const {
  const float f = std::max(GetZoomFactor(), 1.0f);
  // The shift has to match OffsetBy so that the test predicts the real move. The factor passed on
  // is 1 because m_width and m_height are already in canvas pixels.
  return IntersectsRectAt({m_x + ScaleTrunc(delta.x, f), m_y + ScaleTrunc(delta.y, f)}, rect, 1.0f);
}

void CWidget::OffsetBy(const tagPosition& delta) {
  const float f = std::max(GetZoomFactor(), 1.0f);
  // Truncated per call, so small steps can add up to less than one big one: at zoom 1.5 two moves
  // of 1 shift 2 pixels, one move of 2 shifts 3. m_origin is left alone and nothing is
  // invalidated.
  m_x += ScaleTrunc(delta.x, f);
  m_y += ScaleTrunc(delta.y, f);
}

void CWidget::ShowInStatusBar() {
  if (!m_view) return;
  m_view->ShowPositionInStatusBar(0, 0, 0, 0, true);
  m_view->ShowTextInStatusBar(std::string());
}

int CWidget::GetZoomIndex() const { return m_view ? m_view->GetZoomIndex() : 2; }

enumWidgetDrawState CWidget::GetDrawState() const {
  // The order sets the precedence: hidden beats the drop marker, which beats selection, and
  // m_primary counts only while selected and active.
  if (m_hidden) return DRAWSTATE_HIDDEN;
  if (m_dropHighlighted) return DRAWSTATE_HIGHLIGHTED;
  if (!m_selected || m_selectionInactive) return DRAWSTATE_PLAIN;
  if (m_primary) return DRAWSTATE_PRIMARY;
  return DRAWSTATE_SELECTED;
}

// ---------------------------------------------------------------- CCompositeWidget

CCompositeWidget::~CCompositeWidget() {
  if (m_ownsChildren) {
    for (CWidget* child : m_children) delete child;
  }
  m_children.clear();
}

bool CCompositeWidget::ContainsElement(const CDataElement* element) const {
  for (CWidget* child : m_children)
    if (child->ContainsElement(element)) return true;
  return false;
}

bool CCompositeWidget::IsWidgetOf(const CDataElement* element) const {
  for (CWidget* child : m_children)
    if (child->IsWidgetOf(element)) return true;
  return false;
}

void CCompositeWidget::CollectElements(std::vector<CDataElement*>& out) const {
  for (CWidget* child : m_children) child->CollectElements(out);
}

void CCompositeWidget::SetSelectionInactive(bool inactive) {
  // The composite's own flag decides whether the children are visited, so a child added later or
  // changed on its own keeps its value until that flag flips.
  if (m_selectionInactive == inactive) return;
  for (CWidget* child : m_children) child->SetSelectionInactive(inactive);
  CWidget::SetSelectionInactive(inactive);
}

void CCompositeWidget::SetHidden(bool hidden) {
  if (m_hidden == hidden) return;
  for (CWidget* child : m_children) child->SetHidden(hidden);
  CWidget::SetHidden(hidden);
}

void CCompositeWidget::SetDropHighlight(bool highlight) {
  if (m_dropHighlighted == highlight) return;
  for (CWidget* child : m_children) child->SetDropHighlight(highlight);
  CWidget::SetDropHighlight(highlight);
}

void CCompositeWidget::SetOrigin(const tagPosition& origin) {
  // Children go first because the base call ends in the virtual Relayout, which reads their new
  // rectangles.
  for (CWidget* child : m_children) child->SetOrigin(origin);
  CWidget::SetOrigin(origin);
}

void CCompositeWidget::OffsetBy(const tagPosition& delta) {
  for (CWidget* child : m_children) child->OffsetBy(delta);
  CWidget::OffsetBy(delta);
}

void CCompositeWidget::Relayout() {
  if (m_children.empty()) {
    SetScreenRect(m_origin.x, m_origin.y, 0, 0);
    return;
  }
  // Seeded from the first child, since starting at 0,0 would stretch the bounds to the canvas
  // corner. Two 10 x 10 children at 10,10 and 30,15 give 30 x 15 at 10,10.
  tagCanvasRect r = m_children.front()->GetRect();
  int left = r.x, top = r.y, right = r.Right(), bottom = r.Bottom();
  for (size_t i = 1; i < m_children.size(); ++i) {
    r = m_children[i]->GetRect();
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.Right());
    bottom = std::max(bottom, r.Bottom());
  }
  SetScreenRect(left, top, right - left, bottom - top);
}

CWidget* CCompositeWidget::FindChildWidget(const CDataElement* element) {
  for (CWidget* child : m_children)
    if (CWidget* found = child->FindWidget(element)) return found;
  return nullptr;
}

int CCompositeWidget::InsertChildAt(int index, CWidget* widget) {
  // Out-of-range indexes are pulled in: with three children, -1 becomes 0 and 9 becomes 3, which
  // appends. The index really used is returned.
  index = std::clamp(index, 0, GetChildCount());
  m_children.insert(m_children.begin() + index, widget);
  return index;
}

int CCompositeWidget::AddChild(CWidget* widget) {
  m_children.push_back(widget);
  return GetChildCount() - 1;
}

void CCompositeWidget::RemoveChild(CWidget* widget) {
  auto it = std::find(m_children.begin(), m_children.end(), widget);
  if (it != m_children.end()) m_children.erase(it);
}

void CCompositeWidget::RemoveAllChildren() { m_children.clear(); }

void CCompositeWidget::DeleteChild(CWidget* widget) {
  auto it = std::find(m_children.begin(), m_children.end(), widget);
  if (it == m_children.end()) return;
  m_children.erase(it);
  if (m_ownsChildren) delete widget;
}

void CCompositeWidget::DeleteAllChildren() {
  std::vector<CWidget*> children;
  // The swap empties m_children first, so a child destructor that reaches back here finds no
  // half-deleted list.
  children.swap(m_children);
  if (m_ownsChildren)
    for (CWidget* child : children) delete child;
}

int CCompositeWidget::IndexOfChild(const CWidget* widget) const {
  for (size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i] == widget) return static_cast<int>(i);
  return -1;
}

CWidget* CCompositeWidget::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount())
    throw std::invalid_argument("widget child index out of range");
  return m_children[static_cast<size_t>(index)];
}
