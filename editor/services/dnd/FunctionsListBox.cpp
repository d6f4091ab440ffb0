/*
 * Lets the user drag a device function out of the list. A press on an entry selects it and records
 * the item, position and Shift state; motion past the threshold builds the payload from these and
 * the owner's data and runs the drag; a release before that cancels it. The handlers share
 * m_pressedItem, where wxNOT_FOUND means that motion starts no drag.
 */
#include "FunctionsListBox.h"

#include <wx/settings.h>
#include <wx/utils.h>

#include <cstdlib>

#include "EditorDragDrop.h"

CFunctionsListBox::CFunctionsListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size)
    : wxListBox(parent, id, pos, size, 0, nullptr, wxLB_SINGLE) {
  Bind(wxEVT_LEFT_DOWN, &CFunctionsListBox::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CFunctionsListBox::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CFunctionsListBox::OnLeftUp, this);
}

CDeviceFunctionOleDragObject CFunctionsListBox::MakeDragObject(int item, bool shiftDown) {
  CDeviceFunctionOleDragObject payload;
  payload.m_operation = DRAG_DATABASE_FUNCTION;
  payload.m_sourceWindow = this;
  payload.m_function = GetString(static_cast<unsigned>(item)).ToStdString();
  payload.m_shiftDown = shiftDown;
  if (m_owner) {
    payload.m_brand = m_owner->GetBrand();
    payload.m_deviceType = m_owner->GetDevice();
    payload.m_model = m_owner->GetModel();
    // Starts as true, so a code counts as protected unless GetIRCode sets the flag to false.
    bool protectedCode = true;
    m_owner->GetIRCode(payload.m_brand, payload.m_deviceType, payload.m_model, payload.m_function,
                       payload.m_irCode, protectedCode);
    payload.m_protectedCode = protectedCode;
    payload.m_duration = m_owner->GetDuration(payload.m_brand, payload.m_deviceType,
                                              payload.m_model, payload.m_function);
  }
  return payload;
}

void CFunctionsListBox::OnLeftDown(wxMouseEvent& event) {
  const int item = HitTest(event.GetPosition());
  m_pressedItem = item;
  // Outside the entries the click is not passed on.
  if (item == wxNOT_FOUND) return;
  SetSelection(item);
  SetFocus();
  m_pressedAt = event.GetPosition();
  // Shift is sampled here, so pressing or releasing it on the way to the threshold does not change
  // the payload.
  m_shiftAtPress = wxGetKeyState(WXK_SHIFT);
  event.Skip();
}

void CFunctionsListBox::OnLeftUp(wxMouseEvent& event) {
  m_pressedItem = wxNOT_FOUND;
  event.Skip();
}

void CFunctionsListBox::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (!event.LeftIsDown() || m_pressedItem == wxNOT_FOUND) return;
  // The drag begins once the pointer leaves the system's drag rectangle.
  if (!IsPastDragThreshold(this, event.GetPosition() - m_pressedAt)) return;
  const int item = m_pressedItem;
  // Cleared before the drag runs, so later motion with the button still down cannot start a second
  // one.
  m_pressedItem = wxNOT_FOUND;
  CDeviceFunctionOleDragObject payload = MakeDragObject(item, m_shiftAtPress);
  EditorDoDragDrop(this, payload, this);
}
