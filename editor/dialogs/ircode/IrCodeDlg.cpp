// CAddIRCodeDlg: typing, learning, protocol values and test sends.
#include "IrCodeDialogs.h"

#include "ProtocolSheet.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "WxTexts.h"
#include "core/CodeEdit.h"
#include "core/IrCodeTexts.h"
#include "misc/controls/AppMessage.h"
#include "model/datamodel/Enumerations.h"

using namespace ircode;

namespace {

// Gives the text without blanks and line ends at either side. Text of nothing but blanks returns
// early, because find_first_not_of then gives npos, which substr would answer with an exception.
// For " ab " the first kept position is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
std::string TrimText(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

// Thirty seconds, shared by all instances; the timer in LearnCode compares the elapsed time with
// it.
std::chrono::milliseconds CAddIRCodeDlg::s_learnLimit{30000};

// ---------------------------------------------------------------- base dialog

CAddIRCodeDlg::CAddIRCodeDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // One box serves both learning and sending: SetLearnMode picks the role before each ShowModal.
  // The smart pointer deletes it while the members are destroyed, before the wxDialog base deletes
  // its remaining child windows, so it is not deleted twice.
  m_box = std::make_unique<CIRTransmissionDlg>(this, true);
  Bind(kpEVT_APP_MESSAGE, &CAddIRCodeDlg::OnAppMessage, this);
}

CAddIRCodeDlg::~CAddIRCodeDlg() {
  // A learn still running is stopped and joined before the dialog goes.
  if (m_learner.IsRunning()) {
    // Cancel goes first because Join waits for the worker. The job holds plain pointers to
    // m_communicator and, in its notify, to this dialog, so it must not outlive them.
    m_learner.Cancel();
    m_learner.Join();
  }
}

// Builds the name row, the code edit and the button row as children of parent, and returns the
// sizer for the caller to place. It must have run before LearnCode, which uses m_codeEdit and
// m_nameEdit without testing them for null.
wxSizer* CAddIRCodeDlg::MakeCodeControls(wxWindow* parent) {
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  m_nameEdit = new wxTextCtrl(parent, IDC_IR_NAME);
  m_codeEdit = new wxTextCtrl(parent, IDC_IR_CODE, "", wxDefaultPosition, wxSize(380, 90),
                              wxTE_MULTILINE);
  m_codeEdit->SetFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)));
  m_nameLabel = new wxStaticText(parent, wxID_ANY, "Name:");
  grid->Add(m_nameLabel, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_nameEdit, 1, wxEXPAND);
  grid->Add(new wxStaticText(parent, wxID_ANY, "IR code:"), 0);
  grid->Add(m_codeEdit, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(parent, IDC_IR_LEARN, "&Learn"), 0, wxRIGHT, 4);
  m_testButton = new CTestIRButton(parent, IDC_IR_TEST, "&Test");
  m_testButton->SetOwnerDialog(this);
  buttons->Add(m_testButton, 0, wxRIGHT, 4);
  buttons->Add(new wxButton(parent, IDC_IR_PROTOCOL, "&Protocol values..."), 0, wxRIGHT, 4);
  m_learnOption = new wxCheckBox(parent, IDC_IR_LEARN_OPTION, "Learn raw");
  buttons->Add(m_learnOption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  buttons->Add(new wxButton(parent, IDC_IR_INFO, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
  auto* col = new wxBoxSizer(wxVERTICAL);
  col->Add(grid, 1, wxEXPAND);
  col->Add(buttons, 0, wxTOP, 6);
  // The code is one line however it is pasted: Return in it is the
  // dialog's default button, as in a one-line field.
  m_codeEdit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    // Return together with a modifier key is not taken as OK and goes on to the edit.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !e.HasAnyModifiers()) {
      PressOk();
      return;
    }
    e.Skip();
  });
  // The edit is rewritten after GTK has finished the insertion: changing
  // its buffer from inside the change signal breaks GTK's iterators.
  m_codeEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    // Several changes before the deferred call lead to a single OnCodeChange, which reads the text
    // as it stands by then. Changes made while m_settingCode is set come from the dialog itself
    // and are not filtered.
    if (m_settingCode || m_codeChangePending) return;
    m_codeChangePending = true;
    CallAfter([this] {
      // Cleared before the work, so that a change arriving later can schedule the next pass.
      m_codeChangePending = false;
      OnCodeChange();
    });
  });
  return col;
}

// The edit is hidden, not destroyed: ReadControls, PushControls and LearnCode go on reading and
// writing the name through it.
void CAddIRCodeDlg::RemoveNameRow() {
  // Hidden windows take no room in their sizer: the row goes with them.
  if (m_nameLabel) m_nameLabel->Hide();
  if (m_nameEdit) m_nameEdit->Hide();
  m_nameRowRemoved = true;
}

