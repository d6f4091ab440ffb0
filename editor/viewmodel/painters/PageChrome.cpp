/*
 * Works out the geometry of the page frame, the title band and the grid with its border, as
 * rectangles and pixel fills ready for painting. Frame and title derive their rectangles on every
 * call from a page size and title width shared by all instances, plus their own position and zoom,
 * so a changed size takes effect at once. For the grid, ComputeGeometry places the lines from the
 * settings, and both PlanGrid and SnapToGrid build on its result.
 */
#include "PageChrome.h"

#include <memory>

namespace {
tagDimension g_pageSize{CPageChromeGeometry::DEFAULT_PAGE_WIDTH,
                        CPageChromeGeometry::DEFAULT_PAGE_HEIGHT};
// Kept apart from the page size: SetPageSize leaves it alone, and Reset sets both.
int g_titleWidth = CPageChromeGeometry::DEFAULT_PAGE_WIDTH;
std::unique_ptr<CPageGridBorder> g_gridBorder;

// Division and remainder of the grid geometry; callers make sure the divisor
// is positive.
int FloorDiv(int a, int b) {
  // C++ division truncates towards zero, so a negative quotient with a remainder needs one less:
  // -7 / 4 gives -1 and becomes -2.
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace

// Rounds down to the steps 1, 2, 3 and 4, with 0.5 for anything below 1: 2.9 becomes 2, and 7
// becomes 4.
float SnapChromeZoom(float factor) {
  if (factor < 1.0f) return 0.5f;
  if (factor < 2.0f) return 1.0f;
  if (factor < 3.0f) return 2.0f;
  if (factor < 4.0f) return 3.0f;
  return 4.0f;
}

void CPageChromeGeometry::SetPageSize(const tagDimension& size) { g_pageSize = size; }
tagDimension CPageChromeGeometry::GetPageSize() { return g_pageSize; }
void CPageChromeGeometry::SetTitleWidth(int width) { g_titleWidth = width; }
int CPageChromeGeometry::GetTitleWidth() { return g_titleWidth; }
void CPageChromeGeometry::Reset() {
  g_pageSize = {DEFAULT_PAGE_WIDTH, DEFAULT_PAGE_HEIGHT};
  g_titleWidth = DEFAULT_PAGE_WIDTH;
}

// ---- frame -----------------------------------------------------------------

tagDimension CPageFrame::GetSize() const { return {g_pageSize.width + 2, g_pageSize.height + 2}; }

// The 2 is added after scaling, so the edge stays one pixel wide on each side at any zoom.
tagDimension CPageFrame::GetScaledSize(float factor) const {
  return {ScaleTrunc(g_pageSize.width, factor) + 2, ScaleTrunc(g_pageSize.height, factor) + 2};
}

tagCanvasRect CPageFrame::GetRect() const {
  const tagDimension s = GetScaledSize(m_zoom);
  return {m_position.x, m_position.y, s.width, s.height};
}

tagCanvasRect CPageFrame::GetInnerRect() const {
  return {m_position.x + 1, m_position.y + 1, ScaleTrunc(g_pageSize.width, m_zoom),
          ScaleTrunc(g_pageSize.height, m_zoom)};
}

tagPosition CPageFrame::GetInnerOrigin() const { return {m_position.x + 1, m_position.y + 1}; }

// ---- title -----------------------------------------------------------------

tagTitleColors GetTitleColors(int state) {
  switch (state) {
    case 0:
    // State 4 is the title with its close button held down. Only the button is drawn differently,
    // so the band shares the colours of state 0.
    case 4:
      return {0xFF0A246A, 0xFFABCAF0, 0xFFFFFFFF};
    case 1:
      return {0xFF808080, 0xFFC0C0C0, 0xFFD4D0C8};
    case 2:
      return {0xFF7A96DF, 0xFFD2DFF7, 0xFFFFFFFF};
    case 3:
      return {0xFFE04B25, 0xFFFFAC9B, 0xFFFFFFFF};
    default:
      return {0xFF000000, 0xFF000000, 0xFF000000};
  }
}

tagDimension CPageTitle::GetSize() const {
  return {g_titleWidth + 2, CPageChromeGeometry::TITLE_HEIGHT};
}

tagDimension CPageTitle::GetScaledSize(float factor) const {
  return {ScaleTrunc(g_titleWidth, factor) + 2,
          ScaleTrunc(CPageChromeGeometry::TITLE_HEIGHT, factor)};
}

tagCanvasRect CPageTitle::GetRect() const {
  const tagDimension s = GetScaledSize(m_zoom);
  return {m_position.x, m_position.y, s.width, s.height};
}

bool CPageTitle::HitTest(const tagPosition& point) const {
  return GetRect().Contains(point.x, point.y);
}

// A square, two zoomed pixels in from the top and right edges. For a title of 102 x 20 at zoom 1
// the side is 20 - 4 = 16, the left edge 102 - 2 - 16 = 84 and the top 2.
tagCanvasRect CPageTitle::GetCloseButtonRect() const {
  const tagCanvasRect r = GetRect();
  const double f = m_zoom;
  const int side = static_cast<int>(r.height - 4 * f);
  const int left = static_cast<int>(r.x + r.width - 2 * f - side);
  const int top = static_cast<int>(r.y + 2 * f);
  return {left, top, side, side};
}

bool CPageTitle::HitTestCloseButton(const tagPosition& point) const {
  return GetCloseButtonRect().Contains(point.x, point.y);
}

// Gives up four zoomed pixels on the left and a full title height on the right. The same 102 x 20
// title gets a width of 78 starting at 4, so the text ends at 82, two pixels before the close
// button.
tagCanvasRect CPageTitle::GetTextRect() const {
  const tagCanvasRect r = GetRect();
  const double f = m_zoom;
  return {static_cast<int>(r.x + 4 * f), r.y, r.width - static_cast<int>(4 * f + r.height),
          r.height};
}

// The size of the text area at zoom 1, whatever the title's own zoom. Text is typeset at this size
// and then scaled into GetTextRect, so a zoom change needs no new typesetting.
tagDimension CPageTitle::GetTextBitmapSize() {
  return {g_titleWidth + 2 - (CPageChromeGeometry::TITLE_HEIGHT + 4),
          CPageChromeGeometry::TITLE_HEIGHT};
}

// ---- grid and border -------------------------------------------------------

CPageGridBorder* CPageGridBorder::GetInstance() {
  if (!g_gridBorder) g_gridBorder = std::make_unique<CPageGridBorder>();
  return g_gridBorder.get();
}

void CPageGridBorder::DestroyInstance() { g_gridBorder.reset(); }

void CPageGridBorder::SetSettings(int columns, int rows, int margin, bool showBorder) {
  m_columns = columns;
  m_rows = rows;
  m_margin = margin;
  m_showBorder = showBorder;
}

tagGridGeometry CPageGridBorder::ComputeGeometry(const tagCanvasRect& area, float factor) const {
  tagGridGeometry g;
  g.area = area;
  if (m_showBorder) {
    const int m = ScaleTrunc(m_margin, factor);
    g.area = {area.x + m, area.y + m, area.width - 2 * m, area.height - 2 * m};
  }
  // Negative counts stand for no lines (one cell), as zero does.
  const int columns = m_columns > 0 ? m_columns : 0;
  const int rows = m_rows > 0 ? m_rows : 0;
  if (g.area.width <= 0 || g.area.height <= 0) return g;  // no cells at all
  g.cellWidth = g.area.width / (columns + 1);
  g.cellHeight = g.area.height / (rows + 1);
  const int rw = g.area.width % (columns + 1);
  const int rh = g.area.height % (rows + 1);
  g.spreadX = rw > 0 ? (columns + 1) / rw + 1 : 0;
  g.spreadY = rh > 0 ? (rows + 1) / rh + 1 : 0;
  for (int k = 1; k <= columns; ++k)
    g.columns.push_back(g.area.x + k * g.cellWidth + (g.spreadX > 0 ? k / g.spreadX : 0));
  for (int j = 1; j <= rows; ++j)
    g.rows.push_back(g.area.y + j * g.cellHeight + (g.spreadY > 0 ? j / g.spreadY : 0));
  return g;
}

std::vector<tagPixelFill> CPageGridBorder::PlanGrid(const tagCanvasRect& area, float factor) const {
  std::vector<tagPixelFill> fills;
  if (m_columns <= 0 || m_rows <= 0) return fills;
  const tagGridGeometry g = ComputeGeometry(area, factor);
  const size_t dots = g.columns.size() * g.rows.size();
  fills.reserve(dots * 4);
  // An embossed dot of 2 x 2 pixels at every crossing: black top left, white
  // bottom right, grey on the other diagonal. The pixels do not overlap, so
  // they are listed colour by colour (few fills for the whole grid).
  for (int Y : g.rows)
    for (int X : g.columns) fills.push_back({{X, Y, 1, 1}, PEN_BLACK});
  for (int Y : g.rows)
    for (int X : g.columns) {
      fills.push_back({{X + 1, Y, 1, 1}, PEN_GREY});
      fills.push_back({{X, Y + 1, 1, 1}, PEN_GREY});
    }
  for (int Y : g.rows)
    for (int X : g.columns) fills.push_back({{X + 1, Y + 1, 1, 1}, PEN_WHITE});
  return fills;
}

// Does not look at m_showBorder, so the caller decides whether the border is wanted.
std::vector<tagPixelFill> CPageGridBorder::PlanBorder(const tagCanvasRect& area,
                                                      float factor) const {
  std::vector<tagPixelFill> fills;
  const int m = ScaleTrunc(m_margin, factor);
  AppendRectOutline(fills, area.x + m, area.y + m, area.width - 2 * m - 1, area.height - 2 * m - 1,
                    PEN_BLUE);
  return fills;
}

tagPosition CPageGridBorder::SnapToGrid(const tagCanvasRect& area, const tagPosition& point,
                                        float factor) const {
  // Without columns or rows no grid is drawn, so there is nothing to snap
  // to; the area's corners are no crossings.
  if (m_columns <= 0 || m_rows <= 0) return point;
  const tagGridGeometry g = ComputeGeometry(area, factor);
  const tagCanvasRect& a = g.area;
  if (point.x < a.x || point.x > a.x + a.width || point.y < a.y || point.y > a.y + a.height)
    return point;
  // An area smaller than its cell count has empty cells: nothing to snap to.
  if (g.cellWidth <= 0 || g.cellHeight <= 0) return point;
  const int c = FloorDiv(point.x - a.x, g.cellWidth);
  const int r = FloorDiv(point.y - a.y, g.cellHeight);
  const int left = a.x + c * g.cellWidth;
  const int top = a.y + r * g.cellHeight;
  tagPosition snapped;
  // The nearer edge of the evenly spaced cell wins, and a tie goes to the left or top: with cells
  // 10 wide, 35 goes to 30 and 36 to 40.
  snapped.x = (left + g.cellWidth - point.x) < (point.x - left) ? left + g.cellWidth : left;
  snapped.y = (top + g.cellHeight - point.y) < (point.y - top) ? top + g.cellHeight : top;
  if (g.spreadX > 0) snapped.x += c / g.spreadX;
  if (g.spreadY > 0) snapped.y += r / g.spreadY;
  return snapped;
}
