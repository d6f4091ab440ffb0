// The page canvas's keyboard: arrow keys move the selected widget on the
// canvas, and the move becomes one command when it is committed; the edit
// keys (canvas::GetKeyCommand) run their command through the command table.
#pragma once

#include "CanvasDecisions.h"

class CPageView;

class CPageKeyboard {
 public:
  explicit CPageKeyboard(CPageView& view) : m_view(view) {}

  // A key pressed: true when the canvas used it.
  bool OnKeyDown(int keyCode, canvas::tagKeyState modifiers = {});
  void OnKeyUp() { CommitKeyboardMove(); }
  // Arrow keys (canvas::eArrowKey) pressed repeat times.
  bool OnArrowKey(int key, int repeat);
  void CommitKeyboardMove();
  bool IsKeyboardMovePending() const { return m_keyboardMove.IsPending(); }

 private:
  CPageView& m_view;
  canvas::CKeyboardMoveAccumulator m_keyboardMove;
};