wxSizer* CAddIRCodeDlg::MakeDurationPanel(wxWindow* parent) {
  auto* frame = new wxStaticBoxSizer(wxHORIZONTAL, parent, "Duration");
  m_durationPanel = new CIRDurationDlg(frame->GetStaticBox());
  frame->Add(m_durationPanel, 1, wxALL, 4);
  return frame;
}

// Length of a test send in milliseconds. A timed panel gives its own value; with "While pressed"
// there is no value to take, so 250 is used.
int CAddIRCodeDlg::GetDuration() {
  tagIrDuration d;
  if (m_durationPanel) m_durationPanel->GetDuration(d);
  return d.kind == IRDURATION_DURATION ? d.value : 250;
}

void CAddIRCodeDlg::SetStatus(const std::string& text) {
  if (m_statusEdit) m_statusEdit->ChangeValue(Wx(text));
}

// Blocks until EndBox or the user closes the box. The session is told after either ending, so its
// state does not depend on which one it was.
void CAddIRCodeDlg::ShowSendBox() {
  m_box->SetLearnMode(false);
  m_box->ShowModal();
  m_session.OnBoxEnded();
}

// The message that ends the box can come when the user has already closed it, and EndModal is only
// valid on a dialog that is running modally. The result code lets LearnCode tell this ending from
// a cancel.
void CAddIRCodeDlg::EndBox() {
  if (m_box->IsModal()) m_box->EndModal(IR_BOX_RESULT_END);
}

void CAddIRCodeDlg::StartButtonTimer(int) {
  if (m_testButton) m_testButton->StartDurationTimer();
}

void CAddIRCodeDlg::StopButtonTimer() {
  if (m_testButton) m_testButton->StopDurationTimer();
}

// Being invalid outranks the format: red for an invalid code, blue for a valid one of format 1,
// the normal text colour for the rest. A protected code is loaded as valid with format 4 and so
// gets the normal colour.
void CAddIRCodeDlg::RefreshCodeColour() {
  if (!m_codeEdit) return;
  const wxColour colour = !m_valid          ? *wxRED
                          : m_format == 1 ? *wxBLUE
                                          : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  // The multi-line edit keeps the style its text was written with: the
  // whole text is restyled, and new text takes the colour too.
  m_codeEdit->SetForegroundColour(colour);
  m_codeEdit->SetDefaultStyle(wxTextAttr(colour));
  m_codeEdit->SetStyle(0, m_codeEdit->GetLastPosition(), wxTextAttr(colour));
  m_codeEdit->Refresh();
}

// Runs after each settled change of the edit. FilterCodeEdit compares the typed text with the last
// accepted one in m_codeText and decides what is kept, what is shown and where the selection goes;
// the members, the colour and the OK button then follow its result.
void CAddIRCodeDlg::OnCodeChange() {
  if (m_settingCode) return;
  // The edit showed a placeholder for a protected code. The first change gives up the protection,
  // and the empty former text makes the filter treat the content as new.
  if (m_protected) {
    m_protected = false;
    m_codeText.clear();
  }
  long from = 0, to = 0;
  m_codeEdit->GetSelection(&from, &to);
  const std::string typed = m_codeEdit->GetValue().utf8_string();
  // The callback parses into a temporary code, so the filter can ask for validity and type without
  // changing m_code.
  const tagCodeEditResult r = FilterCodeEdit(m_codeText, typed, from, to, [](const std::string& t) {
    CBasicIrCode code;
    code.FromString(t);
    return std::make_pair(code.IsValid(), code.GetType());
  });
  m_code.FromString(r.code);
  m_valid = r.valid;
  m_format = r.format;
  // When the change is not accepted the former text stays, and the next change is compared with
  // that.
  m_codeText = r.outcome == EDIT_ACCEPTED ? r.shown : m_codeText;
  // The selection is set after the text because ChangeValue replaces the content and loses the
  // caret. The flag keeps this write from scheduling another pass.
  if (r.rewrite) {
    m_settingCode = true;
    m_codeEdit->ChangeValue(wxString::FromUTF8(r.shown));
    m_codeEdit->SetSelection(r.selStart, r.selEnd);
    m_codeEdit->ShowPosition(r.selEnd);
    m_settingCode = false;
  }
  if (r.outcome == EDIT_REFUSED_LENGTH) m_session.SetStatus(TXT_CODE_TOO_LONG);
  RefreshCodeColour();
  // Only the stored copy is trimmed, the edit keeps its blanks. OK depends on text being left, not
  // on validity: a code shown in red can still be confirmed.
  m_codeText = TrimText(m_codeText);
  if (m_okButton) m_okButton->Enable(!m_codeText.empty());
}

