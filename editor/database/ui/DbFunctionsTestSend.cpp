/*
 * Sends the selected function's code while the test button is held and moves the selection on once
 * the send was stopped. Button messages arrive in OnAppMessage and go to m_session, which does the
 * sending; the page supplies the code, the status line, the waiting box and the button's timer.
 * m_testIndex carries the row from press to release, and m_testRunning is set for the time between
 * them.
 */
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

#include "DbDevicePropSheet.h"
#include "DbDevicePropSheetShared.h"
#include "dialogs/ircode/core/IrCodeTexts.h"
#include "misc/controls/AppMessage.h"

using namespace irdb;
using namespace ircode;

using dbsheet::SheetWx;

// ---- test send: the test button reports press and release; the page sends
// the selected function's code and stops it.

namespace {

// Only marks an end that did not come from Cancel; ShowSendBox ignores the result.
constexpr int kSendBoxEnded = 5;

// The waiting box of a send that outlasts the click.
class CDbSendBox : public wxDialog {
 public:
  explicit CDbSendBox(wxWindow* parent) : wxDialog(parent, wxID_ANY, TXT_BOX_SEND_CAPTION) {
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, TXT_BOX_SEND), 0, wxALL, 12);
    box->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizerAndFit(box);
  }
};

}  // namespace

void CDbFunctionsPropPage::OnAppMessage(CAppMessageEvent& event) {
  switch (event.GetMessage()) {
    case TESTIR_MSG_START: OnTestPress(); break;
    case TESTIR_MSG_STOP: OnTestRelease(); break;
    case TESTIR_MSG_RELEASED: m_session.OnTestEarlyRelease(); break;
    case TESTIR_MSG_TIMED_END: m_session.OnTransmissionEnd(); break;
    default: event.Skip(); break;
  }
}

void CDbFunctionsPropPage::OnTestPress() {
  m_testRunning = true;
  const int selected = SelectedItem();
  // An empty list passes with selected at -1, so the page's own code can still be sent.
  if (m_learning || (m_list->GetItemCount() > 0 && selected < 0)) {
    // Nothing chosen: nothing is sent.
    m_testRunning = false;
    m_session.SetStatus("");
    return;
  }
  m_testIndex = selected;
  m_list->SetFocus();
  tagTestCode code;
  code.code = m_irCode;
  code.isProtected = m_databaseCode;
  code.protectedText = m_databaseText;
  m_session.OnTestPress(code, GetTestDuration());
  // The session may refuse or finish within the call; no release should then be waited for.
  if (!m_session.IsSending()) m_testRunning = false;
  m_status->Update();
}

void CDbFunctionsPropPage::OnTestRelease() {
  const bool wasSending = m_session.IsSending();
  m_session.OnTestRelease();
  // wasSending was read first because the release ends the sending. From row 2 of 5 the selection
  // goes to row 3; from row 4 it stays, as 5 is past the end.
  if (wasSending && m_session.GetStatus() == TXT_STOPPED) {
    // The next function is ready for the next test.
    const long next = m_testIndex + 1;
    if (next < m_list->GetItemCount()) {
      for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
      m_list->SetItemState(next, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      m_list->EnsureVisible(next);
      ShowSelection();
    }
  }
  m_testRunning = false;
}

void CDbFunctionsPropPage::SetStatus(const std::string& text) {
  m_status->ChangeValue(SheetWx(text));
  m_status->Update();
}

void CDbFunctionsPropPage::ShowSendBox() {
  if (!m_box) m_box = std::make_unique<CDbSendBox>(this);
  m_box->CentreOnParent();
  m_box->ShowModal();
  m_session.OnBoxEnded();
}

void CDbFunctionsPropPage::EndBox() {
  // EndModal is valid only while the box runs modally.
  if (m_box && m_box->IsModal()) m_box->EndModal(kSendBoxEnded);
}

void CDbFunctionsPropPage::StartButtonTimer(int) { m_test->StartDurationTimer(); }

void CDbFunctionsPropPage::StopButtonTimer() { m_test->StopDurationTimer(); }
