/*
 * Turns presses, moves and releases of the left button into selection, page closing and drags.
 * OnLeftDown picks the page, then tests the close button, the title and the widgets in that order,
 * and may note a pending drag with the press point and modifiers. OnMotion starts that drag once
 * the pointer has gone far enough, and OnLeftUp drops it if it has not. A started drag runs inside
 * EditorDoDragDrop, with m_dragOperation set for its length so that DoBeginDrag, OnDragCancelled
 * and the drop side can tell what is being dragged.
 */
#include "PageMouse.h"

#include <cstdlib>

#include "CanvasPoints.h"
#include "PageView.h"
#include "model/datamodel/PageElement.h"
#include "services/dnd/EditorDragDrop.h"
#include "viewmodel/widgets/PageWidget.h"

namespace {

using canvas::tagCanvasPoint;

}  // namespace

void CPageMouse::OnMotion(tagCanvasPoint client, bool leftDown, int dragLimitX, int dragLimitY) {
  const tagCanvasPoint logical = m_view.ClientToLogical(client);
  // A held close button takes all motion: it shows as pressed while the pointer is over it and
  // released while it is not, with a repaint only when that changes.
  if (m_closeButtonPressed) {
    CPageWidget* page = m_view.GetCurrentPageWidget();
    if (page) {
      const bool over = page->HitTestCloseButton(ToPos(logical));
      if (over != page->IsCloseButtonHeld()) {
        page->SetCloseButtonHeld(over);
        m_view.Repaint();
      }
    }
    return;
  }
  if (m_pendingDrag != ePendingDrag::NONE && leftDown) {
    const int dx = std::abs(client.x - m_pressClient.x);
    const int dy = std::abs(client.y - m_pressClient.y);
    // Leaving the limit on one axis is enough, and the limit itself still counts as inside: with a
    // limit of 4, a move by 4 does nothing and a move by 5 starts the drag.
    if (dx > dragLimitX || dy > dragLimitY) StartPendingDrag();
  }
}

void CPageMouse::OnLeftDown(tagCanvasPoint client, bool shift, bool control, bool alt) {
  // Pending edits are committed first, while the selection they belong to is still the current
  // one.
  m_view.CommitPendingEdits();
  m_pendingDrag = ePendingDrag::NONE;
  if (m_view.GetPageCount() == 0) return;
  const tagCanvasPoint logical = m_view.ClientToLogical(client);
  m_closeButtonPressed = false;
  const int index = m_view.HitTestVisiblePages(logical);
  if (index < 0) return;
  CPageWidget* page = m_view.GetPageWidget(index);
  // Worked out before SelectPage is called, since afterwards the comparison would come out false.
  const bool pageChanged = index != m_view.GetCurrentPage();
  if (page->HitTestCloseButton(ToPos(logical))) {
    if (pageChanged) m_view.SelectPage(index, true);
    page->SetCloseButtonHeld(true);
    m_closeButtonPressed = true;
    // With the mouse captured, the release reaches OnLeftUp even outside the window, where the
    // button is let go and the capture ended.
    m_view.CaptureMouse();
    m_view.Repaint();
    if (pageChanged) m_view.UpdateProperties();
    return;
  }
  if (page->HitTestTitle(ToPos(logical))) {
    if (pageChanged) m_view.SelectPage(index, true);
    const bool selectionChanged = page->SelectWidget(nullptr);
    if (pageChanged || selectionChanged) m_view.Repaint();
    m_view.UpdateProperties();
    // A single page has no other slot to go to, so its title starts no drag.
    if (m_view.GetPageCount() > 1) {
      m_pendingDrag = ePendingDrag::PAGE;
      m_pressClient = client;
      m_pressLogical = logical;
    }
    return;
  }
  if (pageChanged) m_view.SelectPage(index, false);
  tagKeyModifiers keys;
  keys.shift = shift;
  keys.control = control;
  keys.alt = alt;
  bool mayDrag = false;
  const bool changed = page->SelectAt(keys, ToPos(logical), mayDrag);
  if (changed || pageChanged) {
    m_view.Repaint();
    m_view.UpdateProperties();
  }
  // The drag begins in a later motion event, when the keys may have changed, so the point and
  // modifiers of the press are kept for it.
  if (mayDrag && page->GetSelectedWidget()) {
    m_pendingDrag = ePendingDrag::ITEM;
    m_pressClient = client;
    m_pressLogical = logical;
    m_pressShift = shift;
    m_pressControl = control;
    m_pressAlt = alt;
  }
}

void CPageMouse::OnLeftUp(tagCanvasPoint client) {
  if (m_pendingDrag != ePendingDrag::NONE) {
    m_pendingDrag = ePendingDrag::NONE;
    // A Control press on a member waited for the release: no drag came.
    if (CPageWidget* page = m_view.GetCurrentPageWidget()) {
      if (page->HasPendingSelect() && page->FinishSelectAt(false)) {
        m_view.Repaint();
        m_view.UpdateProperties();
      }
    }
  }
  if (!m_closeButtonPressed) return;
  CPageWidget* page = m_view.GetCurrentPageWidget();
  const tagCanvasPoint logical = m_view.ClientToLogical(client);
  if (page && page->HitTestCloseButton(ToPos(logical))) {
    // Closing may destroy the page widget, so the pointer is not used after this call; the button
    // is put back just in the other branch.
    m_view.ClosePage(m_view.GetCurrentPage(), true);
  } else if (page) {
    page->SetCloseButtonHeld(false);
    m_view.Repaint();
  }
  m_closeButtonPressed = false;
  // wxWidgets asserts when a window releases a mouse it does not hold, and the capture may already
  // be lost.
  if (m_view.HasCapture()) m_view.ReleaseMouse();
  m_view.UpdateProperties();
}