// Fetches the name and the duration only. The code members are kept up to date by OnCodeChange,
// LearnCode and OpenProtocolSheet, so the code edit is not read here.
void CAddIRCodeDlg::ReadControls() {
  if (m_nameEdit) m_name = Bytes(m_nameEdit->GetValue());
  if (m_durationPanel) m_durationPanel->GetDuration(m_duration);
}

// The reverse of ReadControls, and it also writes the code. It overwrites what the user has typed,
// so call ReadControls first where that input must survive. A protected code appears as the
// placeholder text, never as its content.
void CAddIRCodeDlg::PushControls() {
  m_settingCode = true;
  if (m_nameEdit) m_nameEdit->ChangeValue(Wx(m_name));
  if (m_codeEdit) m_codeEdit->ChangeValue(m_protected ? wxString(TXT_DATABASE_CODE) : Wx(m_codeText));
  m_settingCode = false;
  if (m_durationPanel) m_durationPanel->SetDuration(m_duration);
  RefreshCodeColour();
}

// Carries both the plain code and the protected text, with the flag that tells them apart.
tagTestCode CAddIRCodeDlg::CurrentTestCode() const {
  tagTestCode t;
  t.code = m_code;
  t.isProtected = m_protected;
  t.protectedText = m_protectedText;
  return t;
}

bool CAddIRCodeDlg::SendTestCode() {
  ReadControls();
  return m_session.SendTestCode(CurrentTestCode());
}

void CAddIRCodeDlg::OnTestPress() {
  ReadControls();
  m_session.OnTestPress(CurrentTestCode(), GetDuration());
}

// TESTIR_MSG_TIMED_END is also what the worker started in LearnCode posts, so the end of a learn
// reaches the session by the same way. Unknown messages are skipped on to other handlers.
void CAddIRCodeDlg::OnAppMessage(CAppMessageEvent& event) {
  switch (event.GetMessage()) {
    case TESTIR_MSG_START: OnTestPress(); break;
    case TESTIR_MSG_STOP: m_session.OnTestRelease(); break;
    case TESTIR_MSG_RELEASED: m_session.OnTestEarlyRelease(); break;
    case TESTIR_MSG_TIMED_END: m_session.OnTransmissionEnd(); break;
    default: event.Skip(); break;
  }
}

// Empties the old code, starts the worker, and waits in the modal box while the event loop keeps
// running. Afterwards it joins the worker and turns the finished job into a status, a code and a
// name.
void CAddIRCodeDlg::LearnCode() {
  m_session.SetStatus("");
  m_settingCode = true;
  m_codeEdit->ChangeValue("");
  m_settingCode = false;
  m_codeText.clear();
  if (m_okButton) m_okButton->Disable();
  m_valid = false;
  m_protected = false;
  std::string error;
  // Checked before a worker exists. On failure the code edit stays empty and OK disabled, with the
  // reason in the status.
  if (!m_communicator.IsControlPanelConnected(IR_DEVICE_MODEL, error)) {
    m_session.SetStatus(error);
    return;
  }
  auto job = std::make_unique<tagLearnIrJob>();
  job->communicator = &m_communicator;
  job->option = m_learnOption && m_learnOption->GetValue();
  wxWindow* self = this;
  // The worker only posts a message; windows are touched by the main thread when it handles the
  // event.
  job->notify = [self] { PostAppMessage(self, TESTIR_MSG_TIMED_END); };
  // Reset before the start, so that the ending of an earlier learn is not taken for this one.
  m_learnCancelled = false;
  m_learnTimedOut = false;
  m_learner.Start(std::move(job));
  // The session must know of the learn before ShowModal, which returns only when the box has
  // ended; the worker's message is handled inside it.
  m_session.OnLearnBoxShown();
  m_box->SetLearnMode(true);

  // The box ends when the worker reports (0x800B), when the user cancels
  // or closes it, or when the time limit runs out; a learn still blocked
  // then is stopped, so the dialog never waits without end.
  wxTimer limit;
  const auto started = std::chrono::steady_clock::now();
  // Checked every 50 ms, so the box ends at the first tick at or after the limit. A steady clock
  // is not affected by changes of the system time. IsModal keeps a late tick from ending the box
  // twice.
  limit.Bind(wxEVT_TIMER, [this, started](wxTimerEvent&) {
    if (std::chrono::steady_clock::now() - started >= s_learnLimit && m_box->IsModal()) {
      m_learnTimedOut = true;
      m_box->EndModal(wxID_CANCEL);
    }
  });
  limit.Start(50);
  const int result = m_box->ShowModal();
  limit.Stop();
  m_session.OnBoxEnded();
  // A worker that has already ended keeps its result even if the user pressed Cancel at that
  // moment. Otherwise it is stopped, and the learn counts either as timed out or as cancelled, not
  // as both.
  if (result != IR_BOX_RESULT_END && !m_learner.HasEnded()) {
    if (!m_learnTimedOut) m_learnCancelled = true;
    m_learner.Cancel();
  }
  // Join hands the job back once the worker is done with it, so its results can be read without a
  // lock.
  std::unique_ptr<tagLearnIrJob> done = m_learner.Join();
  if (!done) return;
  // Brings the typed name into m_name, which LearnOutcome takes into account for the resulting
  // name.
  ReadControls();
  const tagLearnOutcome out = LearnOutcome(*done, m_name, m_learnCancelled, m_learnTimedOut);
  m_session.SetStatus(out.status);
  if (!out.learnt) {
    m_code = CBasicIrCode();
    m_valid = false;
    RefreshCodeColour();
    return;
  }
  m_code = out.code;
  // m_codeText has to match what the edit shows, because the next typed change is filtered against
  // it.
  m_codeText = CodeAsShown(out.codeText);
  m_valid = out.valid;
  m_format = out.format;
  m_name = out.name;
  m_codeType = IRCODE_IR;
  m_settingCode = true;
  m_codeEdit->ChangeValue(Wx(m_codeText));
  m_nameEdit->ChangeValue(Wx(m_name));
  m_settingCode = false;
  RefreshCodeColour();
  if (m_okButton) m_okButton->Enable(out.enableOk);
}

