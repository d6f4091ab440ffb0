// The dialog's half of a test send: what press, release, early release and
// the end message of the test button (0x8007, 0x8009, 0x800A, 0x800B) do
// with the remote, the status line and the waiting box. The button's own
// half is CTestIRButtonMachine.
#pragma once

#include <string>

#include "linkwell/BasicIrCode.h"
#include "linkwell/DeviceCommunicator.h"

namespace ircode {

// What the dialog shows; the wx dialog implements it.
class IIrTestView {
 public:
  virtual ~IIrTestView() = default;
  virtual void SetStatus(const std::string& text) = 0;
  // Shows the waiting box in send mode (modally in the dialog).
  virtual void ShowSendBox() = 0;
  // Ends the waiting box that is up.
  virtual void EndBox() = 0;
  virtual void StartButtonTimer(int milliseconds) = 0;
  virtual void StopButtonTimer() = 0;
};

// The code a test sends: a code, or a protected database text.
struct tagTestCode {
  CBasicIrCode code;
  bool isProtected = false;
  std::string protectedText;
};

class CIrTestSession {
 public:
  CIrTestSession(CDeviceCommunicator& communicator, IIrTestView& view)
      : m_communicator(communicator), m_view(view) {}

  bool SendTestCode(const tagTestCode& code);
  void OnTestPress(const tagTestCode& code, int durationMs);
  void OnTestRelease();
  void OnTestEarlyRelease();
  void OnTransmissionEnd();
  // The learning box goes up (learn mode).
  void OnLearnBoxShown();
  // The box ended by any way (its close box, Escape, 0x800B): "box shown"
  // never outlives the box.
  void OnBoxEnded() { m_boxShown = false; }

  void SetStatus(const std::string& text);
  const std::string& GetStatus() const { return m_status; }
  bool IsSending() const { return m_sending; }
  bool IsBoxShown() const { return m_boxShown; }
  bool IsBoxInSendMode() const { return m_boxSendMode; }

 private:
  CDeviceCommunicator& m_communicator;
  IIrTestView& m_view;
  std::string m_status;
  bool m_sending = false;
  bool m_boxShown = false;
  bool m_boxSendMode = false;
};

}  // namespace ircode
