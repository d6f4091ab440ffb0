// The private window messages of the editor (WM_APP + n) as a wx event: the
// message number and its two parameters, posted to the receiving window.
#pragma once

#include <wx/event.h>

class CAppMessageEvent : public wxEvent {
 public:
  CAppMessageEvent(wxEventType type = wxEVT_NULL, int message = 0, long wParam = 0, long lParam = 0)
      : wxEvent(0, type), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
  int GetMessage() const { return m_message; }
  long GetWParam() const { return m_wParam; }
  long GetLParam() const { return m_lParam; }
  wxEvent* Clone() const override { return new CAppMessageEvent(*this); }

 private:
  int m_message;
  long m_wParam;
  long m_lParam;
};

wxDECLARE_EVENT(kpEVT_APP_MESSAGE, CAppMessageEvent);

// Queues the message for the window (as PostMessage did); null does nothing.
void PostAppMessage(wxEvtHandler* to, int message, long wParam = 0, long lParam = 0);
