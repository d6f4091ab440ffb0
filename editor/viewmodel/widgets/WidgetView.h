// What a canvas widget asks of the page canvas that shows it. The canvas
// window implements it; tests use a small recording double. No wxWidgets.
#pragma once

#include <string>

#include "viewmodel/painters/PainterTypes.h"

class IWidgetView {
 public:
  virtual ~IWidgetView() = default;

  // The canvas zoom index (1 .. 5 for 0.5, 1, 2, 3, 4; anything else is 1).
  virtual int GetZoomIndex() const = 0;
  // Repaints a rectangle given in canvas pixels (the view converts it to
  // window pixels and erases the background).
  virtual void InvalidateWidgetRect(const tagCanvasRect& rect) = 0;

  // Status bar panes: position and size (clear empties them), the kind of
  // the selected element, free text.
  virtual void ShowPositionInStatusBar(int x, int y, int width, int height, bool clear) = 0;
  virtual void ShowTextInStatusBar(const std::string& text) = 0;
  virtual void ShowKindInStatusBar(int kind) = 0;

  // Asks for the system page's background to be taken again once the
  // current update ends.
  virtual void RequestRefresh() = 0;

  // Grid and border display of the canvas.
  virtual void GetGridDisplay(bool& showGrid, bool& gridOnTop) const = 0;
  virtual bool IsBorderShown() const = 0;
  // Grid shown and snapping switched on.
  virtual bool IsSnapActive() const = 0;
};
