// Drag and drop over wxWidgets with the private format "KelvPlus". The
// payload stays in this process; the data object carries a token naming
// this process and the payload, and a drop whose token is not this
// process's is refused ("Bad clipboard data").
#pragma once

#include <wx/cursor.h>
#include <wx/dnd.h>
#include <wx/window.h>

#include <memory>
#include <vector>

#include "DragObject.h"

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
  // The drag cursor shown now (0 before the first feedback).
  int GetShownCursor() const { return m_shownCursor; }

 private:
  friend wxDragResult EditorDoDragDrop(wxWindow*, COleDragObject&, IEditorDragSource*);
  void ShowPicture(int cursorId);
  int m_shownCursor = 0;
  bool m_dragRunning = false;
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
  ~CEditorOleDropTarget() override;
  void SetDropTarget(IEditorDropTarget* target) { m_target = target; }
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
  void OnLeave() override;
  bool OnDrop(wxCoord x, wxCoord y) override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
  using wxDropTarget::GetData;
  // The private format's bytes of the drop, fetched from the dragging
  // program (the toolkit's transfer) into the data object.
  bool GetData(std::vector<unsigned char>& bytes);

 private:
  wxDragResult Hover(wxCoord x, wxCoord y, bool enter);
  IEditorDropTarget* m_target = nullptr;
  // The toolkit reports a leave right before every drop; the window hears
  // of the leave only when no drop follows (as the editor's targets
  // expect: a drop ends the drag without a leave).
  bool m_leavePending = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Runs a drag of the payload from the window (steps 2 to 5 of every drag
// source: source window, operation, the modal drag, Reset afterwards).
// Returns the drag's result.
wxDragResult EditorDoDragDrop(wxWindow* sourceWindow, COleDragObject& payload,
                              IEditorDragSource* dragSource);

// Whether the pointer, moved this far since the press, has left the
// system's drag rectangle of the window (a drag starts only then).
bool IsPastDragThreshold(const wxWindow* window, const wxPoint& moved);

// The drop source of the drag that this process runs now, or null.
const CEditorOleDropSource* GetActiveEditorDropSource();

// The picture of a drag cursor resource (296 to 299, 305 to 307), drawn
// by the editor itself; unknown ids give the no-drop picture.
wxBitmap GetDragCursorBitmap(int cursorId);
wxCursor GetDragCursor(int cursorId);
