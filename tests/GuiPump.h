// For GUI tests that drive the running application: lets it handle what is
// queued (sockets, CallAfter, paints, input events) until a condition holds
// or a limit passes.
#pragma once

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <thread>

namespace guitest {

template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline void Pump(std::chrono::milliseconds time = std::chrono::milliseconds(200)) {
  PumpUntil([] { return false; }, time);
}

// A real key press (with modifiers) and real typing, each followed by a
// pump so that the windows have handled them.
inline void Key(int code, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator sim;
  sim.Char(code, modifiers);
  Pump();
}

inline void Type(const char* text) {
  wxUIActionSimulator sim;
  sim.Text(text);
  Pump();
}

// A modal dialog a test left open (a failed check), closed as the user
// closes it: brought up and given the keyboard as a click on it would (no
// window manager runs on the test's display), then Escape, its own Cancel.
// False when it is still open after that.
inline bool EscapeDialog(wxDialog* dialog) {
  wxWeakRef<wxDialog> open(dialog);
  if (!open || !open->IsModal()) return true;
  open->Raise();
  PumpUntil([&open] { return !open || open->IsActive(); }, std::chrono::seconds(2));
  if (open) Key(WXK_ESCAPE);
  return PumpUntil([&open] { return !open || !open->IsModal(); }, std::chrono::seconds(3));
}

}  // namespace guitest
