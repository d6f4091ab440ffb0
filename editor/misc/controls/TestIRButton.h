// The push button that tests an IR code through the remote while it is
// held. It sends nothing itself: it reports press and release to its owner
// and runs the timer of sends with a fixed duration.
#pragma once

#include <wx/button.h>
#include <wx/timer.h>

#include "ControlLogic.h"

// The IR code dialog or the database's functions page that owns a button.
class ITestIRButtonOwner {
 public:
  virtual ~ITestIRButtonOwner() = default;
  // The window that receives 0x8007, 0x8009, 0x800A and 0x800B.
  virtual wxWindow* GetOwnerWindow() = 0;
  // The hold time of a test send in milliseconds.
  virtual int GetTestDuration() = 0;
};

class CTestIRButton : public wxButton, private ITestIRTimer {
 public:
  CTestIRButton(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~CTestIRButton() override;

  void SetOwnerDialog(ITestIRButtonOwner* dialog);
  void SetOwnerPage(ITestIRButtonOwner* page);
  void StartDurationTimer();
  void StopDurationTimer();

  bool IsPressed() const { return m_machine.IsPressed(); }
  bool IsTimedSendRunning() const { return m_machine.IsTimedSendRunning(); }

 private:
  void StartTimer(int id, int milliseconds) override;
  void StopTimer(int id) override;
  void Post(int message);
  ITestIRButtonOwner* Owner() const { return m_ownerIsPage ? m_ownerPage : m_ownerDialog; }
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnTimer(wxTimerEvent& event);

  ITestIRButtonOwner* m_ownerDialog = nullptr;
  ITestIRButtonOwner* m_ownerPage = nullptr;
  bool m_ownerIsPage = false;
  wxTimer m_timer;
  CTestIRButtonMachine m_machine;
};
