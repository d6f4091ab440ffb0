// The page canvas as a drop target: feedback of a dragged widget, the
// insert marker of a page dragged by its title, the hovered page, and the
// command a drop builds.
#pragma once

#include "CanvasLayout.h"
#include "services/dnd/DragObject.h"

class CPageView;
class CWidget;

class CPageDrop {
 public:
  explicit CPageDrop(CPageView& view) : m_view(view) {}

  bool CanDrop(COleDragObject* data, tagDropPoint point);
  void DragAt(COleDragObject* data, tagDropPoint point, bool enter);
  void DoDragLeave();
  bool DoDrop(COleDragObject* data, tagDropPoint point);

  int GetInsertMarker() const { return m_insertMarker; }
  int GetHoveredPage() const { return m_hoveredPage; }
  CWidget* GetFeedbackWidget() const { return m_feedbackWidget; }
  canvas::tagCanvasRect GetFeedbackRect() const { return m_feedbackRect; }
  canvas::tagCanvasPoint GetFeedbackPosition() const { return m_feedbackPosition; }

  // The page at index closes: the feedback may show one of its widgets and
  // the hovered page's index moves.
  void OnPageClosed(int index);
  // All pages closed.
  void Reset();

 private:
  void EraseFeedback();
  void EraseMarker();

  CPageView& m_view;
  int m_insertMarker = -1;
  int m_hoveredPage = -1;
  canvas::tagCanvasRect m_feedbackRect;
  CWidget* m_feedbackWidget = nullptr;
  canvas::tagCanvasPoint m_feedbackPosition;
};
