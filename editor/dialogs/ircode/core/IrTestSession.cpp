/*
 * Drives the remote and the view through a test send. A press sends the code and starts the button
 * timer, a release stops a send that began, and an early release puts up a waiting box that the
 * end of transmission takes down.
 */
#include "IrTestSession.h"

#include "IrCodeTexts.h"

namespace ircode {

void CIrTestSession::SetStatus(const std::string& text) {
  m_status = text;
  m_view.SetStatus(text);
}

bool CIrTestSession::SendTestCode(const tagTestCode& code) {
  if (!code.isProtected && !code.code.IsValid()) {
    SetStatus(TXT_INVALID_CODE);
    return false;
  }
  SetStatus(TXT_SENDING);
  std::string error;
  const bool ok =
      code.isProtected
          ? m_communicator.SendProtectedIr(IR_DEVICE_MODEL, code.protectedText, 0, error)
          : m_communicator.SendIr(IR_DEVICE_MODEL, code.code, 0, error);
  if (!ok) SetStatus(error);
  return ok;
}

void CIrTestSession::OnTestPress(const tagTestCode& code, int durationMs) {
  // Cleared first so that, after a refused send, the release has nothing to stop.
  m_sending = false;
  if (SendTestCode(code)) {
    m_sending = true;
    m_view.StartButtonTimer(durationMs);
  } else {
    m_view.StopButtonTimer();
  }
}

void CIrTestSession::OnTestRelease() {
  if (m_sending) {
    std::string error;
    SetStatus(m_communicator.StopIr(IR_DEVICE_MODEL, error) ? std::string(TXT_STOPPED) : error);
  }
  m_sending = false;
}

void CIrTestSession::OnTestEarlyRelease() {
  if (m_boxShown) return;
  // Set before ShowSendBox, which may block while the box is up: the end message must already find
  // the flag true.
  m_boxShown = true;
  m_boxSendMode = true;
  m_view.ShowSendBox();
}

void CIrTestSession::OnLearnBoxShown() {
  m_boxShown = true;
  m_boxSendMode = false;
}

void CIrTestSession::OnTransmissionEnd() {
  if (!m_boxShown) return;
  m_boxShown = false;
  m_view.EndBox();
  // A status already there, such as a send error, is kept.
  if (m_boxSendMode && m_status.empty()) SetStatus(TXT_STOPPED);
}

}  // namespace ircode
