/*
 * Collects a channel number, a database device, optional actions before and after, and a delay,
 * and composes IR actions from them. m_picker holds the chosen brand, type and model; a handler
 * first tells it about the new selection and then refills the lists that depend on it. The delay
 * lives in m_delayMs in milliseconds, while the field shows seconds and the spin button a position
 * derived from it. ShowModal restores the last choices from the registry, OnOK stores them again
 * and composes the actions, and GetActions hands these over.
 */
#include "ChannelMacroDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "IrCodeDialogs.h"
#include "WxTexts.h"
#include "core/CodeEdit.h"
#include "core/IrCodeTexts.h"
#include "database/core/EditorDB.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/ActionProperty.h"

using namespace ircode;

CAddChannelMacroDlg::CAddChannelMacroDlg(CDataManager* manager, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Channel Macro"), m_manager(manager) {
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  // Adds a label and its control as one grid row, so the order of the calls below is the order of
  // the rows.
  auto row = [&](const char* label, wxWindow* control) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
  };
  m_brandCombo = new wxChoice(this, IDC_IR_BRAND, wxDefaultPosition, wxSize(220, -1));
  m_deviceCombo = new wxChoice(this, IDC_IR_DEVICE);
  m_modelCombo = new wxChoice(this, IDC_MACRO_MODEL);
  m_digitsEdit = new wxTextCtrl(this, IDC_MACRO_DIGITS);
  m_startCombo = new wxChoice(this, IDC_MACRO_START);
  m_endCombo = new wxChoice(this, IDC_MACRO_END);
  auto* delayRow = new wxBoxSizer(wxHORIZONTAL);
  m_delayEdit = new wxTextCtrl(this, IDC_MACRO_DELAY, "", wxDefaultPosition, wxSize(70, -1));
  m_spin = new wxSpinButton(this, IDC_MACRO_DELAY_SPIN);
  m_spin->SetRange(10, 3200);
  delayRow->Add(m_delayEdit);
  delayRow->Add(m_spin);
  row("Brand:", m_brandCombo);
  row("Device:", m_deviceCombo);
  row("Model:", m_modelCombo);
  row("Channel:", m_digitsEdit);
  row("Before:", m_startCombo);
  row("After:", m_endCombo);
  grid->Add(new wxStaticText(this, wxID_ANY, "Delay (s):"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(delayRow);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  Bind(wxEVT_CHOICE, &CAddChannelMacroDlg::OnBrand, this, IDC_IR_BRAND);
  Bind(wxEVT_CHOICE, &CAddChannelMacroDlg::OnDevice, this, IDC_IR_DEVICE);
  Bind(wxEVT_CHOICE, &CAddChannelMacroDlg::OnModel, this, IDC_MACRO_MODEL);
  m_digitsEdit->Bind(wxEVT_TEXT, &CAddChannelMacroDlg::OnDigits, this);
  m_delayEdit->Bind(wxEVT_TEXT, &CAddChannelMacroDlg::OnDelayText, this);
  // Focus events do not travel up to the parent as command events do, so this handler has to be
  // bound on the field itself.
  m_delayEdit->Bind(wxEVT_KILL_FOCUS, &CAddChannelMacroDlg::OnDelayLeave, this);
  m_spin->Bind(wxEVT_SPIN, &CAddChannelMacroDlg::OnSpin, this);
  Bind(wxEVT_BUTTON, &CAddChannelMacroDlg::OnOK, this, wxID_OK);
}

// Restores the stored choices before anything is shown: the picker and the start and end names
// must be set before FillLists, which reads them, and the delay before ShowDelay. CheckOk comes
// last because it looks at the digits and the restored picker.
int CAddChannelMacroDlg::ShowModal() {
  m_writing = true;
  m_digitsEdit->ChangeValue(Wx(m_digits));
  m_writing = false;
  const std::string seconds = CEditorRegistry::GetRegistryText("Last Selected Delay");
  // An empty stored text keeps the present delay. A stored "1.25" seconds becomes 1250 ms before
  // the clamp.
  if (!seconds.empty()) m_delayMs = ClampDelayMs(ParseSeconds(seconds, 0.5) * 1000.0);
  m_startText = CEditorRegistry::GetRegistryText("Last Selected Start Action");
  m_endText = CEditorRegistry::GetRegistryText("Last Selected End Action");
  m_picker.Restore(CEditorRegistry::GetRegistryText("Last Selected Brand"),
                   CEditorRegistry::GetRegistryText("Last Selected Device"),
                   CEditorRegistry::GetRegistryText("Last Selected Model"));
  FillLists();
  ShowDelay();
  CheckOk();
  m_digitsEdit->SetFocus();
  return wxDialog::ShowModal();
}

void CAddChannelMacroDlg::FillLists() {
  FillChoice(m_brandCombo, m_picker.Brands());
  FillChoice(m_deviceCombo, m_picker.Types());
  FillChoice(m_modelCombo, m_picker.Models());
  FillStartEnd();
}

// Both lists hold "none" at index 0 and the functions of the current model from index 1 on; OnOK
// relies on this when it treats index 0 as no action.
void CAddChannelMacroDlg::FillStartEnd() {
  for (wxChoice* combo : {m_startCombo, m_endCombo}) {
    combo->Clear();
    combo->Append(TXT_NONE);
    for (const auto& f : m_picker.Functions()) combo->Append(Wx(f));
    // The default comes first, so a remembered function the new model lacks leaves the list on
    // "none".
    combo->SetSelection(0);
  }
  auto choose = [](wxChoice* combo, const std::string& text) {
    // Starts at 1 so that the "none" entry is never compared. Names match without regard to case,
    // and with duplicates the last one is selected.
    for (unsigned i = 1; i < combo->GetCount(); ++i)
      if (EqualNoCase(Bytes(combo->GetString(i)), text)) combo->SetSelection(static_cast<int>(i));
  };
  choose(m_startCombo, m_startText);
  choose(m_endCombo, m_endText);
}

// Writes m_delayMs to the field and the spin button. The field may show less than the member
// holds: 1234 ms appears as 1.23 s while m_delayMs stays 1234.
void CAddChannelMacroDlg::ShowDelay() {
  m_writing = true;
  m_delayEdit->ChangeValue(FormatSeconds(RoundHundredths(m_delayMs * 0.001)));
  m_spin->SetValue(MacroDelaySpinPosition(m_delayMs));
  m_writing = false;
}

// OK needs digits, brand, type and model. Delay, start and end always have a usable default and do
// not count.
void CAddChannelMacroDlg::CheckOk() {
  FindWindow(wxID_OK)->Enable(!m_digits.empty() && !m_picker.Brand().empty() &&
                              !m_picker.Type().empty() && !m_picker.Model().empty());
}

void CAddChannelMacroDlg::OnBrand(wxCommandEvent&) {
  m_picker.OnBrandChanged(m_brandCombo->GetSelection());
  // A delay belongs to the model picked before, so a new brand or device type goes back to the
  // default until OnModel looks up another.
  m_delayMs = MACRO_DEFAULT_DELAY_MS;
  FillLists();
  ShowDelay();
  CheckOk();
}

void CAddChannelMacroDlg::OnDevice(wxCommandEvent&) {
  m_picker.OnTypeChanged(m_deviceCombo->GetSelection());
  m_delayMs = MACRO_DEFAULT_DELAY_MS;
  FillChoice(m_modelCombo, m_picker.Models());
  FillStartEnd();
  ShowDelay();
  CheckOk();
}

void CAddChannelMacroDlg::OnModel(wxCommandEvent&) {
  m_picker.OnModelChanged(m_modelCombo->GetSelection());
  std::string generic;
  // Without a database or a model the text stays empty, and MacroDelayFromGeneric has to supply a
  // delay for that.
  if (irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance(); db && !m_picker.Model().empty())
    generic = db->GetGenericDelay(m_picker.Brand(), m_picker.Type(), m_picker.Model(), true);
  m_delayMs = MacroDelayFromGeneric(generic);
  FillStartEnd();
  ShowDelay();
  CheckOk();
}

void CAddChannelMacroDlg::OnDigits(wxCommandEvent&) {
  if (m_writing) return;
  // Filtered after GTK has finished the insertion (the caret has moved then).
  CallAfter([this] {
    const tagEditResult r =
        FilterDigits(Bytes(m_digitsEdit->GetValue()), m_digitsEdit->GetInsertionPoint());
    // m_digits, and with it the OK button, follows the field here and not at the moment of typing.
    m_digits = r.shown;
    // The field is rewritten only when the filter changed something; otherwise the caret and the
    // undo state of the control are left alone.
    if (r.rewrite) {
      m_writing = true;
      m_digitsEdit->ChangeValue(Wx(r.shown));
      m_digitsEdit->SetInsertionPoint(r.selStart);
      m_writing = false;
    }
    CheckOk();
  });
}

// Follows the typing with m_delayMs and the spin button but does not touch the field, since
// reformatting a half-typed number would disturb the user. ShowDelay does that when the field
// loses the focus.
void CAddChannelMacroDlg::OnDelayText(wxCommandEvent&) {
  if (m_writing) return;
  const std::string text = m_delayEdit->GetValue().utf8_string();
  // An empty field or a lone point is a number still being typed, so the last delay stays in
  // force.
  if (text.empty() || text == ".") return;
  m_delayMs = ClampDelayMs(ParseSeconds(text, 0.1) * 1000.0);
  m_spin->SetValue(MacroDelaySpinPosition(m_delayMs));
}

void CAddChannelMacroDlg::OnDelayLeave(wxFocusEvent& event) {
  m_delayMs = MacroDelaySecondsOnLeave(m_delayEdit->GetValue().utf8_string()) * 1000.0;
  ShowDelay();
  // The control needs the focus event for its own handling, so it is passed on.
  event.Skip();
}

void CAddChannelMacroDlg::OnSpin(wxSpinEvent& event) {
  m_delayMs = MacroDelayFromSpin(event.GetPosition());
  ShowDelay();
}

// Stores the choices for the next time, composes the macro and closes the dialog. Without a data
// manager nothing can be composed, and the dialog stays open.
void CAddChannelMacroDlg::OnOK(wxCommandEvent&) {
  if (!m_manager) return;
  const double seconds = RoundHundredths(m_delayMs * 0.001);
  CEditorRegistry::SetRegistryText("Last Selected Brand", m_picker.Brand());
  CEditorRegistry::SetRegistryText("Last Selected Device", m_picker.Type());
  CEditorRegistry::SetRegistryText("Last Selected Model", m_picker.Model());
  CEditorRegistry::SetRegistryText("Last Selected Delay", FormatSeconds(seconds));
  const int start = m_startCombo->GetSelection();
  const int end = m_endCombo->GetSelection();
  tagChannelMacro macro;
  macro.brand = m_picker.Brand();
  macro.type = m_picker.Type();
  macro.model = m_picker.Model();
  macro.digits = m_digits;
  // Index 0, "none", and -1, no selection, both become an empty name. Stored below, that empty
  // name brings the list back to "none" next time.
  macro.start = start > 0 ? Bytes(m_startCombo->GetString(start)) : std::string();
  macro.end = end > 0 ? Bytes(m_endCombo->GetString(end)) : std::string();
  // The delay is read from the field again, so the macro gets the value the user sees: for 1234 ms
  // shown as 1.23 that is 1230.
  macro.delayMs = ClampDelayMs(ParseSeconds(m_delayEdit->GetValue().utf8_string(), 0) * 1000.0);
  CEditorRegistry::SetRegistryText("Last Selected Start Action", macro.start);
  CEditorRegistry::SetRegistryText("Last Selected End Action", macro.end);
  CEditorDbMacroSource source;
  m_actions = ComposeChannelMacro(macro, *m_manager, source);
  EndModal(wxID_OK);
}

// Appends to the caller's vector without clearing it. Each release gives up ownership, and the
// emptied list makes a second call add nothing.
void CAddChannelMacroDlg::GetActions(std::vector<CActionProperty*>& actions) {
  for (auto& a : m_actions) actions.push_back(a.release());
  m_actions.clear();
}
