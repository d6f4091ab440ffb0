/*
 * Turns key presses into table commands or into moves of the selected widget. Command keys are
 * looked up first and arrows after them. An arrow press moves the widget on the canvas and is
 * added to m_keyboardMove; releasing a key commits the pending move, so holding an arrow down ends
 * in one command instead of one per repeat.
 */
#include "PageKeyboard.h"

#include <wx/defs.h>

#include "CanvasPoints.h"
#include "PageView.h"
#include "model/undoredo/Command.h"
#include "viewmodel/widgets/PageWidget.h"

namespace {

using canvas::tagCanvasPoint;

// The window's key code as the command keys name it.
int ToCommandKey(int keyCode) {
  switch (keyCode) {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
      return canvas::KEY_DELETE;
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
      return canvas::KEY_INSERT;
    default:
      // Key-down events carry letters as upper case codes whatever Shift says, so this range is
      // enough: 'C' passes through, while '5' becomes KEY_NONE.
      return keyCode >= 'A' && keyCode <= 'Z' ? keyCode : canvas::KEY_NONE;
  }
}

}  // namespace

bool CPageKeyboard::OnKeyDown(int keyCode, canvas::tagKeyState modifiers) {
  if (const int command = canvas::GetKeyCommand(ToCommandKey(keyCode), modifiers)) {
    // A disabled command does nothing, but the key stays the canvas's.
    m_view.DoCommand(command);
    return true;
  }
  int key = canvas::ARROW_NONE;
  switch (keyCode) {
    case WXK_LEFT:
      key = canvas::ARROW_LEFT;
      break;
    case WXK_UP:
      key = canvas::ARROW_UP;
      break;
    case WXK_RIGHT:
      key = canvas::ARROW_RIGHT;
      break;
    case WXK_DOWN:
      key = canvas::ARROW_DOWN;
      break;
    default:
      break;
  }
  if (key == canvas::ARROW_NONE) return false;
  // The result is dropped on purpose of the return below: an arrow key counts as used even when no
  // widget is selected or the move is refused.
  OnArrowKey(key, 1);
  return true;
}

bool CPageKeyboard::OnArrowKey(int key, int repeat) {
  const std::optional<tagCanvasPoint> delta = canvas::GetArrowDelta(key, repeat);
  if (!delta) return false;
  CPageWidget* page = m_view.GetCurrentPageWidget();
  CWidget* widget = page ? page->GetSelectedWidget() : nullptr;
  if (!widget) return false;
  // A step that would take the widget wholly out of the page's frame is refused before anything
  // has changed.
  if (!widget->IntersectsRectWhenMoved(ToPos(*delta), page->GetFrameRect())) return false;
  // Invalidated before and after the move, so that both the old and the new place are redrawn.
  widget->Invalidate();
  widget->OffsetBy(ToPos(*delta));
  m_view.ScrollWidgetIntoView(widget);
  widget->Invalidate();
  m_view.Repaint();
  const tagPosition logical = widget->ScreenToLogical(widget->GetScreenPos());
  const tagDimension size = widget->GetElementSize();
  m_view.ShowPositionInStatusBar(logical.x, logical.y, size.width, size.height, false);
  m_keyboardMove.OnMoved(*delta);
  return true;
}

void CPageKeyboard::CommitKeyboardMove() {
  if (!m_keyboardMove.IsPending()) return;
  CPageWidget* page = m_view.GetCurrentPageWidget();
  CWidget* widget = page ? page->GetSelectedWidget() : nullptr;
  if (!widget) {
    // The selection is gone, so two equal positions are passed to close the pending move, and no
    // command is made.
    m_keyboardMove.Commit({}, {});
    return;
  }
  const tagPosition logical = widget->ScreenToLogical(widget->GetScreenPos());
  // The comparison is between where the widget stands now and the position held by its element,
  // both in logical units. MakeMoveCommand below takes the screen position instead.
  if (!m_keyboardMove.Commit(ToPoint(logical), ToPoint(widget->GetElementPos()))) return;
  std::unique_ptr<CCommand> command = page->MakeMoveCommand(widget->GetScreenPos());
  if (command) m_view.SubmitCommand(std::move(command), true, false);
}
