/*
 * Turns a display's resolution and physical size into window-pixel factors, then derives from them
 * where the remote's parts lie and which pixels form the window. ComputeSkinScale comes first; its
 * result feeds both ComputeSkinLayout and CSkinShape, which must get the same scale for picture
 * and outline to match. Picture, screen and keys are rounded to the nearest pixel, while close
 * button, tab and outline are cut off.
 */
#include "SkinGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/datamodel/Enumerations.h"

namespace {
// Rounds a positive window coordinate as the window set-up does: add a half
// and cut off.
int RoundUp(double v) { return static_cast<int>(v + 0.5); }
int Trunc(double v) { return static_cast<int>(v); }

float PixelsPerMm(int pixels, int millimetres) {
  // A display that does not know its size still needs a scale: 96 dpi.
  if (pixels <= 0 || millimetres <= 0) return 96.0f / 25.4f;
  return static_cast<float>(pixels) / static_cast<float>(millimetres);
}
}  // namespace

tagSkinScale ComputeSkinScale(int pixelsX, int millimetresX, int pixelsY, int millimetresY) {
  tagSkinScale s;
  // 1920 pixels over 508 mm are 3.78 pixels per mm; times 75 mm over 586.67 picture pixels gives
  // about 0.483. Each axis has its own factor.
  s.x = PixelsPerMm(pixelsX, millimetresX) * REMOTE_SCREEN_MM_X / SKIN_SCREEN_WIDTH;
  s.y = PixelsPerMm(pixelsY, millimetresY) * REMOTE_SCREEN_MM_Y / SKIN_SCREEN_HEIGHT;
  return s;
}

tagSkinLayout ComputeSkinLayout(const tagSkinScale& scale) {
  const double sx = scale.x, sy = scale.y;
  tagSkinLayout l;
  l.scale = scale;
  l.width = RoundUp(SKIN_WIDTH * sx);
  l.height = RoundUp(SKIN_HEIGHT * sy);
  const int left = RoundUp(SKIN_SCREEN_X * sx), top = RoundUp(SKIN_SCREEN_Y * sy);
  // The far edges are rounded themselves and the size is the difference: at 0.483 left is 99 and
  // right 383, so the width is 284, where rounding the width alone would give 283.
  const int right = RoundUp(sx * (SKIN_SCREEN_WIDTH + SKIN_SCREEN_X));
  const int bottom = RoundUp(sy * (SKIN_SCREEN_Y + SKIN_SCREEN_HEIGHT));
  l.screen = {left, top, right - left, bottom - top};
  // Only the position scales; the button stays 16 x 14 window pixels.
  l.close = {Trunc(15 * sx), Trunc(25 * sy), 16, 14};
  l.tab = tagPosition(Trunc(25 * sx), Trunc(SKIN_HEIGHT * sy));
  for (const tagSkinKey& k : SkinKeys())
    l.keys.push_back({RoundUp(k.x * sx), RoundUp(k.y * sy), RoundUp(k.width * sx),
                      RoundUp(k.height * sy)});
  return l;
}

CSkinShape::CSkinShape(const tagSkinScale& scale) {
  const double sx = scale.x, sy = scale.y;
  auto X = [sx](double v) { return Trunc(v * sx); };
  auto Y = [sy](double v) { return Trunc(v * sy); };
  // The body, the ear at the top right, the post at the top left (rounded
  // and square), and the tab below the picture that carries the hint text.
  m_rects.push_back({X(0), Y(8), X(1204), Y(767), X(50), Y(50)});
  m_rects.push_back({X(1150), Y(8), X(1212), Y(55), X(25), Y(20)});
  m_rects.push_back({X(45), Y(0), X(100), Y(20), X(20), Y(20)});
  // A zero ellipse makes InRoundRect treat this as a plain rectangle.
  m_rects.push_back({X(45), Y(3), X(100), Y(15), 0, 0});
  const int tabX = X(25), tabY = Y(750);
  m_rects.push_back({tabX, tabY, tabX + SKIN_TAB_WIDTH, tabY + SKIN_TAB_HEIGHT, X(10), Y(10)});
  const double poly[][2] = {{1186, 27}, {1209, 27}, {1209, 55}, {1204, 66}, {1190, 66}};
  for (const auto& p : poly)
    m_polygon.push_back({static_cast<float>(X(p[0])), static_cast<float>(Y(p[1]))});
  for (const RoundRect& r : m_rects) {
    m_width = std::max(m_width, r.right);
    m_height = std::max(m_height, r.bottom);
  }
  for (const tagPointF& p : m_polygon) {
    m_width = std::max(m_width, static_cast<int>(p.x));
    m_height = std::max(m_height, static_cast<int>(p.y));
  }
}

// Moves the pixel's centre to the nearest corner centre and measures that distance in radii. In a
// box at (0, 0) with a 20 x 20 ellipse, pixel (0, 0) gives 0.95² + 0.95² = 1.8 and is out; (3, 3)
// gives 0.845 and is in.
bool CSkinShape::InRoundRect(const RoundRect& r, int x, int y) {
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
  const double rx = r.ellipseWidth / 2.0, ry = r.ellipseHeight / 2.0;
  if (rx <= 0 || ry <= 0) return true;
  // Only the four corner boxes are cut by the ellipse.
  const double px = x + 0.5, py = y + 0.5;
  double cx = px, cy = py;
  if (px < r.left + rx) cx = r.left + rx;
  else if (px > r.right - rx) cx = r.right - rx;
  if (py < r.top + ry) cy = r.top + ry;
  else if (py > r.bottom - ry) cy = r.bottom - ry;
  const double dx = (px - cx) / rx, dy = (py - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

bool CSkinShape::InPolygon(int x, int y) const {
  // Non-zero winding rule at the pixel's centre.
  const double px = x + 0.5, py = y + 0.5;
  int winding = 0;
  const size_t n = m_polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const tagPointF& a = m_polygon[i];
    const tagPointF& b = m_polygon[(i + 1) % n];
    const double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
    // One end of each edge counts and the other does not, so a vertex shared by two edges is not
    // counted twice and level edges add nothing.
    if (a.y <= py) {
      if (b.y > py && cross > 0) ++winding;
    } else if (b.y <= py && cross < 0) {
      --winding;
    }
  }
  return winding != 0;
}

bool CSkinShape::Contains(int x, int y) const {
  for (const RoundRect& r : m_rects)
    if (InRoundRect(r, x, y)) return true;
  return InPolygon(x, y);
}
