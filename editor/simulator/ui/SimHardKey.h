// One hard key of the simulated remote: its picture, drawn pressed while
// the mouse holds it, and a notice to the simulator window when it is
// pressed and released (also when released outside the key).
#pragma once

#include <wx/bmpbndl.h>
#include <wx/window.h>

#include <functional>

class CSimHardKey : public wxWindow {
 public:
  using Notify = std::function<void(int hardKey, bool pressed)>;
  CSimHardKey(wxWindow* parent, wxWindowID id, const wxRect& rect, const wxBitmapBundle& normal,
              const wxBitmapBundle& pressed, Notify notify);
  ~CSimHardKey() override;

  void SetKey(int hardKey) { m_key = hardKey; }
  int GetKey() const { return m_key; }
  bool IsPressed() const { return m_pressed; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void Release();

  wxBitmapBundle m_normal;
  wxBitmapBundle m_pressedLook;
  Notify m_notify;
  int m_key = 0;
  bool m_pressed = false;
};
