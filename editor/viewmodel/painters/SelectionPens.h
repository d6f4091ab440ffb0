// One-pixel selection and drop-target markers around canvas widgets.
#pragma once

#include <vector>

#include "PainterTypes.h"

// Marker kinds: 1 drop-target highlight, 2 selected (not primary), 3 primary.
enum enumMarkerKind : int {
  MARKER_HIGHLIGHT = 1,
  MARKER_SELECTED = 2,
  MARKER_PRIMARY = 3,
};

class CSelectionPens {
 public:
  static constexpr ARGB PEN_RED = 0xFFFF0000;    // kinds 1 and 3
  static constexpr ARGB PEN_BLUE = 0xFF0000FF;   // kind 2
  static constexpr ARGB PEN_WHITE = 0xFFFFFFFF;  // inner line

  static CSelectionPens* GetInstance();
  static void DestroyInstance();

  CSelectionPens() = default;
  virtual ~CSelectionPens() = default;

  // Outer line by kind (a vertical line when w <= 1, a rectangle when h > 1,
  // else a horizontal line; none for an unknown kind), then the white inner
  // rectangle (x + 1, y + 1, w - 2, h - 2) when both are positive.
  static std::vector<tagPixelFill> PlanMarker(int x, int y, int width, int height, int kind);

  // Returns 0.
  int DrawMarker(wxGraphicsContext* gc, int x, int y, int width, int height, int kind) const;
};

// Paints planned pixel runs exactly (no antialiasing); defined in the wx
// library.
int FillPixels(wxGraphicsContext* gc, const std::vector<tagPixelFill>& fills);
