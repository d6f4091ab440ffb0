/*
 * Turns zoom indices, page sizes and mouse positions into thumbnail slots, pixel positions and
 * scroll offsets, all in integer pixels after scaling. The grid object carries state between
 * calls: the thumbnail size has to be set first, then ComputeColumns stores the column count that
 * the slot, scroll and hit-test methods read. Both have to be renewed when the zoom or the client
 * width changes, or those methods answer for the old layout. The free functions keep no state and
 * work from their arguments alone.
 */
#include "CanvasLayout.h"

#include <algorithm>
#include <cmath>

#include "services/CommandIds.h"
#include "viewmodel/painters/PainterTypes.h"

namespace canvas {

// The widgets and painters keep the one zoom table and truncation rule.
float GetZoomFactorOfIndex(int zoomIndex) { return PainterZoomFactor(zoomIndex); }
// The leading :: selects the global function; without it this function would call itself without
// end.
int ScaleTrunc(int value, float factor) { return ::ScaleTrunc(value, factor); }

int GetZoomCommandOfIndex(int zoomIndex) {
  switch (zoomIndex) {
    case 1:
      return ID_ZOOM_50;
    case 2:
      return ID_ZOOM_100;
    case 3:
      return ID_ZOOM_200;
    case 4:
      return ID_ZOOM_300;
    case 5:
      return ID_ZOOM_400;
    default:
      return 0;
  }
}

int GetZoomIndexOfCommand(int command) {
  for (int i = 1; i <= 5; ++i)
    if (GetZoomCommandOfIndex(i) == command) return i;
  return 0;
}

int GetCheckedZoomCommand(int zoomIndex) {
  if (zoomIndex == 1 || zoomIndex == 3 || zoomIndex == 4 || zoomIndex == 5)
    return GetZoomCommandOfIndex(zoomIndex);
  return ID_ZOOM_100;
}


// Rounds down to a step, so 2.5 gives 2.0, except that anything below 0.5 is raised to 0.5.
float SnapChromeFactor(float factor) {
  if (factor < 1.0f) return 0.5f;
  if (factor < 2.0f) return 1.0f;
  if (factor < 3.0f) return 2.0f;
  if (factor < 4.0f) return 3.0f;
  return 4.0f;
}

// With the default page at factor 1 the width is 640 + 2 = 642 and the height 32 + 482 - 1 = 513.
tagCanvasSize GetThumbnailSize(float factor, int pageWidth, int pageHeight, int titleHeight) {
  const float f = SnapChromeFactor(factor);
  const int titleW = ScaleTrunc(pageWidth, f) + 2;
  const int titleH = ScaleTrunc(titleHeight, f);
  const int frameH = ScaleTrunc(pageHeight, f) + 2;
  return {titleW, titleH + frameH - 1};
}

int CCanvasGrid::ComputeColumns(int clientWidth) {
  const int step = m_columnSpacing + m_thumbnailWidth;
  // One gap is added to the client width because n columns have only n - 1 gaps between them. With
  // thumbnails of 642 and gaps and margin of 20, two columns fill 1324 pixels; the - 1 asks for
  // one more, so 1325 gives 2 and 1324 gives 1.
  int columns = step > 0 ? (m_columnSpacing + clientWidth - m_leftMargin - 1) / step : 1;
  m_columns = std::max(1, columns);
  return m_columns;
}

tagCanvasPoint CCanvasGrid::GetSlotPosition(int index) const {
  const int columns = std::max(1, m_columns);
  const int column = index % columns;
  const int row = index / columns;
  return {m_leftMargin + column * (m_thumbnailWidth + m_columnSpacing),
          m_topMargin + row * (m_thumbnailHeight + m_rowSpacing)};
}

tagScrollSizes CCanvasGrid::GetScrollSizes(int pageCount, int clientWidth, int clientHeight) const {
  const int columns = std::max(1, m_columns);
  const int rows = pageCount <= 0 ? 0 : (pageCount + columns - 1) / columns;
  const int shownColumns = std::min(std::max(pageCount, 0), columns);
  tagScrollSizes s;
  s.totalWidth = m_leftMargin + shownColumns * (m_thumbnailWidth + m_columnSpacing);
  s.totalHeight = rows * (m_thumbnailHeight + m_rowSpacing) + m_topMargin;
  s.pageStepX = std::max(1, m_thumbnailWidth + m_columnSpacing);
  s.pageStepY = std::max(1, m_thumbnailHeight + m_rowSpacing);
  s.lineStepX = std::max(1, s.pageStepX / 10);
  s.lineStepY = std::max(1, s.pageStepY / 10);
  // An axis whose content fits gets steps of 1. This has to follow the line steps, which are
  // derived from the real page steps.
  if (s.totalWidth <= clientWidth) s.pageStepX = s.lineStepX = 1;
  if (s.totalHeight <= clientHeight) s.pageStepY = s.lineStepY = 1;
  return s;
}

int CCanvasGrid::GetInsertSlotAt(tagCanvasPoint point, int pageCount) const {
  const int colStep = m_columnSpacing + m_thumbnailWidth;
  const int rowStep = m_rowSpacing + m_thumbnailHeight;
  // Half a gap is added so that the slot changes in the middle of a gap: with a step of 662, x =
  // 671 gives column 0 and x = 672 column 1. A point just right of the last column runs on into
  // the first slot of the next row.
  int column = colStep > 0 ? (m_columnSpacing / 2 + point.x - m_leftMargin) / colStep : 0;
  int row = rowStep > 0 ? (m_rowSpacing / 2 + point.y - m_topMargin) / rowStep : 0;
  column = std::max(column, 0);
  row = std::max(row, 0);
  const int slot = column + row * std::max(1, m_columns);
  return std::clamp(slot, 0, std::max(pageCount, 0));
}

tagCanvasRect CCanvasGrid::GetInsertMarkerRect(int slot) const {
  const tagCanvasPoint p = GetSlotPosition(slot);
  return {p.x - m_columnSpacing / 2, p.y, 2, m_thumbnailHeight};
}

int CCanvasGrid::GetFirstIndexOfRowAt(int visibleTop) const {
  const int rowStep = m_rowSpacing + m_thumbnailHeight;
  if (rowStep <= 0) return 0;
  // Adding the gap makes a row count as passed once its last pixel has scrolled off. The result is
  // not limited by a page count, which this method does not know.
  const int row = (m_rowSpacing + visibleTop - m_topMargin) / rowStep;
  return std::max(0, row * std::max(1, m_columns));
}

tagCanvasPoint CCanvasGrid::GetScrollToPageTarget(tagCanvasPoint pagePosition) const {
  int y = pagePosition.y - m_rowSpacing + 1;
  if (y < m_topMargin) y = 0;
  return {0, y};
}

tagCanvasPoint ScrollRectIntoView(const tagCanvasRect& w, const tagCanvasRect& v) {
  tagCanvasPoint pos{v.x, v.y};
  if (w.Intersects(v)) return pos;
  // Each axis moves on its own and by the least amount: a widget at y = 700 under a view 500 high
  // gives 201, which shows just its first pixel row.
  if (w.y >= v.Bottom())
    pos.y = w.y - v.height + 1;
  else if (w.Bottom() <= v.y)
    pos.y = w.Bottom() - 1;
  if (w.x >= v.Right())
    pos.x = w.x - v.width + 1;
  else if (w.Right() <= v.x)
    pos.x = w.Right() - 1;
  pos.x = std::max(pos.x, 0);
  pos.y = std::max(pos.y, 0);
  return pos;
}

int ZoomIndexAfterWheel(int zoomIndex, int delta) {
  if (delta < 0) return std::min(5, std::max(1, zoomIndex + 1));
  if (delta > 0) return std::max(1, std::min(5, zoomIndex - 1));
  return zoomIndex;
}

int ScrollYAfterWheel(int y, int delta, int pageStep, int lineStep, bool shift) {
  const int notches = delta / 120;  // truncates toward zero
  const int step = shift ? lineStep : pageStep;
  return std::max(0, y - notches * step);
}

int GetPageMoveTarget(int current, int slot, int pageCount) {
  if (current < 0 || current >= pageCount) return -1;
  if (slot < 0 || slot > pageCount || slot == current) return -1;
  // Slots are counted with the page still in place, and taking it out shifts the later ones down
  // by one. Moving page 1 to slot 4 therefore gives index 3, and slot 2 gives 1, which is no move.
  int target = slot > current ? slot - 1 : slot;
  if (target == current) return -1;
  return target;
}

tagCanvasRect GetFeedbackRect(tagCanvasPoint point, tagCanvasPoint hotSpot, tagCanvasSize size,
                              int sourceZoomIndex, int viewZoomIndex) {
  tagCanvasRect r{point.x - hotSpot.x, point.y - hotSpot.y, size.width, size.height};
  // Equal zoom indices skip the scaling. Otherwise each value is truncated separately: from index
  // 3 to index 2 the ratio is 0.5, so a hot spot of 15 becomes 7.
  if (sourceZoomIndex != viewZoomIndex) {
    const float ratio = GetZoomFactorOfIndex(viewZoomIndex) / GetZoomFactorOfIndex(sourceZoomIndex);
    r.x = point.x - ScaleTrunc(hotSpot.x, ratio);
    r.y = point.y - ScaleTrunc(hotSpot.y, ratio);
    r.width = ScaleTrunc(size.width, ratio);
    r.height = ScaleTrunc(size.height, ratio);
  }
  return r;
}

}  // namespace canvas
