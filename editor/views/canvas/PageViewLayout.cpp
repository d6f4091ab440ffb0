/*
 * Places the pages of the canvas in a grid and converts between logical coordinates, which span
 * the whole scrolled canvas, and client coordinates, which start at the window's top left corner.
 * The scroll position is not cached: GetVisibleArea reads it from the view, and the conversions,
 * visibility tests and painting build on that. Relayout brings the grid, the page origins and the
 * scroll range back in step after the zoom or the pages change. Paint and RenderToImage each shift
 * a graphics context to logical coordinates and leave the drawing to DrawCanvas.
 */
#include "PageViewLayout.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>

#include "CanvasPoints.h"
#include "PageView.h"
#include "viewmodel/widgets/PageWidget.h"

namespace {

using canvas::tagCanvasPoint;
using CRect = canvas::tagCanvasRect;

CRect ToRect(const tagCanvasRect& r) { return {r.x, r.y, r.width, r.height}; }
tagCanvasRect FromRect(const CRect& r) { return tagCanvasRect(r.x, r.y, r.width, r.height); }

}  // namespace

// ================================================================ coordinates

CRect CPageViewLayout::GetVisibleArea() const {
  // GetViewStart counts in scroll units, and the result is used here as pixels, so the view has to
  // scroll in steps of one pixel for the coordinates to agree.
  int x = 0, y = 0, w = 0, h = 0;
  m_view.GetViewStart(&x, &y);
  m_view.GetClientSize(&w, &h);
  return {x, y, w, h};
}

// With the view scrolled to (0, 300), the logical point (40, 350) becomes the client point (40,
// 50); ClientToLogical adds the same offset back.
tagCanvasPoint CPageViewLayout::LogicalToClient(tagCanvasPoint p) const {
  const CRect v = GetVisibleArea();
  return {p.x - v.x, p.y - v.y};
}

tagCanvasPoint CPageViewLayout::ClientToLogical(tagCanvasPoint p) const {
  const CRect v = GetVisibleArea();
  return {p.x + v.x, p.y + v.y};
}

CRect CPageViewLayout::LogicalRectToClient(const CRect& r) const {
  const tagCanvasPoint p = LogicalToClient(tagCanvasPoint{r.x, r.y});
  return {p.x, p.y, r.width, r.height};
}

CRect CPageViewLayout::ClientRectToLogical(const CRect& r) const {
  const tagCanvasPoint p = ClientToLogical(tagCanvasPoint{r.x, r.y});
  return {p.x, p.y, r.width, r.height};
}

void CPageViewLayout::InvalidateLogical(const CRect& r) {
  const CRect c = LogicalRectToClient(r);
  // A negative width or height is raised to 0 before it reaches the toolkit.
  m_view.RefreshRect(wxRect(c.x, c.y, std::max(c.width, 0), std::max(c.height, 0)), true);
}

// ================================================================ layout

int CPageViewLayout::ComputeColumns() {
  int w = 0, h = 0;
  m_view.GetClientSize(&w, &h);
  return m_grid.ComputeColumns(w);
}

void CPageViewLayout::UpdateScrollSizes() {
  int w = 0, h = 0;
  m_view.GetClientSize(&w, &h);
  const canvas::tagScrollSizes s = m_grid.GetScrollSizes(m_view.GetPageCount(), w, h);
  m_view.SetVirtualSize(s.totalWidth, s.totalHeight);
}

// The order matters: the thumbnail size goes into the grid before columns and slots are asked for,
// and the pages get their new origins before ScrollToPage reads the current page's position.
void CPageViewLayout::Relayout(bool keepCurrentInView) {
  const tagDimension size = CPageWidget::GetSizeAtZoom(m_view.GetZoomIndex());
  m_grid.SetThumbnailSize({size.width, size.height});
  ComputeColumns();
  for (int i = 0; i < m_view.GetPageCount(); ++i)
    m_view.GetPageWidget(i)->SetOrigin(ToPos(m_grid.GetSlotPosition(i)));
  UpdateScrollSizes();
  // The scroll range is already updated here, so a target that only the new layout can reach is
  // not cut off by the old range.
  if (keepCurrentInView && m_view.GetCurrentPage() >= 0) ScrollToPage(m_view.GetCurrentPage());
}

bool CPageViewLayout::GetVisiblePageRange(int& first, int& last) const {
  first = last = -1;
  const CRect visible = GetVisibleArea();
  // From the first page of the top row on, every page that meets the area,
  // until a page lies below it. Pages of a row scrolled out sideways do not
  // end the walk, so that the rows further down are still found.
  for (int index = m_grid.GetFirstIndexOfRowAt(visible.y); index < m_view.GetPageCount();
       ++index) {
    CPageWidget* page = m_view.GetPageWidget(index);
    if (page->GetScreenPos().y >= visible.Bottom()) break;
    if (!page->IntersectsRect(FromRect(visible))) continue;
    if (first < 0) first = index;
    last = index;
  }
  return first >= 0;
}

// Only the range of visible pages is searched, so a page scrolled out of view above or below is
// not hit. HitTestPages searches all of them; in both, the lowest index wins.
int CPageViewLayout::HitTestVisiblePages(tagCanvasPoint logical) const {
  int first = -1, last = -1;
  if (!GetVisiblePageRange(first, last)) return -1;
  for (int i = first; i <= last; ++i)
    if (m_view.GetPageWidget(i)->HitTest(ToPos(logical))) return i;
  return -1;
}

