// The duration panel and the waiting box of the IR code dialogs.
#include "IrCodeDialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "core/CodeEdit.h"
#include "core/IrCodeTexts.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/Enumerations.h"

using namespace ircode;

// ---------------------------------------------------------------- duration panel

CIRDurationDlg::CIRDurationDlg(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts the group that the next radio button joins, so choosing one clears the
  // other.
  m_whilePressed = new wxRadioButton(this, IDC_IR_WHILE_PRESSED, "While pressed",
                                     wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_timed = new wxRadioButton(this, IDC_IR_TIMED, "Duration (s):");
  m_edit = new wxTextCtrl(this, IDC_IR_DURATION_EDIT, "", wxDefaultPosition, wxSize(70, -1));
  m_spin = new wxSpinButton(this, IDC_IR_DURATION_SPIN);
  // The spin button counts hundredths of a second: 1 to 1000 stands for 0.01 s to 10 s.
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

// Writes m_seconds to the edit and the spin button, with m_writing set so that OnText ignores it.
// Adding 0.5 rounds to the nearest step: 0.29 * 100 comes out just below 29 in floating point and
// would be cut to 28.
void CIRDurationDlg::ShowSeconds() {
  m_writing = true;
  m_edit->ChangeValue(FormatSeconds(m_seconds));
  m_spin->SetValue(static_cast<int>(m_seconds * 100 + 0.5));
  m_writing = false;
}

void CIRDurationDlg::EnableTimed() {
  m_edit->Enable(m_timed->GetValue());
  m_spin->Enable(m_timed->GetValue());
}

// Does nothing when a timed duration is already chosen, so a loaded value is not replaced. The
// registry holds milliseconds, so 1500 becomes 1.5 s, and 0 counts as nothing stored.
void CIRDurationDlg::LoadLastDuration() {
  if (!m_whilePressed->GetValue()) return;
  const std::uint32_t ms = CEditorRegistry::GetRegistryValue("Last IR Duration");
  if (ms != 0) {
    m_seconds = ClampDurationSeconds(ms * 0.001);
    ShowSeconds();
  }
  EnableTimed();
}

void CIRDurationDlg::FocusRadio() { (m_timed->GetValue() ? m_timed : m_whilePressed)->SetFocus(); }

// Gives whole milliseconds, rounded: 1.5 s becomes 1500. "While pressed" has no length and gives
// 0.
void CIRDurationDlg::GetDuration(tagIrDuration& d) const {
  if (m_timed->GetValue()) {
    d.kind = IRDURATION_DURATION;
    d.value = static_cast<int>(ClampDurationSeconds(m_seconds) * 1000 + 0.5);
  } else {
    d.kind = IRDURATION_WHILEPRESSED;
    d.value = 0;
  }
}

void CIRDurationDlg::SetDuration(const tagIrDuration& d) {
  if (d.kind == IRDURATION_DURATION) {
    m_timed->SetValue(true);
    m_seconds = ClampDurationSeconds(d.value * 0.001);
  } else {
    // m_seconds stays as it was, so the edit still offers that value if the user turns to a timed
    // duration.
    m_whilePressed->SetValue(true);
  }
  ShowSeconds();
  EnableTimed();
}

void CIRDurationDlg::OnRadio(wxCommandEvent& event) {
  EnableTimed();
  event.Skip();
}

// Follows the typing without rewriting the edit, which would disturb a half-typed number; OnLeave
// does the tidying. An empty text or a lone "." is such a half-typed state and keeps the former
// seconds.
void CIRDurationDlg::OnText(wxCommandEvent&) {
  if (m_writing) return;
  const std::string text = m_edit->GetValue().utf8_string();
  if (text.empty() || text == ".") return;
  m_seconds = ClampDurationSeconds(ParseSeconds(text, 0.01));
  m_spin->SetValue(static_cast<int>(m_seconds * 100 + 0.5));
}

void CIRDurationDlg::OnLeave(wxFocusEvent& event) {
  m_seconds = DurationSecondsOnLeave(m_edit->GetValue().utf8_string());
  ShowSeconds();
  // Focus events must be skipped, or the native control misses its own focus handling.
  event.Skip();
}

// Position 150 gives 1.5 s.
void CIRDurationDlg::OnSpin(wxSpinEvent& event) {
  m_seconds = ClampDurationSeconds(event.GetPosition() * 0.01);
  ShowSeconds();
}

// ---------------------------------------------------------------- waiting box

CIRTransmissionDlg::CIRTransmissionDlg(wxWindow* parent, bool learn)
    : wxDialog(parent, wxID_ANY, TXT_BOX_LEARN_CAPTION), m_learn(learn) {
  auto* box = new wxBoxSizer(wxVERTICAL);
  m_text = new wxStaticText(this, IDC_IR_BOX_TEXT, TXT_BOX_LEARN);
  box->Add(m_text, 0, wxALL, 12);
  box->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxBOTTOM, 10);
  SetSizerAndFit(box);
}

// The texts are chosen at each showing because the same box is used for both roles. Fit and
// centring come after them, since the size depends on the label.
int CIRTransmissionDlg::ShowModal() {
  SetTitle(m_learn ? TXT_BOX_LEARN_CAPTION : TXT_BOX_SEND_CAPTION);
  m_text->SetLabel(m_learn ? TXT_BOX_LEARN : TXT_BOX_SEND);
  Fit();
  CentreOnParent();
  return wxDialog::ShowModal();
}