void CPageMouse::OnDoubleClick(tagCanvasPoint client) {
  m_view.CommitPendingEdits();
  if (m_view.GetPageCount() == 0) return;
  const tagCanvasPoint logical = m_view.ClientToLogical(client);
  const int index = m_view.HitTestVisiblePages(logical);
  if (index < 0) return;
  CPageWidget* page = m_view.GetPageWidget(index);
  if (page->HitTestCloseButton(ToPos(logical))) {
    // ClosePage is given the current page, so the clicked one has to become current first.
    if (index != m_view.GetCurrentPage()) m_view.SelectPage(index, false);
    m_view.ClosePage(m_view.GetCurrentPage(), true);
    m_view.UpdateProperties();
    return;
  }
  if (index != m_view.GetCurrentPage()) m_view.SelectPage(index, true);
  page->ClearSelectionAt(ToPos(logical));
  m_view.Repaint();
  // The window shows what is selected now and takes the keyboard.
  m_view.UpdateProperties();
  GetEditorServices()->ShowProperties(true);
  GetEditorServices()->FocusPropertySheet();
}

// ================================================================ drags this view starts

void CPageMouse::StartPendingDrag() {
  const ePendingDrag kind = m_pendingDrag;
  // Cleared before the drag runs, so that motion events arriving meanwhile cannot start it a
  // second time.
  m_pendingDrag = ePendingDrag::NONE;
  CPageWidget* page = m_view.GetCurrentPageWidget();
  if (!page) return;
  if (kind == ePendingDrag::ITEM) {
    // A Control press on a member left its selection undecided. It is settled as a drag here,
    // before the selected widget is read; OnLeftUp settles it with false instead.
    if (page->HasPendingSelect()) page->FinishSelectAt(true);
    BeginItemDrag(m_pressShift, m_pressControl, m_pressAlt, m_pressLogical);
    return;
  }
  if (kind != ePendingDrag::PAGE) return;
  std::unique_ptr<COleDragObject> payload = page->ConstructDragObject();
  if (!payload) return;
  payload->m_operation = canvas::DRAG_PAGE_BY_TITLE;
  payload->m_elements.push_back(page->GetPage());
  const tagPosition origin = page->GetScreenPos();
  // The hot spot is the press point relative to the page's corner: a press at (130, 60) on a page
  // at (100, 50) gives (30, 10). CPageDrop::DragAt uses it to place the feedback under the
  // pointer.
  payload->Set(static_cast<wxWindow*>(&m_view), page->GetPage(), page,
               m_pressLogical.x - origin.x, m_pressLogical.y - origin.y, m_view.GetZoomIndex());
  m_dragOperation = canvas::DRAG_PAGE_BY_TITLE;
  const wxDragResult result = EditorDoDragDrop(&m_view, *payload, &m_view);
  if (result == wxDragNone || result == wxDragCancel || result == wxDragError) OnDragCancelled();
  m_dragOperation = 0;
  payload->Reset();
}

void CPageMouse::BeginItemDrag(bool shift, bool control, bool alt, tagCanvasPoint logical) {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  CWidget* widget = page ? page->GetSelectedWidget() : nullptr;
  if (!widget) return;
  tagKeyModifiers keys;
  keys.shift = shift;
  keys.control = control;
  keys.alt = alt;
  // The widget chooses the operation from the modifiers, and the operation decides whether
  // DoBeginDrag hides it. Null means that it cannot be dragged, and nothing has been changed by
  // then.
  std::unique_ptr<COleDragObject> payload = widget->GetDragObject(keys);
  if (!payload) return;
  const tagPosition at = widget->GetScreenPos();
  payload->Set(static_cast<wxWindow*>(&m_view), page->GetPage(), widget, logical.x - at.x,
               logical.y - at.y, m_view.GetZoomIndex());
  // Set before the drag runs and cleared after OnDragCancelled, which reads it to know what to
  // undo.
  m_dragOperation = payload->m_operation;
  const wxDragResult result = EditorDoDragDrop(&m_view, *payload, &m_view);
  if (result == wxDragNone || result == wxDragCancel || result == wxDragError) OnDragCancelled();
  m_dragOperation = 0;
  payload->Reset();
}

void CPageMouse::DoBeginDrag() {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  if (!page) return;
  if (canvas::IsItemMoveOperation(m_dragOperation)) {
    // A moved widget is hidden while its feedback follows the pointer. Both DoDrop and
    // OnDragCancelled show it again, so a new way to end a drag has to do so too.
    if (CWidget* selected = page->GetSelectedWidget()) selected->SetHidden(true);
  } else if (m_dragOperation == canvas::DRAG_PAGE_BY_TITLE) {
    m_view.SetHighlightedPage(m_view.GetCurrentPage());
  }
  m_view.Repaint();
}

// Mirrors DoBeginDrag: what that method hides or highlights for an operation has to be undone here
// for the same operation.
void CPageMouse::OnDragCancelled() {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  if (!page) return;
  if (canvas::IsItemMoveOperation(m_dragOperation)) {
    if (CWidget* selected = page->GetSelectedWidget()) selected->SetHidden(false);
  } else if (m_dragOperation == canvas::DRAG_PAGE_BY_TITLE) {
    m_view.SetHighlightedPage(-1);
  }
  m_view.Repaint();
}
