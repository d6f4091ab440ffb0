// Geometry of the page canvas: zoom table, the grid of page thumbnails,
// scroll sizes, insert slots for page moves and the scrolling rules. No
// wxWidgets here, so that the layout is tested without a display.
#pragma once

namespace canvas {

// Zoom index 1..5 stands for 0.5, 1, 2, 3 and 4; any other index for 1.
float GetZoomFactorOfIndex(int zoomIndex);
// The menu command that selects a zoom index (ID_ZOOM_50 .. ID_ZOOM_400), 0 for
// an index outside 1..5.
int GetZoomCommandOfIndex(int zoomIndex);
// The zoom index of a zoom menu command, 0 when it is none.
int GetZoomIndexOfCommand(int command);
// The command checked in the view menu for a zoom index: any index that is
// not 1, 3, 4 or 5 checks the 1.0 command.
int GetCheckedZoomCommand(int zoomIndex);

// A product of a page value and the zoom factor, truncated toward zero.
int ScaleTrunc(int value, float factor);

struct tagCanvasPoint {
  int x = 0;
  int y = 0;
  bool operator==(const tagCanvasPoint&) const = default;
};
struct tagCanvasSize {
  int width = 0;
  int height = 0;
  bool operator==(const tagCanvasSize&) const = default;
};
// x, y, width, height.
struct tagCanvasRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const tagCanvasRect&) const = default;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  // Strict overlap: rectangles that only touch do not intersect.
  bool Intersects(const tagCanvasRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
  bool Contains(tagCanvasPoint p) const {
    return x <= p.x && p.x < x + width && y <= p.y && p.y < y + height;
  }
};

// Size of one page thumbnail at a zoom factor: the page frame (page size
// plus a one-pixel edge each side) below the title band, the two
// overlapping by one pixel. The chrome snaps the factor to its steps.
float SnapChromeFactor(float factor);
tagCanvasSize GetThumbnailSize(float factor, int pageWidth = 640, int pageHeight = 480,
                               int titleHeight = 32);

struct tagScrollSizes {
  int totalWidth = 0;
  int totalHeight = 0;
  int pageStepX = 1;
  int pageStepY = 1;
  int lineStepX = 1;
  int lineStepY = 1;
  bool operator==(const tagScrollSizes&) const = default;
};

// The grid of page thumbnails in logical (scrolled) pixels.
class CCanvasGrid {
 public:
  int m_topMargin = 40;
  int m_leftMargin = 20;
  int m_rowSpacing = 20;
  int m_columnSpacing = 20;
  int m_thumbnailWidth = 0;
  int m_thumbnailHeight = 0;
  int m_columns = 1;

  void SetThumbnailSize(tagCanvasSize size) {
    m_thumbnailWidth = size.width;
    m_thumbnailHeight = size.height;
  }
  // Thumbnails per row for a client width, at least 1; also stored.
  int ComputeColumns(int clientWidth);
  tagCanvasPoint GetSlotPosition(int index) const;
  tagScrollSizes GetScrollSizes(int pageCount, int clientWidth, int clientHeight) const;
  // Slot before which a dragged page is inserted, clamped to 0..page count.
  int GetInsertSlotAt(tagCanvasPoint point, int pageCount) const;
  // The red two-pixel marker in the gap left of a slot.
  tagCanvasRect GetInsertMarkerRect(int slot) const;
  // Index of the first page of the row at the top of the visible area (0
  // when negative).
  int GetFirstIndexOfRowAt(int visibleTop) const;
  // Scroll target that shows a page whose title band is not wholly visible.
  tagCanvasPoint GetScrollToPageTarget(tagCanvasPoint pagePosition) const;
};

// New scroll position that brings a widget just into view; unchanged when
// the widget overlaps the visible area at all.
tagCanvasPoint ScrollRectIntoView(const tagCanvasRect& widget, const tagCanvasRect& visible);

// Mouse wheel with Control: negative delta zooms in, positive zooms out,
// stopping at the ends.
int ZoomIndexAfterWheel(int zoomIndex, int delta);
// Mouse wheel without Control: the vertical scroll position after the
// wheel (delta / 120 notches, truncated toward zero), not below 0.
int ScrollYAfterWheel(int y, int delta, int pageStep, int lineStep, bool shift);

// A page move in the view's order: the index the current page moves to
// for an insert slot, or -1 when the move is refused (no current page,
// slot outside 0..count, onto its own slot or the one right after it).
int GetPageMoveTarget(int current, int slot, int pageCount);

// Drag feedback: the dragged widget's rectangle placed at point minus hot
// spot, scaled by this view's factor over the source view's when their
// zoom indices differ.
tagCanvasRect GetFeedbackRect(tagCanvasPoint point, tagCanvasPoint hotSpot,
                              tagCanvasSize widgetSize, int sourceZoomIndex, int viewZoomIndex);

}  // namespace canvas
