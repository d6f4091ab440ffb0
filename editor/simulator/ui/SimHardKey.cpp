/*
 * Tracks one press of a key from button down to release and reports both ends through the notify
 * callback. m_pressed guards both, so each press yields one down and one up notice, whether it
 * ends by button up, leave or lost capture.
 */
#include "SimHardKey.h"

#include <wx/dcbuffer.h>

CSimHardKey::CSimHardKey(wxWindow* parent, wxWindowID id, const wxRect& rect,
                         const wxBitmapBundle& normal, const wxBitmapBundle& pressed, Notify notify)
    : wxWindow(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
      m_normal(normal), m_pressedLook(pressed), m_notify(std::move(notify)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CSimHardKey::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CSimHardKey::OnLeftDown, this);
  // The second of two quick clicks arrives as a double click, not as a button down; without this
  // it would be lost.
  Bind(wxEVT_LEFT_DCLICK, &CSimHardKey::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CSimHardKey::OnLeftUp, this);
  Bind(wxEVT_LEAVE_WINDOW, &CSimHardKey::OnLeave, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSimHardKey::OnCaptureLost, this);
}

CSimHardKey::~CSimHardKey() {
  if (HasCapture()) ReleaseMouse();
}

void CSimHardKey::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  const wxBitmapBundle& look = m_pressed ? m_pressedLook : m_normal;
  wxBitmap picture = look.IsOk() ? look.GetBitmap(size) : wxBitmap();
  if (picture.IsOk()) {
    dc.DrawBitmap(picture, 0, 0);
  } else {
    dc.SetBrush(m_pressed ? *wxBLACK_BRUSH : *wxGREY_BRUSH);
    dc.DrawRectangle(wxPoint(0, 0), size);
  }
}

void CSimHardKey::OnLeftDown(wxMouseEvent&) {
  if (m_pressed) return;
  m_pressed = true;
  // The release must reach the key wherever the button comes up.
  if (!HasCapture()) CaptureMouse();
  Refresh(false);
  // Paints the pressed look now, before the callback starts any work.
  Update();
  if (m_notify) m_notify(m_key, true);
}

void CSimHardKey::Release() {
  if (!m_pressed) return;
  // Cleared first, so that a lost-capture or leave event raised by the steps below finds nothing
  // left to release.
  m_pressed = false;
  if (HasCapture()) ReleaseMouse();
  Refresh(false);
  if (m_notify) m_notify(m_key, false);
}

void CSimHardKey::OnLeftUp(wxMouseEvent&) { Release(); }

void CSimHardKey::OnLeave(wxMouseEvent&) {
  // While the mouse is captured a leave only means the pointer moved off.
  if (!HasCapture()) Release();
}

void CSimHardKey::OnCaptureLost(wxMouseCaptureLostEvent&) { Release(); }
