/*
 * Handles drags over the canvas and turns a drop into an executed command or a page move. CanDrop
 * answers whether a place takes the payload, DragAt draws the feedback and tracks the hovered
 * page, and DoDragLeave or DoDrop takes these traces away again. A page dragged by its title goes
 * its own way with an insert marker between pages, while other payloads are passed to the page
 * under the pointer. The marker, hovered page and feedback rectangle live across calls, with -1 or
 * an empty rectangle for none. Areas are invalidated from the old values before these are
 * overwritten.
 */
#include "PageDrop.h"

#include <wx/utils.h>

#include "CanvasPoints.h"
#include "PageView.h"
#include "model/undoredo/Command.h"
#include "viewmodel/widgets/PageWidget.h"

namespace {

using canvas::tagCanvasPoint;
using CRect = canvas::tagCanvasRect;

// The payload here is the drop target's own copy: a gallery button's
// meaning follows the keys held now.
void FollowKeysHeldNow(COleDragObject* data) {
  // The result is written back into the payload, so a later call with the same payload starts from
  // the operation left here. CanDrop, DragAt and DoDrop call this before they read m_operation.
  data->m_operation =
      canvas::GalleryButtonDropOperation(data->m_operation, wxGetMouseState().ShiftDown());
}

}  // namespace

void CPageDrop::OnPageClosed(int index) {
  // The drag feedback may show a widget of the closed page.
  m_feedbackWidget = nullptr;
  // Pages behind the closed one move down by one. With page 3 hovered, closing page 1 makes it 2,
  // closing page 3 makes it -1, and closing page 5 leaves it at 3.
  if (m_hoveredPage == index)
    m_hoveredPage = -1;
  else if (m_hoveredPage > index)
    --m_hoveredPage;
}

void CPageDrop::Reset() {
  m_feedbackWidget = nullptr;
  m_hoveredPage = m_insertMarker = -1;
}

void CPageDrop::EraseFeedback() {
  // The area is one unit larger than the rectangle on the right and bottom, so a 100 by 40
  // feedback invalidates 101 by 41. DragAt invalidates with the same margin; keep the two alike.
  if (!m_feedbackRect.IsEmpty())
    m_view.InvalidateLogical(
        {m_feedbackRect.x, m_feedbackRect.y, m_feedbackRect.width + 1, m_feedbackRect.height + 1});
  m_feedbackRect = {};
  m_feedbackWidget = nullptr;
}

void CPageDrop::EraseMarker() {
  if (m_insertMarker < 0) return;
  // The area is computed from the marker's index, so it has to be invalidated before the index is
  // forgotten.
  m_view.InvalidateLogical(m_view.GetInsertMarkerRect(m_insertMarker));
  m_insertMarker = -1;
}

bool CPageDrop::CanDrop(COleDragObject* data, tagDropPoint point) {
  if (!data) return false;
  FollowKeysHeldNow(data);
  const bool fromHere = data->m_sourceWindow == static_cast<wxWindow*>(&m_view);
  // A page can be moved by its title within its own view alone, and there any point will do, even
  // one beside the pages.
  if (data->m_operation == canvas::DRAG_PAGE_BY_TITLE) return fromHere;
  const tagCanvasPoint logical = m_view.ClientToLogical({point.x, point.y});
  const int index = m_view.HitTestPages(logical);
  if (index < 0) return false;
  return m_view.GetPageWidget(index)->CanAcceptDrop(data, ToPos(logical));
}

void CPageDrop::DragAt(COleDragObject* data, tagDropPoint point, bool enter) {
  if (!data) return;
  FollowKeysHeldNow(data);
  const tagCanvasPoint logical = m_view.ClientToLogical({point.x, point.y});
  const bool fromHere = data->m_sourceWindow == static_cast<wxWindow*>(&m_view);
  if (canvas::ShowsDragFeedback(data->m_operation, fromHere) && data->m_widget) {
    auto* widget = static_cast<CWidget*>(data->m_widget);
    const tagDimension size = widget->GetScreenSize();
    CRect rect =
        canvas::GetFeedbackRect(logical, {data->m_hotSpotX, data->m_hotSpotY},
                                {size.width, size.height}, data->m_zoomIndex, m_view.GetZoomIndex());
    // SnapRect moves the four edges in place, and the size is then taken from them again. Edges
    // 103 and 153 snapped to 100 and 150 give x 100 and width 50. Away from the pages there is
    // nothing to snap to and the rectangle stays as computed.
    if (m_view.IsSnapActive()) {
      if (CPageWidget* page = m_view.GetPageWidget(m_view.HitTestPages(logical))) {
        int left = rect.x, top = rect.y, right = rect.Right(), bottom = rect.Bottom();
        page->SnapRect(left, top, right, bottom);
        rect = {left, top, right - left, bottom - top};
      }
    }
    // Both the old and the new place are invalidated, and a pointer move that leaves the snapped
    // rectangle unchanged causes neither.
    if (!(rect == m_feedbackRect)) {
      if (!m_feedbackRect.IsEmpty())
        m_view.InvalidateLogical({m_feedbackRect.x, m_feedbackRect.y, m_feedbackRect.width + 1,
                                  m_feedbackRect.height + 1});
      m_view.InvalidateLogical({rect.x, rect.y, rect.width + 1, rect.height + 1});
    }
    m_feedbackRect = rect;
    m_feedbackWidget = widget;
    m_feedbackPosition = {rect.x, rect.y};
  }
  if (data->m_operation == canvas::DRAG_PAGE_BY_TITLE) {
    if (!fromHere) return;
    const int slot = m_view.GetInsertSlotAt(logical);
    if (slot != m_insertMarker) {
      // EraseMarker works from the old slot, so it runs before the new one is stored.
      EraseMarker();
      m_insertMarker = slot;
      m_view.InvalidateLogical(m_view.GetInsertMarkerRect(slot));
    }
    return;
  }
  const int index = m_view.HitTestPages(logical);
  // A drag that enters starts without a hovered page. Otherwise the page just left loses its
  // highlight before the new one is asked, so that two pages are not lit at once.
  if (enter) {
    m_hoveredPage = -1;
  } else if (index != m_hoveredPage && m_hoveredPage >= 0) {
    if (CPageWidget* old = m_view.GetPageWidget(m_hoveredPage)) old->ClearDropHighlight();
    if (m_view.GetHighlightedPage() == m_hoveredPage) m_view.SetHighlightedPage(-1);
    m_hoveredPage = -1;
  }
  if (CPageWidget* page = m_view.GetPageWidget(index)) {
    bool pageLevel = false;
    // Here enter means entering the canvas, not a page: a page reached from its neighbour during
    // the same drag gets DragOverAt.
    const bool accepted = enter ? page->DragEnterAt(data, ToPos(logical), pageLevel)
                                : page->DragOverAt(data, ToPos(logical), pageLevel);
    if (accepted) {
      m_hoveredPage = index;
      if (pageLevel) m_view.SetHighlightedPage(index);
    }
  }
  m_view.Repaint();
}

