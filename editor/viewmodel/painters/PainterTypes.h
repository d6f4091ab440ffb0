// Small value types shared by the canvas painters. Headless: the drawing
// members of the painter classes take a wxGraphicsContext that is only
// forward-declared here and are defined in the wx library
// (editor_viewmodel_painters).
#pragma once

#include <cstdint>
#include <vector>

#include "model/datamodel/ValueTypes.h"

class wxGraphicsContext;

using ARGB = std::uint32_t;  // alpha << 24 | red << 16 | green << 8 | blue

// Results of the painting operations: 0 when painting went through.
enum enumPaintStatus : int {
  PAINT_OK = 0,
  PAINT_GENERIC_ERROR = 1,
  PAINT_INVALID_PARAMETER = 2,
};

// A rectangle on the canvas as x, y, width, height (canvas pixels).
struct tagCanvasRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  tagCanvasRect() = default;
  tagCanvasRect(int px, int py, int w, int h) : x(px), y(py), width(w), height(h) {}
  bool operator==(const tagCanvasRect&) const = default;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Contains(int px, int py) const {
    return x <= px && px < x + width && y <= py && py < y + height;
  }
};

// One run of pixels painted in one colour: the painters plan their one-pixel
// lines as such rectangles so that every pixel is exact (no antialiasing).
struct tagPixelFill {
  tagCanvasRect rect;
  ARGB color = 0;
  bool operator==(const tagPixelFill&) const = default;
};

struct tagPointF {
  float x = 0;
  float y = 0;
  bool operator==(const tagPointF&) const = default;
};

struct tagRectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// Canvas zoom index to factor: 1 -> 0.5, 2 -> 1, 3 -> 2, 4 -> 3, 5 -> 4,
// any other index 1.0.
float PainterZoomFactor(int zoomIndex);

// Page value times factor, truncated toward zero.
int ScaleTrunc(double value, double factor);

// The pixels a one-pixel pen covers for a line between two points that share
// x or y (both end points included).
tagPixelFill LinePixels(int x1, int y1, int x2, int y2, ARGB color);
// The four sides of a one-pixel rectangle outline (x, y, w, h): the pen
// covers columns x .. x + w and rows y .. y + h.
void AppendRectOutline(std::vector<tagPixelFill>& out, int x, int y, int w, int h, ARGB color);