// Takes over a code from the sheet only after its OK; a cancelled sheet changes nothing but the
// status.
void CAddIRCodeDlg::OpenProtocolSheet() {
  m_session.SetStatus("");
  CRcCodePropSheet sheet(this);
  if (sheet.ShowModal() != wxID_OK) return;
  CBasicIrCode code;
  std::string name;
  if (!sheet.GetIRCode(name, code)) return;
  m_codeType = IRCODE_IR;
  m_name = name;
  m_code = code;
  m_codeText = CodeAsShown(code.ToString());
  m_valid = code.IsValid();
  m_format = code.GetType();
  m_protected = false;
  // Needed for the duration: PushControls writes m_duration back, and without this call a changed
  // panel would fall back to older values. It also replaces m_name with the old edit text, so the
  // sheet's name is set again on the next line.
  ReadControls();
  m_name = name;
  PushControls();
  if (m_okButton) m_okButton->Enable();
}

// Fills the members only; PushControls brings them into the controls.
void CAddIRCodeDlg::LoadFromAction(IXmlIrCodeAction* action) {
  m_codeType = action->GetIrType();
  m_duration = action->GetDuration();
  m_protected = action->IsProtected();
  // A protected code is not parsed here: it is taken as valid, its text goes to m_protectedText,
  // and the plain text stays empty.
  if (m_protected) {
    m_valid = true;
    m_format = 4;
    m_protectedText = action->GetProtectedCode();
    m_codeText.clear();
  } else {
    m_code = action->GetIrCode();
    m_valid = m_code.IsValid();
    m_format = m_code.GetType();
    m_codeText = CodeAsShown(m_code.ToString());
  }
  if (m_codeType == IRCODE_IR) m_name = action->GetName();
}

// Expects current members, so ReadControls must have run, as OnOK does. The plain code is parsed
// again from m_codeText, so the action gets the text last accepted.
void CAddIRCodeDlg::StoreToAction(IXmlIrCodeAction* action) {
  action->SetIrType(m_codeType);
  action->SetDuration(m_duration);
  action->SetProtected(m_protected);
  if (m_protected) {
    action->SetProtectedCode(m_protectedText);
  } else {
    CBasicIrCode code;
    code.FromString(m_codeText);
    action->SetIrCode(code);
  }
  // An action of this type is described by its name alone, so the brand, device, model and
  // function are emptied.
  if (m_codeType == IRCODE_IR) {
    action->SetName(m_name);
    action->SetBrand("");
    action->SetDevice("");
    action->SetModel("");
    action->SetFunction("");
  }
}

// Sends the click through the button's own handler, so Return follows the same path as the mouse.
// With OK disabled, Return does nothing.
void CAddIRCodeDlg::PressOk() {
  if (!m_okButton || !m_okButton->IsEnabled()) return;
  wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
  click.SetEventObject(m_okButton);
  m_okButton->GetEventHandler()->ProcessEvent(click);
}

// The dialog closes only when OnOK returns true; a false leaves it open.
void CAddIRCodeDlg::OnOkButton(wxCommandEvent&) {
  if (OnOK()) EndModal(wxID_OK);
}

bool CAddIRCodeDlg::OnOK() {
  ReadControls();
  return true;
}
