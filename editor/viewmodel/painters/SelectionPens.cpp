/*
 * Plans markers as lists of pixel runs, so the geometry needs no graphics context, and owns one
 * shared instance. GetInstance creates it on demand; DestroyInstance leaves earlier pointers
 * dangling, and a later GetInstance makes a new one.
 */
#include "SelectionPens.h"

#include <memory>

namespace {
std::unique_ptr<CSelectionPens> g_pens;
}

CSelectionPens* CSelectionPens::GetInstance() {
  if (!g_pens) g_pens = std::make_unique<CSelectionPens>();
  return g_pens.get();
}

void CSelectionPens::DestroyInstance() { g_pens.reset(); }

std::vector<tagPixelFill> CSelectionPens::PlanMarker(int x, int y, int w, int h, int kind) {
  std::vector<tagPixelFill> fills;
  ARGB pen = 0;
  bool outer = true;
  switch (kind) {
    case MARKER_HIGHLIGHT:
    case MARKER_PRIMARY:
      pen = PEN_RED;
      break;
    case MARKER_SELECTED:
      pen = PEN_BLUE;
      break;
    default:
      outer = false;
      break;
  }
  if (outer) {
    if (w <= 1)
      fills.push_back(LinePixels(x, y, x, y + h, pen));
    else if (h > 1)
      AppendRectOutline(fills, x, y, w, h, pen);
    else
      fills.push_back(LinePixels(x, y, x + w, y, pen));
  }
  // An unknown kind still gets this line; a 2-pixel side leaves no room for it.
  if (w - 2 > 0 && h - 2 > 0) AppendRectOutline(fills, x + 1, y + 1, w - 2, h - 2, PEN_WHITE);
  return fills;
}
