// The pictures of the action icons, drawn once in code in both sizes: small
// plain symbols on the cyan mask colour, which becomes transparent.
#include <cmath>

#include "ActionIconOverlay.h"

namespace {

constexpr ARGB kClear = 0x00000000;
constexpr ARGB kEdge = 0xFF303030;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kRed = 0xFFD01010;
constexpr ARGB kGreen = 0xFF109030;
constexpr ARGB kBlue = 0xFF1040C0;
constexpr ARGB kYellow = 0xFFF0C020;
constexpr ARGB kPurple = 0xFF7030A0;

struct Raster {
  int n;
  std::vector<ARGB> px;
  explicit Raster(int size) : n(size), px(static_cast<size_t>(size * size), kClear) {}
  void Set(int x, int y, ARGB c) {
    if (x >= 0 && y >= 0 && x < n && y < n) px[static_cast<size_t>(y * n + x)] = c;
  }
  void Fill(int x, int y, int w, int h, ARGB c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j, c);
  }
  void Box(ARGB fill) {
    Fill(0, 0, n, n, kEdge);
    Fill(1, 1, n - 2, n - 2, fill);
  }
  void Disc(double cx, double cy, double r, ARGB c) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double dx = i + 0.5 - cx, dy = j + 0.5 - cy;
        if (dx * dx + dy * dy <= r * r) Set(i, j, c);
      }
  }
  void Line(double x1, double y1, double x2, double y2, int thick, ARGB c) {
    const int steps = n * 4;
    for (int s = 0; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const int x = static_cast<int>(std::floor(x1 + (x2 - x1) * t));
      const int y = static_cast<int>(std::floor(y1 + (y2 - y1) * t));
      Fill(x - thick / 2, y - thick / 2, thick, thick, c);
    }
  }
};

}  // namespace

tagIconPixels CActionIconOverlay::GetIconPixels(int icon, bool large) {
  const int n = large ? ACTIONICON_LARGE : ACTIONICON_SMALL;
  const int t = large ? 2 : 1;  // stroke
  Raster r(n);
  const double c = n / 2.0;
  switch (icon) {
    case ACTIONICON_NOACTION:  // a crossed-out circle: nothing happens
      r.Disc(c, c, c, kEdge);
      r.Disc(c, c, c - 1, kWhite);
      r.Line(1.5, n - 1.5, n - 1.5, 1.5, t, kRed);
      break;
    case ACTIONICON_REFERENCED:  // a target: something points here
      r.Disc(c, c, c, kEdge);
      r.Disc(c, c, c - 1, kGreen);
      r.Disc(c, c, n / 6.0 + 0.5, kWhite);
      break;
    case ACTIONICON_ALIAS:  // an arrow: a jump elsewhere
      r.Box(kBlue);
      r.Line(2, c, n - 2.5, c, t, kWhite);
      r.Line(c, 2, n - 2.5, c, t, kWhite);
      r.Line(c, n - 2.5, n - 2.5, c, t, kWhite);
      break;
    case ACTIONICON_SEVERAL:  // stacked bars: a list of actions
      r.Box(kWhite);
      for (int k = 0; k < 3; ++k)
        r.Fill(2, 2 + k * (n - 4) / 3 + (large ? 1 : 0), n - 4, t, kBlack);
      break;
    case ACTIONICON_IRCODE:  // a red beam on dark: an IR code is sent
      r.Box(kBlack);
      r.Disc(c, c, n / 4.0 + 0.5, kRed);
      break;
    case ACTIONICON_SCRIPT: {  // an "S" on purple: a script runs
      r.Box(kPurple);
      const int l = 2, rr = n - 3, top = 2, mid = n / 2, bot = n - 3;
      r.Fill(l, top, rr - l + 1, t, kWhite);
      r.Fill(l, mid - t / 2, rr - l + 1, t, kWhite);
      r.Fill(l, bot - t + 1, rr - l + 1, t, kWhite);
      r.Fill(l, top, t, mid - top, kWhite);
      r.Fill(rr - t + 1, mid, t, bot - mid, kWhite);
      break;
    }
    case ACTIONICON_MORE:  // three dots: more than there is room for
      r.Box(kYellow);
      for (int k = 0; k < 3; ++k)
        r.Fill(2 + k * (n - 4) / 3 + (large ? 1 : 0), n / 2 - t / 2, t, t, kBlack);
      break;
    default:
      return {};
  }
  return {n, std::move(r.px)};
}
