// Painting and layout of the page canvas: the grid of page thumbnails, the
// scrolled coordinates, hit tests and scrolling, and drawing the pages with
// the drag feedback.
#pragma once

#include "CanvasLayout.h"

class CPageView;
class CWidget;
class wxGraphicsContext;
class wxImage;

class CPageViewLayout {
 public:
  explicit CPageViewLayout(CPageView& view) : m_view(view) {}

  const canvas::CCanvasGrid& GetGrid() const { return m_grid; }
  canvas::CCanvasGrid& GetGrid() { return m_grid; }

  // Logical (scrolled) x, y, width, height of the visible area.
  canvas::tagCanvasRect GetVisibleArea() const;
  canvas::tagCanvasPoint LogicalToClient(canvas::tagCanvasPoint p) const;
  canvas::tagCanvasPoint ClientToLogical(canvas::tagCanvasPoint p) const;
  canvas::tagCanvasRect LogicalRectToClient(const canvas::tagCanvasRect& r) const;
  canvas::tagCanvasRect ClientRectToLogical(const canvas::tagCanvasRect& r) const;
  void InvalidateLogical(const canvas::tagCanvasRect& r);

  int ComputeColumns();
  void UpdateScrollSizes();
  void Relayout(bool keepCurrentInView);
  bool GetVisiblePageRange(int& first, int& last) const;
  int HitTestVisiblePages(canvas::tagCanvasPoint logical) const;
  int HitTestPages(canvas::tagCanvasPoint logical) const;
  bool IsPageVisible(int index) const;
  bool IsPageFullyVisible(int index) const;
  void ScrollToPage(int index);
  void ScrollWidgetIntoView(CWidget* widget);

  // The window was resized: columns and scroll sizes follow.
  void OnSize();
  // The mouse wheel: with Control it zooms, else it scrolls.
  void OnWheel(int rotation, bool control, bool shift);

  void DrawCanvas(wxGraphicsContext* gc, const canvas::tagCanvasRect& clip);
  void Paint();
  bool RenderToImage(const canvas::tagCanvasRect& area, wxImage& out);

 private:
  CPageView& m_view;
  canvas::CCanvasGrid m_grid;
};
