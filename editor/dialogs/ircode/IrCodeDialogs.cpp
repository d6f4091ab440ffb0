/*
 * Runs the dialogs in which a user types, learns, builds or picks an IR code, tests it and stores
 * it in an action. The base dialog keeps the code as text, parsed value and validity flags, and
 * moves them between controls, worker, test session and action. Test presses and worker reports
 * come in as app messages and go to the session, which calls back to open or end the waiting box.
 * The action dialog adds a chain of database lists and swaps between two panes. Callers load an
 * action, show the dialog, then store, since storing uses the members filled on OK.
 */
#include "IrCodeDialogs.h"

#include "ProtocolSheet.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbox.h>

#include "WxTexts.h"
#include "core/CodeEdit.h"
#include "core/IrCodeTexts.h"
#include "database/core/EditorDB.h"
#include "misc/EditorRegistry.h"
#include "misc/controls/AppMessage.h"
#include "model/datamodel/Enumerations.h"

using namespace ircode;

namespace {

// A code's text as the edit shows it: capitals, the only letters it accepts.
std::string ShownCode(std::string text) {
  // Only a to f change, so "0a6f" becomes "0A6F" while spaces, digits and other characters stay as
  // they are.
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Cuts blanks and line ends from both ends: " 0000 006C\n" has its first kept character at 1 and
// its last at 9, giving the 9 characters "0000 006C". Text of blanks alone returns early, because
// substr would throw on npos.
std::string TrimText(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

// Shared by every dialog instance and read again on each tick of the learn timer, so a new limit
// also applies to a learn already waiting.
std::chrono::milliseconds CAddIRCodeDlg::s_learnLimit{30000};

// ---------------------------------------------------------------- duration panel

CIRDurationDlg::CIRDurationDlg(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts the group and the next radio button joins it, so turning one on turns the
  // other off.
  m_whilePressed = new wxRadioButton(this, IDC_IR_WHILE_PRESSED, "While pressed",
                                     wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_timed = new wxRadioButton(this, IDC_IR_TIMED, "Duration (s):");
  m_edit = new wxTextCtrl(this, IDC_IR_DURATION_EDIT, "", wxDefaultPosition, wxSize(70, -1));
  m_spin = new wxSpinButton(this, IDC_IR_DURATION_SPIN);
  // The spin counts hundredths of a second, so 1 to 1000 stands for 0.01 to 10 seconds.
  m_spin->SetRange(1, 1000);
  row->Add(m_whilePressed, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  row->Add(m_timed, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(m_edit, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
  SetSizer(row);
  m_whilePressed->SetValue(true);
  Bind(wxEVT_RADIOBUTTON, &CIRDurationDlg::OnRadio, this);
  m_edit->Bind(wxEVT_TEXT, &CIRDurationDlg::OnText, this);
  m_edit->Bind(wxEVT_KILL_FOCUS, &CIRDurationDlg::OnLeave, this);
  m_spin->Bind(wxEVT_SPIN, &CIRDurationDlg::OnSpin, this);
  ShowSeconds();
  EnableTimed();
}

// Writes m_seconds to both the edit and the spin. m_writing makes OnText ignore the write, which
// would otherwise parse the formatted text back into m_seconds.
void CIRDurationDlg::ShowSeconds() {
  m_writing = true;
  m_edit->ChangeValue(FormatSeconds(m_seconds));
  // Adding 0.5 rounds to the nearest step: 0.29 * 100 comes out just under 29 in floating point
  // and a plain cast would give 28.
  m_spin->SetValue(static_cast<int>(m_seconds * 100 + 0.5));
  m_writing = false;
}

void CIRDurationDlg::EnableTimed() {
  m_edit->Enable(m_timed->GetValue());
  m_spin->Enable(m_timed->GetValue());
}

// Only fills in the seconds and leaves the radio on "While pressed", so the old value is ready if
// the user switches to timed. A stored 1500 shows as 1.5; a stored 0 keeps the current seconds.
// Call it after SetDuration, because a timed duration must not be replaced.
void CIRDurationDlg::LoadLastDuration() {
  if (!m_whilePressed->GetValue()) return;
  const std::uint32_t ms = CEditorRegistry::GetRegistryValue("Last IR Duration");
  if (ms != 0) {
    m_seconds = ClampDurationSeconds(ms * 0.001);
    ShowSeconds();
  }
  EnableTimed();
}

// Timed values leave the panel as whole milliseconds, so 0.25 seconds gives 250. While pressed
// always carries the value 0, whatever the disabled edit shows.
void CIRDurationDlg::GetDuration(tagIrDuration& d) const {
  if (m_timed->GetValue()) {
    d.kind = IRDURATION_DURATION;
    d.value = static_cast<int>(ClampDurationSeconds(m_seconds) * 1000 + 0.5);
  } else {
    d.kind = IRDURATION_WHILEPRESSED;
    d.value = 0;
  }
}

// A duration that is not timed leaves m_seconds alone, so the edit keeps its last value for a
// later switch to timed. Setting a radio by code sends no event, hence the direct call to
// EnableTimed.
void CIRDurationDlg::SetDuration(const tagIrDuration& d) {
  if (d.kind == IRDURATION_DURATION) {
    m_timed->SetValue(true);
    m_seconds = ClampDurationSeconds(d.value * 0.001);
  } else {
    m_whilePressed->SetValue(true);
  }
  ShowSeconds();
  EnableTimed();
}

void CIRDurationDlg::OnRadio(wxCommandEvent& event) {
  EnableTimed();
  event.Skip();
}

// Follows the typing without rewriting the edit, which would disturb the caret and half-typed
// numbers. Only the spin is brought in line here; the text is put into its standard form when the
// focus leaves.
void CIRDurationDlg::OnText(wxCommandEvent&) {
  if (m_writing) return;
  const std::string text = m_edit->GetValue().utf8_string();
  // An empty edit or a lone point is a number not yet begun, so the last good seconds stay in
  // force.
  if (text.empty() || text == ".") return;
  m_seconds = ClampDurationSeconds(ParseSeconds(text, 0.01));
  m_spin->SetValue(static_cast<int>(m_seconds * 100 + 0.5));
}

// The text left behind may be empty or half typed, so the seconds are settled from it once more
// and then written back in standard form.
void CIRDurationDlg::OnLeave(wxFocusEvent& event) {
  m_seconds = DurationSecondsOnLeave(m_edit->GetValue().utf8_string());
  ShowSeconds();
  event.Skip();
}

void CIRDurationDlg::OnSpin(wxSpinEvent& event) {
  // The position is in hundredths: 150 gives 1.5 seconds.
  m_seconds = ClampDurationSeconds(event.GetPosition() * 0.01);
  ShowSeconds();
}

// ---------------------------------------------------------------- waiting box

CIRTransmissionDlg::CIRTransmissionDlg(wxWindow* parent, bool learn)
    : wxDialog(parent, wxID_ANY, TXT_BOX_LEARN_CAPTION), m_learn(learn) {
  auto* box = new wxBoxSizer(wxVERTICAL);
  m_text = new wxStaticText(this, IDC_IR_BOX_TEXT, TXT_BOX_LEARN);
  box->Add(m_text, 0, wxALL, 12);
  // The wxID_CANCEL button ends the box with that id, which differs from IR_BOX_RESULT_END, so
  // LearnCode can tell a user's cancel from a reported end.
  box->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxBOTTOM, 10);
  SetSizerAndFit(box);
}

// One box serves both learning and sending, so the texts are chosen at each showing. SetLearnMode
// has to be called before this, and the box is fitted again because the label's length changes.
int CIRTransmissionDlg::ShowModal() {
  SetTitle(m_learn ? TXT_BOX_LEARN_CAPTION : TXT_BOX_SEND_CAPTION);
  m_text->SetLabel(m_learn ? TXT_BOX_LEARN : TXT_BOX_SEND);
  Fit();
  CentreOnParent();
  return wxDialog::ShowModal();
}

// ---------------------------------------------------------------- base dialog

CAddIRCodeDlg::CAddIRCodeDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // The box is both a child window and a unique_ptr member. Members go before the wxDialog base
  // deletes its children, and the box leaves the child list as it is destroyed, so it is deleted
  // once.
  m_box = std::make_unique<CIRTransmissionDlg>(this, true);
  Bind(kpEVT_APP_MESSAGE, &CAddIRCodeDlg::OnAppMessage, this);
}

CAddIRCodeDlg::~CAddIRCodeDlg() {
  // A learn still running is stopped and joined before the dialog goes.
  if (m_learner.IsRunning()) {
    // The job holds a pointer to m_communicator and its notify posts to this window, so the worker
    // must not outlive either. Cancel comes first, or Join could wait for a remote that is never
    // pressed.
    m_learner.Cancel();
    m_learner.Join();
  }
}

// Creates the controls as children of the given parent, which may be a pane inside the dialog, and
// returns the sizer for the caller to place. The members set here stay null in a dialog that does
// not call it, which is why other methods test them.
wxSizer* CAddIRCodeDlg::MakeCodeControls(wxWindow* parent) {
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  m_nameEdit = new wxTextCtrl(parent, IDC_IR_NAME);
  m_codeEdit = new wxTextCtrl(parent, IDC_IR_CODE, "", wxDefaultPosition, wxSize(380, 90),
                              wxTE_MULTILINE);
  m_codeEdit->SetFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)));
  grid->Add(new wxStaticText(parent, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_nameEdit, 1, wxEXPAND);
  grid->Add(new wxStaticText(parent, wxID_ANY, "IR code:"), 0);
  grid->Add(m_codeEdit, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(parent, IDC_IR_LEARN, "&Learn"), 0, wxRIGHT, 4);
  m_testButton = new CTestIRButton(parent, IDC_IR_TEST, "&Test");
  // The button's parent may be only a pane, so the dialog is named explicitly as its owner.
  m_testButton->SetOwnerDialog(this);
  buttons->Add(m_testButton, 0, wxRIGHT, 4);
  buttons->Add(new wxButton(parent, IDC_IR_PROTOCOL, "&Protocol values..."), 0, wxRIGHT, 4);
  m_learnOption = new wxCheckBox(parent, IDC_IR_LEARN_OPTION, "Learn raw");
  buttons->Add(m_learnOption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  buttons->Add(new wxButton(parent, IDC_IR_INFO, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
  auto* col = new wxBoxSizer(wxVERTICAL);
  col->Add(grid, 1, wxEXPAND);
  col->Add(buttons, 0, wxTOP, 6);
  // The edit is rewritten after GTK has finished the insertion: changing
  // its buffer from inside the change signal breaks GTK's iterators.
  m_codeEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    // The pending flag folds several changes into one deferred OnCodeChange. It is cleared before
    // that call, so a later change can queue a new one; m_settingCode leaves out text written by
    // the dialog itself.
    if (m_settingCode || m_codeChangePending) return;
    m_codeChangePending = true;
    CallAfter([this] {
      m_codeChangePending = false;
      OnCodeChange();
    });
  });
  return col;
}

wxSizer* CAddIRCodeDlg::MakeDurationPanel(wxWindow* parent) {
  auto* frame = new wxStaticBoxSizer(wxHORIZONTAL, parent, "Duration");
  m_durationPanel = new CIRDurationDlg(frame->GetStaticBox());
  frame->Add(m_durationPanel, 1, wxALL, 4);
  return frame;
}

// Length of a test send in milliseconds. While pressed has no length of its own, so 250 is used in
// its place; a timed 1.5 seconds gives 1500.
int CAddIRCodeDlg::GetDuration() {
  tagIrDuration d;
  if (m_durationPanel) m_durationPanel->GetDuration(d);
  return d.kind == IRDURATION_DURATION ? d.value : 250;
}

void CAddIRCodeDlg::SetStatus(const std::string& text) {
  if (m_statusEdit) m_statusEdit->ChangeValue(Wx(text));
}

// ShowModal blocks in a nested event loop until EndBox or the user closes the box. The session is
// told in both cases, so it learns that the box is gone however it ended.
void CAddIRCodeDlg::ShowSendBox() {
  m_box->SetLearnMode(false);
  m_box->ShowModal();
  m_session.OnBoxEnded();
}

void CAddIRCodeDlg::EndBox() {
  // A report can arrive when the box is not open, and EndModal may only be called on a dialog that
  // is being shown modally.
  if (m_box->IsModal()) m_box->EndModal(IR_BOX_RESULT_END);
}

void CAddIRCodeDlg::StartButtonTimer(int) {
  if (m_testButton) m_testButton->StartDurationTimer();
}

void CAddIRCodeDlg::StopButtonTimer() {
  if (m_testButton) m_testButton->StopDurationTimer();
}

void CAddIRCodeDlg::RefreshCodeColour() {
  // Invalid wins over the format: red is tested first, so format 1 shows blue only when the code
  // is also valid.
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

// Runs after the edit has settled and compares its text with the last accepted m_codeText. The
// filter decides what stays, and the parsed code, flags, edit, colour and OK button are then
// updated from its result.
void CAddIRCodeDlg::OnCodeChange() {
  if (m_settingCode) return;
  // A protected code is shown only as a placeholder. The first edit turns it into an ordinary
  // code, and the old text is cleared so that the filter starts from nothing.
  if (m_protected) {
    m_protected = false;
    m_codeText.clear();
  }
  long from = 0, to = 0;
  m_codeEdit->GetSelection(&from, &to);
  const std::string typed = m_codeEdit->GetValue().utf8_string();
  // The callback lets the filter judge candidate texts with the same parser that fills m_code, so
  // the colour and the parsed code agree.
  const tagCodeEditResult r = FilterCodeEdit(m_codeText, typed, from, to, [](const std::string& t) {
    CBasicIrCode code;
    code.FromString(t);
    return std::make_pair(code.IsValid(), code.GetType());
  });
  m_code.FromString(r.code);
  m_valid = r.valid;
  m_format = r.format;
  // Anything but an accepted edit keeps the previous text, which is then the base for the next
  // comparison.
  m_codeText = r.outcome == EDIT_ACCEPTED ? r.shown : m_codeText;
  if (r.rewrite) {
    // The caret is put back from the filter's result because replacing the value loses it, and
    // ShowPosition keeps it in view in a long code.
    m_settingCode = true;
    m_codeEdit->ChangeValue(wxString::FromUTF8(r.shown));
    m_codeEdit->SetSelection(r.selStart, r.selEnd);
    m_codeEdit->ShowPosition(r.selEnd);
    m_settingCode = false;
  }
  if (r.outcome == EDIT_REFUSED_LENGTH) m_session.SetStatus(TXT_CODE_TOO_LONG);
  RefreshCodeColour();
  // Trimmed only after the edit was rewritten: "0000 " stays on screen so the user can type the
  // next group, while m_codeText holds "0000".
  m_codeText = TrimText(m_codeText);
  // OK depends on there being text, not on validity; an invalid code is marked by its colour but
  // can still be confirmed.
  if (m_okButton) m_okButton->Enable(!m_codeText.empty());
}

// Takes the name and duration only. The code members are kept current by OnCodeChange and by the
// methods that set a code, so they are not read here.
void CAddIRCodeDlg::ReadControls() {
  if (m_nameEdit) m_name = Bytes(m_nameEdit->GetValue());
  if (m_durationPanel) m_durationPanel->GetDuration(m_duration);
}

// Writes the members out to the controls, so any input still only in the controls is lost unless
// ReadControls ran first. For a protected code the placeholder is shown in place of its text.
void CAddIRCodeDlg::PushControls() {
  m_settingCode = true;
  if (m_nameEdit) m_nameEdit->ChangeValue(Wx(m_name));
  if (m_codeEdit) m_codeEdit->ChangeValue(m_protected ? wxString(TXT_DATABASE_CODE) : Wx(m_codeText));
  m_settingCode = false;
  if (m_durationPanel) m_durationPanel->SetDuration(m_duration);
  RefreshCodeColour();
}

// Carries both forms of the code along with the flag that tells the session which one counts;
// m_code may be out of date while m_protected is set.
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

// The press goes through the virtual OnTestPress, so a derived dialog can choose what is sent.
// TESTIR_MSG_TIMED_END is also what the learn worker posts, so the end of a learn takes the same
// route through the session.
void CAddIRCodeDlg::OnAppMessage(CAppMessageEvent& event) {
  switch (event.GetMessage()) {
    case TESTIR_MSG_START: OnTestPress(); break;
    case TESTIR_MSG_STOP: m_session.OnTestRelease(); break;
    case TESTIR_MSG_RELEASED: m_session.OnTestEarlyRelease(); break;
    case TESTIR_MSG_TIMED_END: m_session.OnTransmissionEnd(); break;
    default: event.Skip(); break;
  }
}

// Empties the old code, starts the worker and holds the user in the waiting box until it reports,
// is cancelled or runs out of time. The worker is joined before its result is used. With no
// control panel connected it stops early, with the code field already empty and OK disabled.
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
  if (!m_communicator.IsControlPanelConnected(IR_DEVICE_MODEL, error)) {
    m_session.SetStatus(error);
    return;
  }
  auto job = std::make_unique<tagLearnIrJob>();
  job->communicator = &m_communicator;
  job->option = m_learnOption && m_learnOption->GetValue();
  wxWindow* self = this;
  // The worker only posts a message; the box is then ended from the dialog's own event handling,
  // not from the worker.
  job->notify = [self] { PostAppMessage(self, TESTIR_MSG_TIMED_END); };
  m_learnCancelled = false;
  m_learnTimedOut = false;
  m_learner.Start(std::move(job));
  // The session is told before ShowModal because that call does not return until the box has
  // closed.
  m_session.OnLearnBoxShown();
  m_box->SetLearnMode(true);

  // The box ends when the worker reports (0x800B), when the user cancels
  // or closes it, or when the time limit runs out; a learn still blocked
  // then is stopped, so the dialog never waits without end.
  wxTimer limit;
  const auto started = std::chrono::steady_clock::now();
  // Checked every 50 ms from inside the box's event loop, so the default limit of 30000 ms ends
  // the box at the first tick at or after 30 seconds. The steady clock is not affected by changes
  // to the system time.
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
  // A worker that finished just as the box was closed is not cancelled, so its result still
  // counts. A timeout also ends the box with wxID_CANCEL, and its flag keeps it from being
  // reported as a user's cancel.
  if (result != IR_BOX_RESULT_END && !m_learner.HasEnded()) {
    if (!m_learnTimedOut) m_learnCancelled = true;
    m_learner.Cancel();
  }
  std::unique_ptr<tagLearnIrJob> done = m_learner.Join();
  if (!done) return;
  // Fetches the name as it now stands in the edit, since LearnOutcome takes it and returns the
  // name to show.
  ReadControls();
  const tagLearnOutcome out = LearnOutcome(*done, m_name, m_learnCancelled, m_learnTimedOut);
  m_session.SetStatus(out.status);
  // A failed learn leaves an empty code behind, and OK stays disabled from the start of the
  // method.
  if (!out.learnt) {
    m_code = CBasicIrCode();
    m_valid = false;
    RefreshCodeColour();
    return;
  }
  m_code = out.code;
  m_codeText = ShownCode(out.codeText);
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

void CAddIRCodeDlg::OpenProtocolSheet() {
  m_session.SetStatus("");
  CRcCodePropSheet sheet(this);
  if (sheet.ShowModal() != wxID_OK) return;
  CBasicIrCode code;
  std::string name;
  // Leaving the sheet without a usable code changes nothing but the status line.
  if (!sheet.GetIRCode(name, code)) return;
  m_codeType = IRCODE_IR;
  m_name = name;
  m_code = code;
  m_codeText = ShownCode(code.ToString());
  m_valid = code.IsValid();
  m_format = code.GetType();
  m_protected = false;
  // PushControls will write m_duration back to the panel, so the panel's current choice must be
  // read first. ReadControls also replaces m_name with the old text of the edit, which is why the
  // sheet's name is set again afterwards.
  ReadControls();
  m_name = name;
  PushControls();
  if (m_okButton) m_okButton->Enable();
}

// A protected code has no readable text: it is kept apart in m_protectedText, counts as valid, and
// leaves m_codeText empty. The name is taken only from an action with its own code.
void CAddIRCodeDlg::LoadFromAction(IXmlIrCodeAction* action) {
  m_codeType = action->GetIrType();
  m_duration = action->GetDuration();
  m_protected = action->IsProtected();
  if (m_protected) {
    m_valid = true;
    m_format = 4;
    m_protectedText = action->GetProtectedCode();
    m_codeText.clear();
  } else {
    m_code = action->GetIrCode();
    m_valid = m_code.IsValid();
    m_format = m_code.GetType();
    m_codeText = ShownCode(m_code.ToString());
  }
  if (m_codeType == IRCODE_IR) m_name = action->GetName();
}

void CAddIRCodeDlg::StoreToAction(IXmlIrCodeAction* action) {
  action->SetIrType(m_codeType);
  action->SetDuration(m_duration);
  action->SetProtected(m_protected);
  if (m_protected) {
    action->SetProtectedCode(m_protectedText);
  } else {
    // Parsed afresh from the text instead of taken from m_code, so callers that change m_codeText,
    // as the database dialog does, need not update m_code as well.
    CBasicIrCode code;
    code.FromString(m_codeText);
    action->SetIrCode(code);
  }
  if (m_codeType == IRCODE_IR) {
    action->SetName(m_name);
    // An own code has no link to the database, so any brand, device, model and function the action
    // held are blanked.
    action->SetBrand("");
    action->SetDevice("");
    action->SetModel("");
    action->SetFunction("");
  }
}

void CAddIRCodeDlg::OnOkButton(wxCommandEvent&) {
  // The event is not skipped, so wxDialog's own handling of OK does not run and an OnOK returning
  // false keeps the dialog open.
  if (OnOK()) EndModal(wxID_OK);
}

bool CAddIRCodeDlg::OnOK() {
  ReadControls();
  return true;
}

// ---------------------------------------------------------------- IR action dialog

CAddIRCodeDBDlg::CAddIRCodeDBDlg(wxWindow* parent)
    : CAddIRCodeDlg(parent, "IR Code"), m_loadingTimer(this) {
  Build();
}

CAddIRCodeDBDlg::~CAddIRCodeDBDlg() { m_loadingTimer.Stop(); }

void CAddIRCodeDBDlg::Build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* modes = new wxBoxSizer(wxHORIZONTAL);
  m_radioDb = new wxRadioButton(this, IDC_IR_MODE_DB, "From My &Database", wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
  m_radioOwn = new wxRadioButton(this, IDC_IR_MODE_OWN, "&Own IR code");
  modes->Add(m_radioDb, 0, wxRIGHT, 16);
  modes->Add(m_radioOwn, 0, wxRIGHT, 16);
  modes->Add(new wxButton(this, IDC_IR_INFO_DB, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
  top->Add(modes, 0, wxALL, 8);

  auto* dbPane = new wxPanel(this);
  auto* dbGrid = new wxFlexGridSizer(2, 4, 6);
  dbGrid->AddGrowableCol(1);
  m_brandCombo = new wxChoice(dbPane, IDC_IR_BRAND);
  m_deviceCombo = new wxChoice(dbPane, IDC_IR_DEVICE);
  m_modelCombo = new wxChoice(dbPane, IDC_IR_MODEL);
  m_functionList = new wxListBox(dbPane, IDC_IR_FUNCTIONS, wxDefaultPosition, wxSize(-1, 140));
  dbGrid->Add(new wxStaticText(dbPane, 1252, "Brand:"), 0, wxALIGN_CENTER_VERTICAL);
  dbGrid->Add(m_brandCombo, 1, wxEXPAND);
  dbGrid->Add(new wxStaticText(dbPane, 1253, "Device:"), 0, wxALIGN_CENTER_VERTICAL);
  dbGrid->Add(m_deviceCombo, 1, wxEXPAND);
  dbGrid->Add(new wxStaticText(dbPane, 1254, "Model:"), 0, wxALIGN_CENTER_VERTICAL);
  dbGrid->Add(m_modelCombo, 1, wxEXPAND);
  dbGrid->Add(new wxStaticText(dbPane, 1255, "Function:"), 0);
  dbGrid->Add(m_functionList, 1, wxEXPAND);
  dbPane->SetSizer(dbGrid);
  m_dbPane = dbPane;
  top->Add(dbPane, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* ownPane = new wxPanel(this);
  ownPane->SetSizer(MakeCodeControls(ownPane));
  m_ownPane = ownPane;
  top->Add(ownPane, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  top->Add(MakeDurationPanel(this), 0, wxEXPAND | wxALL, 8);
  m_statusEdit = new wxTextCtrl(this, IDC_IR_STATUS, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY);
  top->Add(m_statusEdit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxStdDialogButtonSizer();
  m_okButton = new wxButton(this, wxID_OK, "OK");
  buttons->AddButton(m_okButton);
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
  buttons->Realize();
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  // Fitted while both panes are still shown, so the dialog's minimum size has room for either;
  // ShowControls hides one later.
  SetSizerAndFit(top);

  Bind(wxEVT_BUTTON, &CAddIRCodeDBDlg::OnLearn, this, IDC_IR_LEARN);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // Setting the radio by code sends no event, so ShowControls is called by hand to update
        // m_mode and bring up the own-code pane.
        m_radioOwn->SetValue(true);
        ShowControls();
        OpenProtocolSheet();
      },
      IDC_IR_PROTOCOL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnOkButton(e); }, wxID_OK);
  Bind(wxEVT_BUTTON, &CAddIRCodeDBDlg::OnInfo, this, IDC_IR_INFO);
  Bind(wxEVT_BUTTON, &CAddIRCodeDBDlg::OnInfo, this, IDC_IR_INFO_DB);
  Bind(wxEVT_RADIOBUTTON, &CAddIRCodeDBDlg::OnModeDb, this, IDC_IR_MODE_DB);
  Bind(wxEVT_RADIOBUTTON, &CAddIRCodeDBDlg::OnModeOwn, this, IDC_IR_MODE_OWN);
  Bind(wxEVT_CHOICE, &CAddIRCodeDBDlg::OnBrand, this, IDC_IR_BRAND);
  Bind(wxEVT_CHOICE, &CAddIRCodeDBDlg::OnDevice, this, IDC_IR_DEVICE);
  Bind(wxEVT_CHOICE, &CAddIRCodeDBDlg::OnModel, this, IDC_IR_MODEL);
  Bind(wxEVT_LISTBOX, &CAddIRCodeDBDlg::OnFunction, this, IDC_IR_FUNCTIONS);
  Bind(wxEVT_TIMER, &CAddIRCodeDBDlg::OnLoadingTimer, this);
}

// An edited action keeps its own mode, duration and selection; a new one starts from the registry.
// The radio must be set before ShowControls, which reads the mode from it, and PushControls must
// precede LoadLastDuration, which would otherwise have its seconds overwritten.
int CAddIRCodeDBDlg::ShowModal() {
  // Opening: the mode, the duration and the database selection.
  if (m_editing) {
    m_mode = m_codeType != IRCODE_DB ? 1 : 0;
  } else {
    m_mode = CEditorRegistry::GetRegistryValue("Last Selected IR Type") != 0 ? 1 : 0;
    m_brand = CEditorRegistry::GetRegistryText("Last Selected Brand");
    m_device = CEditorRegistry::GetRegistryText("Last Selected Device");
    m_model = CEditorRegistry::GetRegistryText("Last Selected Model");
  }
  (m_mode == 0 ? m_radioDb : m_radioOwn)->SetValue(true);
  PushControls();
  if (!m_editing) m_durationPanel->LoadLastDuration();
  ShowControls();
  // A protected code has an empty m_codeText and needs its own test here. In database mode OK
  // starts enabled whatever the lists hold.
  m_okButton->Enable(m_mode == 0 || !m_codeText.empty() || m_protected);
  FillCombos();
  return CAddIRCodeDlg::ShowModal();
}

// Restores the wanted selection and fills the lists from it. While the database is loading it
// leaves early and the timer calls it again, so it must be able to run more than once.
void CAddIRCodeDBDlg::FillCombos() {
  m_picker.Restore(m_brand, m_device, m_model);
  FillChoice(m_brandCombo, m_picker.Brands());
  FillChoice(m_deviceCombo, m_picker.Types());
  FillChoice(m_modelCombo, m_picker.Models());
  FillFunctionList();
  if (m_picker.IsLoading()) {
    // Filled when the database is ready; the UI thread never waits for it.
    if (!m_loadingTimer.IsRunning()) m_loadingTimer.Start(200);
    return;
  }
  // Taken back only once loading is over. Doing so earlier would overwrite the wanted names with
  // the picker's unfinished state and leave nothing for the next Restore.
  m_brand = m_picker.Brand();
  m_device = m_picker.Type();
  m_model = m_picker.Model();
  if (!m_function.empty()) {
    // An empty entry is put in front, so only a result above 0 counts as a match and the list row
    // is one less: in {"", "Power", "Mute"}, "Mute" is at 2 and selects row 1. Without a match the
    // first function stays selected.
    const int at = FindNoCase([&] {
      std::vector<std::string> withHead{""};
      withHead.insert(withHead.end(), m_picker.Functions().begin(), m_picker.Functions().end());
      return withHead;
    }(), m_function);
    if (at > 0) m_functionList->SetSelection(at - 1);
  }
  if (!m_editing) DurationFromDatabase();
}

void CAddIRCodeDBDlg::OnLoadingTimer(wxTimerEvent&) {
  if (!m_source.IsReady()) return;
  m_loadingTimer.Stop();
  FillCombos();
}

void CAddIRCodeDBDlg::FillFunctionList() {
  m_functionList->Clear();
  for (const auto& f : m_picker.Functions()) m_functionList->Append(Wx(f));
  // Selecting by code sends no list event, so callers that want the matching duration call
  // DurationFromDatabase themselves.
  if (!m_picker.Functions().empty()) m_functionList->SetSelection(0);
}

// Shows the stored duration of the selected function, with 0 ms meaning while pressed. With no
// selection or no database the panel stays as it is.
void CAddIRCodeDBDlg::DurationFromDatabase() {
  const int sel = m_functionList->GetSelection();
  if (sel == wxNOT_FOUND) return;
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  if (!db) return;
  const int ms = db->GetDuration(m_picker.Brand(), m_picker.Type(), m_picker.Model(),
                                 Bytes(m_functionList->GetString(sel)));
  tagIrDuration d;
  d.kind = ms != 0 ? IRDURATION_DURATION : IRDURATION_WHILEPRESSED;
  d.value = ms;
  m_durationPanel->SetDuration(d);
}

// The radio buttons are the source of truth: m_mode and m_codeType are derived from them here, so
// call this after each change of a radio.
void CAddIRCodeDBDlg::ShowControls() {
  m_mode = m_radioDb->GetValue() ? 0 : 1;
  m_codeType = m_mode == 0 ? IRCODE_DB : IRCODE_IR;
  m_dbPane->Show(m_mode == 0);
  m_dbPane->Enable(m_mode == 0);
  m_ownPane->Show(m_mode == 1);
  m_ownPane->Enable(m_mode == 1);
  Layout();
}

void CAddIRCodeDBDlg::OnModeDb(wxCommandEvent&) {
  ShowControls();
  m_okButton->Enable();
}

void CAddIRCodeDBDlg::OnModeOwn(wxCommandEvent&) {
  ShowControls();
  // Tests the edit itself, not m_codeText, which is empty for a protected code although the edit
  // shows its placeholder.
  m_okButton->Enable(!m_codeEdit->GetValue().IsEmpty());
}

void CAddIRCodeDBDlg::OnLearn(wxCommandEvent&) {
  m_radioOwn->SetValue(true);
  ShowControls();
  LearnCode();
}

void CAddIRCodeDBDlg::OnBrand(wxCommandEvent&) {
  // Each level refills only the lists below it, after the picker has moved to the new choice. The
  // duration follows the new function for a new action, but an edited action keeps its own.
  m_picker.OnBrandChanged(m_brandCombo->GetSelection());
  FillChoice(m_deviceCombo, m_picker.Types());
  FillChoice(m_modelCombo, m_picker.Models());
  FillFunctionList();
  if (!m_editing) DurationFromDatabase();
}

void CAddIRCodeDBDlg::OnDevice(wxCommandEvent&) {
  m_picker.OnTypeChanged(m_deviceCombo->GetSelection());
  FillChoice(m_modelCombo, m_picker.Models());
  FillFunctionList();
  if (!m_editing) DurationFromDatabase();
}

void CAddIRCodeDBDlg::OnModel(wxCommandEvent&) {
  m_picker.OnModelChanged(m_modelCombo->GetSelection());
  FillFunctionList();
  if (!m_editing) DurationFromDatabase();
}

// Picking a function directly brings in its duration even when an existing action is being edited,
// unlike a change of brand, device or model.
void CAddIRCodeDBDlg::OnFunction(wxCommandEvent&) { DurationFromDatabase(); }

void CAddIRCodeDBDlg::OnInfo(wxCommandEvent& event) {
  wxMessageBox(event.GetId() == IDC_IR_INFO
                   ? "Type the code, learn it from the original remote control or build it from "
                     "protocol values."
                   : "Take the code of a function of My Database, or give the action its own code.",
               "IR Code", wxOK | wxICON_INFORMATION, this);
}

// In database mode the selected function's code is looked up and sent without touching m_code or
// m_protected, so testing does not alter an own code held in the other pane.
void CAddIRCodeDBDlg::OnTestPress() {
  if (m_mode != 0) {
    CAddIRCodeDlg::OnTestPress();
    return;
  }
  const int sel = m_functionList->GetSelection();
  if (m_picker.Brand().empty() || m_picker.Type().empty() || m_picker.Model().empty() ||
      sel == wxNOT_FOUND) {
    m_session.SetStatus(TXT_INVALID_CODE);
    // Nothing is handed to the session on this path, so the button's timer is stopped here.
    StopButtonTimer();
    return;
  }
  std::string text;
  bool isProtected = false;
  if (irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance())
    db->GetIRCode(m_picker.Brand(), m_picker.Type(), m_picker.Model(),
                  Bytes(m_functionList->GetString(sel)), text, isProtected, true);
  tagTestCode code;
  code.isProtected = isProtected;
  code.protectedText = text;
  // Protected text is passed on as it is; only a plain code is parsed.
  if (!isProtected) code.code.FromString(text);
  ReadControls();
  m_session.OnTestPress(code, GetDuration());
}

bool CAddIRCodeDBDlg::OnOK() {
  ReadControls();
  // Saved only when timed, so confirming a while-pressed action does not wipe the last timed
  // length, which is kept in milliseconds.
  if (m_duration.kind == IRDURATION_DURATION)
    CEditorRegistry::SetRegistryValue("Last IR Duration", static_cast<std::uint32_t>(m_duration.value));
  CEditorRegistry::SetRegistryValue("Last Selected IR Type", static_cast<std::uint32_t>(m_mode));
  // The names are fixed here for StoreToAction, which looks the code up by them. In own mode the
  // registry keeps the last database selection for the next new action.
  if (m_mode == 0) {
    m_codeType = IRCODE_DB;
    m_brand = m_picker.Brand();
    m_device = m_picker.Type();
    m_model = m_picker.Model();
    const int sel = m_functionList->GetSelection();
    m_function = sel == wxNOT_FOUND ? std::string() : Bytes(m_functionList->GetString(sel));
    CEditorRegistry::SetRegistryText("Last Selected Brand", m_brand);
    CEditorRegistry::SetRegistryText("Last Selected Device", m_device);
    CEditorRegistry::SetRegistryText("Last Selected Model", m_model);
  } else {
    m_codeType = IRCODE_IR;
  }
  return true;
}

// Tells whether the database still holds the very code the action carries. It compares with
// m_protected and m_protectedText, so the base LoadFromAction must have run for the same action
// first.
bool CAddIRCodeDBDlg::IsActionInDatabase(IXmlIrCodeAction* action) {
  if (action->GetIrType() != IRCODE_DB) return false;
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  if (!db) return false;
  std::string text;
  bool isProtected = false;
  const int found = db->GetIRCode(action->GetBrand(), action->GetDevice(), action->GetModel(),
                                  action->GetFunction(), text, isProtected, true);
  if (found <= 0 && found != -2) return false;
  if (isProtected != m_protected) return false;
  if (isProtected) return text == m_protectedText;
  CBasicIrCode code;
  code.FromString(text);
  return code == action->GetIrCode();
}

void CAddIRCodeDBDlg::LoadFromAction(IXmlIrCodeAction* action) {
  CAddIRCodeDlg::LoadFromAction(action);
  // If the link no longer matches, the action opens as an own code with the code it carries, so a
  // changed or removed database entry does not silently replace it.
  if (IsActionInDatabase(action)) {
    m_brand = action->GetBrand();
    m_device = action->GetDevice();
    m_model = action->GetModel();
    m_function = action->GetFunction();
  } else {
    m_codeType = IRCODE_IR;
    m_brand.clear();
    m_device.clear();
    m_model.clear();
    m_function.clear();
  }
  m_editing = true;
}

// For a database function the code is read again and copied into the action beside its link. If
// nothing is found the copy is empty and unprotected.
void CAddIRCodeDBDlg::StoreToAction(IXmlIrCodeAction* action) {
  if (m_codeType == IRCODE_DB) {
    m_codeText.clear();
    bool isProtected = false;
    std::string text;
    if (irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance())
      db->GetIRCode(m_brand, m_device, m_model, m_function, text, isProtected, true);
    m_protected = isProtected;
    if (isProtected) {
      m_protectedText = text;
    } else {
      m_codeText = text;
    }
  }
  // Set before the base method runs, because for an own code the base blanks these four fields;
  // the other order would bring the old link back.
  action->SetBrand(m_brand);
  action->SetDevice(m_device);
  action->SetModel(m_model);
  action->SetFunction(m_function);
  CAddIRCodeDlg::StoreToAction(action);
}
