// Drag and drop over wxWidgets with the private format "KelvPlus". The
// payload stays in this process; the data object carries a token naming
// this process and the payload, and a drop whose token is not this
// process's is refused ("Bad clipboard data").
#pragma once

#include <wx/dnd.h>
#include <wx/window.h>

#include "dnd/DragObject.h"

// The private format, registered once.
const wxDataFormat& GetEditorDragFormat();

// Turns the payload's operation code into a cursor while the drag runs.
class CEditorOleDropSource : public wxDropSource {
 public:
  explicit CEditorOleDropSource(wxWindow* window);
  void SetOperation(int operation);  // also clears the feedback-started flag
  int GetOperation() const { return m_operation; }
  void SetDragSource(IEditorDragSource* source) { m_dragSource = source; }
  int GetCursorType() const { return GetDragCursorType(m_operation); }
  bool GiveFeedback(wxDragResult effect) override;

 private:
  int m_operation = 0;
  IEditorDragSource* m_dragSource = nullptr;
  bool m_feedbackStarted = false;
  bool m_noDropShown = false;
};

// Finds the payload of a drop and forwards enter, over, leave and drop to
// the window's IEditorDropTarget. Set on a window with SetDropTarget.
class CEditorOleDropTarget : public wxDropTarget {
 public:
  explicit CEditorOleDropTarget(IEditorDropTarget* target = nullptr);
  void SetDropTarget(IEditorDropTarget* target) { m_target = target; }
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
  void OnLeave() override;
  bool OnDrop(wxCoord x, wxCoord y) override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

 private:
  IEditorDropTarget* m_target = nullptr;
};

// Runs a drag of the payload from the window (steps 2 to 5 of every drag
// source: source window, operation, the modal drag, Reset afterwards).
// Returns the drag's result.
wxDragResult EditorDoDragDrop(wxWindow* sourceWindow, COleDragObject& payload,
                              IEditorDragSource* dragSource);
