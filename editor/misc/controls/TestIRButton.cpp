/*
 * Mouse presses, releases and timer ticks go into m_machine, which acts back through StartTimer,
 * StopTimer and Post. Posted messages reach the window of whichever owner was set last, dialog or
 * page.
 */
#include "TestIRButton.h"

#include "AppMessage.h"

CTestIRButton::CTestIRButton(wxWindow* parent, wxWindowID id, const wxString& label,
                             const wxPoint& pos, const wxSize& size)
    : wxButton(parent, id, label, pos, size),
      m_timer(this, TESTIR_TIMER_ID),
      m_machine(*this, [this](int message) { Post(message); }) {
  Bind(wxEVT_LEFT_DOWN, &CTestIRButton::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CTestIRButton::OnLeftUp, this);
  Bind(wxEVT_TIMER, &CTestIRButton::OnTimer, this, TESTIR_TIMER_ID);
}

CTestIRButton::~CTestIRButton() { m_timer.Stop(); }

// The latest setter wins: null here leaves the button without an owner even if a page was set
// before.
void CTestIRButton::SetOwnerDialog(ITestIRButtonOwner* dialog) {
  m_ownerDialog = dialog;
  m_ownerIsPage = false;
}

void CTestIRButton::SetOwnerPage(ITestIRButtonOwner* page) {
  m_ownerPage = page;
  m_ownerIsPage = true;
}

void CTestIRButton::StartDurationTimer() {
  ITestIRButtonOwner* owner = Owner();
  // Without an owner the machine receives a duration of 0.
  m_machine.StartDurationTimer(owner ? owner->GetTestDuration() : 0);
}

void CTestIRButton::StopDurationTimer() { m_machine.StopDurationTimer(); }

// The single m_timer serves whatever id the machine passes; OnTimer reports TESTIR_TIMER_ID back.
void CTestIRButton::StartTimer(int /*id*/, int milliseconds) { m_timer.StartOnce(milliseconds); }

void CTestIRButton::StopTimer(int /*id*/) { m_timer.Stop(); }

void CTestIRButton::Post(int message) {
  // Without an owner the message is dropped.
  ITestIRButtonOwner* owner = Owner();
  if (owner) PostAppMessage(owner->GetOwnerWindow(), message);
}

void CTestIRButton::OnLeftDown(wxMouseEvent& event) {
  m_machine.OnLeftDown();
  event.Skip();  // the button shows pressed and takes the mouse
}

void CTestIRButton::OnLeftUp(wxMouseEvent& event) {
  m_machine.OnLeftUp();
  event.Skip();
}

void CTestIRButton::OnTimer(wxTimerEvent& /*event*/) { m_machine.OnTimer(TESTIR_TIMER_ID); }
