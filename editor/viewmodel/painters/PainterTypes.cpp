/*
 * Turns zoom indexes into factors, scales page values, and plans one-pixel lines and outlines as
 * filled rectangles.
 */
#include "PainterTypes.h"

#include <algorithm>
#include <cmath>

float PainterZoomFactor(int zoomIndex) {
  switch (zoomIndex) {
    case 1:
      return 0.5f;
    case 2:
      return 1.0f;
    case 3:
      return 2.0f;
    case 4:
      return 3.0f;
    case 5:
      return 4.0f;
    default:
      return 1.0f;
  }
}

int ScaleTrunc(double value, double factor) { return static_cast<int>(std::trunc(value * factor)); }

tagPixelFill LinePixels(int x1, int y1, int x2, int y2, ARGB color) {
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  return {{left, top, std::max(x1, x2) - left + 1, std::max(y1, y2) - top + 1}, color};
}

void AppendRectOutline(std::vector<tagPixelFill>& out, int x, int y, int w, int h, ARGB color) {
  if (w < 0 || h < 0) return;
  // A flat outline is one line: w = 0, h = 5 gives a single column of 6 pixels.
  if (w == 0 || h == 0) {
    out.push_back(LinePixels(x, y, x + w, y + h, color));
    return;
  }
  out.push_back(LinePixels(x, y, x + w, y, color));          // top
  out.push_back(LinePixels(x, y + h, x + w, y + h, color));  // bottom
  // The sides skip the corner rows, so no pixel is filled twice: h = 3 leaves rows y + 1 and y +
  // 2, h = 1 none.
  if (h > 1) {
    out.push_back(LinePixels(x, y + 1, x, y + h - 1, color));          // left
    out.push_back(LinePixels(x + w, y + 1, x + w, y + h - 1, color));  // right
  }
}