int CPageViewLayout::HitTestPages(tagCanvasPoint logical) const {
  for (int i = 0; i < m_view.GetPageCount(); ++i)
    if (m_view.GetPageWidget(i)->HitTest(ToPos(logical))) return i;
  return -1;
}

bool CPageViewLayout::IsPageVisible(int index) const {
  CPageWidget* page = m_view.GetPageWidget(index);
  // An index without a page counts as visible, so a caller that scrolls when this is false does
  // nothing for it.
  if (!page) return true;
  return page->IntersectsRect(FromRect(GetVisibleArea()));
}

bool CPageViewLayout::IsPageFullyVisible(int index) const {
  CPageWidget* page = m_view.GetPageWidget(index);
  if (!page) return true;
  // Only the rectangle from GetTitleRect has to lie inside the visible area, and it may touch the
  // edges.
  const CRect t = ToRect(page->GetTitleRect());
  const CRect v = GetVisibleArea();
  return t.x >= v.x && t.y >= v.y && t.Right() <= v.Right() && t.Bottom() <= v.Bottom();
}

void CPageViewLayout::ScrollToPage(int index) {
  CPageWidget* page = m_view.GetPageWidget(index);
  if (!page || IsPageFullyVisible(index)) return;
  const tagCanvasPoint target = m_grid.GetScrollToPageTarget(ToPoint(page->GetScreenPos()));
  m_view.Scroll(target.x, target.y);
}

void CPageViewLayout::ScrollWidgetIntoView(CWidget* widget) {
  if (!widget) return;
  const CRect visible = GetVisibleArea();
  const tagCanvasPoint pos = canvas::ScrollRectIntoView(ToRect(widget->GetRect()), visible);
  // An unchanged position means the widget is in view already, and the scroll call is spared.
  if (pos.x != visible.x || pos.y != visible.y) m_view.Scroll(pos.x, pos.y);
}

void CPageViewLayout::OnSize() {
  if (m_view.GetPageCount() > 0) {
    // The old count is read first because ComputeColumns updates the grid. Pages move only when
    // the count changes; otherwise the new window size affects just the scroll range. Passing
    // false keeps a resize from jumping to the current page.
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

void CPageViewLayout::OnWheel(int delta, bool control, bool shift) {
  if (control) {
    // Turning towards the user (negative) zooms in.
    const int index = canvas::ZoomIndexAfterWheel(m_view.GetZoomIndex(), delta);
    // At the end of the zoom range the index stays the same, and the view is left alone.
    if (index != m_view.GetZoomIndex()) m_view.SetZoomIndex(index);
    return;
  }
  int w = 0, h = 0;
  m_view.GetClientSize(&w, &h);
  const canvas::tagScrollSizes s = m_grid.GetScrollSizes(m_view.GetPageCount(), w, h);
  if (s.totalHeight <= h) return;  // no vertical scroll bar
  const CRect v = GetVisibleArea();
  // The -1 leaves the horizontal position as it is.
  m_view.Scroll(-1, canvas::ScrollYAfterWheel(v.y, delta, s.pageStepY, s.lineStepY, shift));
}

// ================================================================ painting

void CPageViewLayout::DrawCanvas(wxGraphicsContext* gc, const CRect& clip) {
  if (!gc) return;
  // Drawing order is stacking order: the insert marker lies under the pages, the drop frame over
  // its own page, and the drag feedback over everything.
  const int marker = m_view.GetInsertMarker();
  if (marker >= 0) {
    const CRect r = m_grid.GetInsertMarkerRect(marker);
    // The one-pixel red outline of a two-pixel-wide rectangle covers both
    // of its columns: a filled rectangle, exact to the pixel.
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(255, 0, 0)));
    gc->DrawRectangle(r.x, r.y, r.width, r.height);
  }
  // Every page that meets the clip (the visible area when painting, any
  // area for a picture) draws itself.
  for (int i = 0; i < m_view.GetPageCount(); ++i) {
    CPageWidget* page = m_view.GetPageWidget(i);
    if (!page->IntersectsRect(FromRect(clip))) continue;
    page->Draw(gc, FromRect(clip));
    if (i == m_view.GetHighlightedPage()) page->DrawDropFrame(gc);
  }
  const CPageDrop& drop = m_view.GetDrop();
  if (CWidget* feedback = drop.GetFeedbackWidget())
    feedback->DrawAt(gc, ToPos(drop.GetFeedbackPosition()), m_view.GetZoomFactor());
}

void CPageViewLayout::Paint() {
  // The paint DC is created and cleared before the checks below, so the paint event is answered
  // and the background filled even without a document.
  wxAutoBufferedPaintDC dc(&m_view);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE)));
  dc.Clear();
  if (!m_view.GetDocument()) return;
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  const CRect visible = GetVisibleArea();
  // The shift puts the logical corner of the visible area at the client origin: scrolled to y 300,
  // a page at logical y 320 is drawn at 20.
  gc->Translate(-visible.x, -visible.y);
  DrawCanvas(gc.get(), visible);
}

bool CPageViewLayout::RenderToImage(const CRect& area, wxImage& out) {
  if (area.width <= 0 || area.height <= 0) return false;
  wxBitmap bitmap(area.width, area.height, 24);
  {
    // The inner block ends the graphics context and then the DC, which releases the bitmap with
    // the drawing finished before it is converted.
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