void CPageDrop::DoDragLeave() {
  // This has to be worked out first, because the steps below reset the members it reads.
  const bool erased = m_insertMarker >= 0 || m_feedbackWidget || m_hoveredPage >= 0 ||
                      m_view.GetHighlightedPage() >= 0;
  EraseMarker();
  EraseFeedback();
  if (CPageWidget* page = m_view.GetPageWidget(m_hoveredPage)) page->ClearDropHighlight();
  m_hoveredPage = -1;
  // While this view drags a page by its title, the highlight marks the dragged page
  // (CPageMouse::DoBeginDrag) and has to survive the pointer leaving the canvas. DoDrop or
  // OnDragCancelled removes it.
  if (m_view.GetMouse().GetDragOperation() != canvas::DRAG_PAGE_BY_TITLE)
    m_view.SetHighlightedPage(-1);
  if (erased) m_view.Repaint();
}

bool CPageDrop::DoDrop(COleDragObject* data, tagDropPoint point) {
  if (!data) return false;
  FollowKeysHeldNow(data);
  const tagCanvasPoint logical = m_view.ClientToLogical({point.x, point.y});
  const bool fromHere = data->m_sourceWindow == static_cast<wxWindow*>(&m_view);
  if (data->m_operation == canvas::DRAG_PAGE_BY_TITLE) {
    if (!fromHere) return false;
    EraseMarker();
    m_view.SetHighlightedPage(-1);
    // The slot is taken from the drop point, not from m_insertMarker, which EraseMarker has just
    // reset to -1.
    m_view.MoveCurrentPageTo(m_view.GetInsertSlotAt(logical));
    m_view.ScrollToPage(m_view.GetCurrentPage());
    m_view.Repaint();
    return true;
  }
  // DoBeginDrag hid the widget for the length of the move. It is shown again before the outcome is
  // known, so a refused drop does not leave it hidden.
  if (fromHere && canvas::IsItemMoveOperation(data->m_operation) && data->m_widget)
    static_cast<CWidget*>(data->m_widget)->SetHidden(false);
  EraseFeedback();
  if (CPageWidget* page = m_view.GetPageWidget(m_hoveredPage)) page->ClearDropHighlight();
  m_hoveredPage = -1;
  m_view.SetHighlightedPage(-1);
  m_view.Repaint();

  CPageWidget* page = m_view.GetPageWidget(m_view.HitTestPages(logical));
  if (!page) return false;
  bool record = true;
  std::unique_ptr<CCommand> built = page->OnDrop(data, ToPos(logical), record, page->GetPage());
  CCommandList* history = m_view.GetCommandHistory();
  if (!built || !history) return false;
  // The pointer is kept because the unique_ptr is moved away on the next line. It is used for the
  // updates below, so a command that succeeded has to outlive ExecuteCommand.
  CCommand* command = built.get();
  const tagExecuteResult result = history->ExecuteCommand(std::move(built), record);
  if (!result) return false;
  m_view.Raise();
  m_view.SetFocus();
  GetEditorServices()->SetActivePropertyView(&m_view, IPropertySelectionView::VIEWKIND_CANVAS);
  // This view is updated directly, then the document is told with this view named as the origin of
  // the change.
  m_view.OnDocumentUpdate(nullptr, command->GetHint(), command);
  if (IViewDocument* document = m_view.GetDocument())
    document->UpdateAllViewsAndProperties(static_cast<IDocumentView*>(&m_view),
                                          command->GetHint(), command);
  m_view.UpdateProperties();
  return true;
}
