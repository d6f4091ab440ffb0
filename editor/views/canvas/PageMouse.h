// The page canvas's mouse: clicks select pages and widgets, the close
// button of a page title, double clicks, and the drags this view starts
// (a page by its title, the selected widget).
#pragma once

#include "CanvasLayout.h"

class CPageView;

class CPageMouse {
 public:
  explicit CPageMouse(CPageView& view) : m_view(view) {}

  // A left click at a client point with the modifier keys.
  void OnLeftDown(canvas::tagCanvasPoint client, bool shift, bool control, bool alt);
  void OnLeftUp(canvas::tagCanvasPoint client);
  void OnDoubleClick(canvas::tagCanvasPoint client);
  void OnMotion(canvas::tagCanvasPoint client, bool leftDown, int dragLimitX, int dragLimitY);

  // Starts the pending drag now (the mouse left the drag rectangle).
  void StartPendingDrag();
  bool HasPendingDrag() const { return m_pendingDrag != ePendingDrag::NONE; }
  // Starts the drag of the current page's selected widget.
  void BeginItemDrag(bool shift, bool control, bool alt, canvas::tagCanvasPoint logical);
  // The drag really started, or ended without effect.
  void DoBeginDrag();
  void OnDragCancelled();
  // The drag this view started (its operation), while it runs.
  int GetDragOperation() const { return m_dragOperation; }
  // All pages closed: no press is held.
  void Reset() { m_closeButtonPressed = false; }

 private:
  CPageView& m_view;
  bool m_closeButtonPressed = false;
  int m_dragOperation = 0;
  // A press that may start a drag once the mouse leaves the drag rectangle.
  enum class ePendingDrag { NONE, ITEM, PAGE };
  ePendingDrag m_pendingDrag = ePendingDrag::NONE;
  canvas::tagCanvasPoint m_pressClient;
  canvas::tagCanvasPoint m_pressLogical;
  bool m_pressShift = false, m_pressControl = false, m_pressAlt = false;
};
