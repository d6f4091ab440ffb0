/*
 * Runs the dialog that adds a function to the sheet's working copy or edits an existing one, on
 * top of the code controls inherited from CAddIRCodeDlg. The constructor lays out the controls,
 * fills the name list, loads the values of an edited function and binds the handlers. The handlers
 * keep the chosen name and duration in members, while ShowDuration and UpdateOk bring the controls
 * in line with them. OnOK gathers name, code and duration into one tagFunctionEdit, and
 * ApplyFunctionEdit carries it over to the copy.
 */
#include "DbAddFunctionDlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdlib>

#include "codepage/include/codepage/WxCodePage.h"
#include "database/core/DbHost.h"
#include "database/core/MMDbTable.h"
#include "database/ui/DbAddNewItemDlg.h"
#include "database/ui/core/DbSheetRules.h"
#include "dialogs/ircode/core/CodeEdit.h"
#include "misc/controls/EditorEdits.h"

using namespace irdb;

namespace {
wxString Wx(const std::string& s) { return codepage::ToWx(s); }
std::string Bytes(const wxString& s) { return codepage::FromWx(s).bytes; }
constexpr const char* kLastDuration = "Last IR Duration";
}  // namespace

CDbAddFunctionDlg::CDbAddFunctionDlg(wxWindow* parent, CDbDeviceSheet& sheet, bool addMode,
                                     const std::string& function, int codeId)
    : CAddIRCodeDlg(parent, addMode ? "Add Function" : "Edit Function"),
      m_sheet(sheet),
      m_addMode(addMode),
      m_functionName(function),
      m_codeId(codeId) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  nameRow->Add(new wxStaticText(this, wxID_ANY, "Function:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_function = new wxChoice(this, IDC_DBA_FUNCTION);
  nameRow->Add(m_function, 1, wxRIGHT, 4);
  auto* newName = new wxButton(this, IDC_DBA_NEW_NAME, "New...");
  nameRow->Add(newName, 0);
  top->Add(nameRow, 0, wxEXPAND | wxALL, 8);
  auto* codePane = new wxPanel(this);
  codePane->SetSizer(MakeCodeControls(codePane));
  top->Add(codePane, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  // The function box names the function: the own-code name field is not used.
  RemoveNameRow();

  auto* duration = new wxStaticBoxSizer(wxHORIZONTAL, this, "Duration");
  m_default = new wxRadioButton(duration->GetStaticBox(), IDC_IR_WHILE_PRESSED, "Default", wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
  m_custom = new wxRadioButton(duration->GetStaticBox(), IDC_IR_TIMED, "Seconds:");
  m_seconds = new CFloatEdit(duration->GetStaticBox(), IDC_IR_DURATION_EDIT, "0.01", wxDefaultPosition,
                             wxSize(70, -1));
  m_spin = new wxSpinButton(duration->GetStaticBox(), IDC_IR_DURATION_SPIN);
  // Spin positions are hundredths of a second, so 1 to 1000 covers 0.01 to 10 seconds, the range
  // ClampDurationSeconds keeps.
  m_spin->SetRange(1, 1000);
  for (wxWindow* w : {static_cast<wxWindow*>(m_default), static_cast<wxWindow*>(m_custom),
                      static_cast<wxWindow*>(m_seconds), static_cast<wxWindow*>(m_spin)})
    duration->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  top->Add(duration, 0, wxEXPAND | wxALL, 8);
  m_statusEdit = new wxTextCtrl(this, IDC_IR_STATUS, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  top->Add(m_statusEdit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxStdDialogButtonSizer();
  m_okButton = new wxButton(this, wxID_OK, "&OK");
  buttons->AddButton(m_okButton);
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "&Cancel"));
  buttons->Realize();
  m_okButton->SetDefault();
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  // The last custom duration is offered again.
  const uint32_t last = DbHost().GetRegistryValue(kLastDuration);
  // The registry value is in milliseconds: 2500 gives 2.5 seconds and 60000 is held at 10. Zero
  // counts as nothing stored and leaves the initial 0.01.
  if (last != 0) m_customSeconds = std::clamp(last * 0.001, 0.01, 10.0);
  LoadNames();
  // Runs after the remembered duration is read, so that an edited function's own duration replaces
  // it. ShowDuration follows because it displays whichever value won.
  LoadValues();
  ShowDuration();
  // Edit mode changes only the code and the duration; the function itself stays fixed.
  if (!addMode) {
    newName->Hide();
    m_function->Disable();
  }

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { LearnCode(); }, IDC_IR_LEARN);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    OpenProtocolSheet();
    UpdateOk();
  }, IDC_IR_PROTOCOL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    wxMessageBox(TXT_FUNCTION_CODE_INFO, GetTitle(), wxOK | wxICON_INFORMATION, this);
  }, IDC_IR_INFO);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnOkButton(e); }, wxID_OK);
  Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    // Entry 0 is the "Select One" prompt, so it yields an empty name and UpdateOk then disables
    // OK.
    m_functionName = m_function->GetSelection() > 0 ? Bytes(m_function->GetStringSelection()) : "";
    SetStatus("");
    UpdateOk();
  }, IDC_DBA_FUNCTION);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    CDbAddNewItemDlg add(this, 0, true);
    if (add.ShowModal() != wxID_OK) return;
    CEditorDB::TakeCachedData("DBADDNEWITEM");
    const std::string name = add.GetItemName();
    // A name already in the box, case ignored, is selected instead of appended again: "power"
    // picks an existing "Power". The search starts at 1 to pass over the prompt, and the name is
    // read back from the box so that the listed spelling is used.
    int at = -1;
    for (unsigned i = 1; i < m_function->GetCount(); ++i)
      if (EqualsNoCase(Bytes(m_function->GetString(i)), name)) at = static_cast<int>(i);
    if (at < 0) at = m_function->Append(Wx(name));
    m_function->SetSelection(at);
    m_functionName = Bytes(m_function->GetString(static_cast<unsigned>(at)));
    UpdateOk();
  }, IDC_DBA_NEW_NAME);
  m_default->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    m_customChoice = false;
    ShowDuration();
  });
  m_custom->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    m_customChoice = true;
    ShowDuration();
  });
  m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
    // Position 250 becomes 2.5 seconds. ChangeValue puts it in the field without raising a text
    // event.
    m_customSeconds = std::clamp(e.GetPosition() * 0.01, 0.01, 10.0);
    m_seconds->ChangeValue(wxString::Format("%0.2f", m_customSeconds));
  });
  // The typed text is clamped only when the field is left, so a half-typed number is not rewritten
  // under the user's hands.
  m_seconds->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    m_customSeconds = ClampDurationSeconds(Bytes(m_seconds->GetValue()));
    ShowDuration();
    e.Skip();
  });
  m_codeEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    e.Skip();
    // Deferred until the current event is finished, so UpdateOk reads the text as the other
    // handlers of this event have left it.
    CallAfter([this] { UpdateOk(); });
  });
  UpdateOk();
}

wxTextCtrl* CDbAddFunctionDlg::GetSecondsField() const { return m_seconds; }

// Fills the box behind the prompt: in add mode with the database's names for the device type, in
// edit mode with the functions the sheet shows. Without a working copy or a database only the
// prompt remains, and OK stays disabled.
void CDbAddFunctionDlg::LoadNames() {
  m_function->Append("Select One");
  m_function->SetSelection(0);
  CDbDeviceDetails* copy = m_sheet.Copy();
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!copy || !db) return;
  if (m_addMode) {
    const CStringArray* names = nullptr;
    bool release = false;
    // The type in the working copy goes first; when it is empty, the type of the stored properties
    // is used.
    if (db->GetFunctionNamesOfType(copy->TypeName.empty() ? m_sheet.StoredProps().type : copy->TypeName, &names,
                                   &release, false, copy) >= 0 &&
        names)
      for (const std::string& n : *names)
        if (m_function->FindString(Wx(n)) == wxNOT_FOUND) m_function->Append(Wx(n));
    // Must come after the loop, which still reads the names through the pointer the query handed
    // out.
    if (release) db->ReleaseResults();
  } else {
    for (const tagShownFunction& f : m_sheet.Refill()) m_function->Append(Wx(f.name));
  }
  if (!m_functionName.empty())
    for (unsigned i = 1; i < m_function->GetCount(); ++i)
      if (EqualsNoCase(Bytes(m_function->GetString(i)), m_functionName)) m_function->SetSelection(static_cast<int>(i));
}

// Takes over the code and duration of the edited function. If the sheet finds no entry for the id
// and name, the members keep their initial values.
void CDbAddFunctionDlg::LoadValues() {
  if (m_addMode) return;
  CDbDeviceDetails* copy = m_sheet.Copy();
  const int entry = m_sheet.FindEntry(m_codeId, m_functionName);
  if (!copy || entry < 0) return;
  const size_t e = static_cast<size_t>(entry);
  // "0" marks a database code. Its text is kept in m_protectedText instead of the editable
  // m_codeText, and it counts as valid without being parsed. An entry with no flag in the list is
  // treated as an editable code.
  if (e < copy->IsZMTCodes.size() && copy->IsZMTCodes[e] == "0") {
    m_protected = true;
    m_protectedText = copy->IRCodes.at(e);
    m_valid = true;
    m_codeText.clear();
  } else {
    m_protected = false;
    m_codeText = ircode::CodeAsShown(copy->IRCodes.at(e));
    m_code.FromString(m_codeText);
    m_valid = m_code.IsValid();
  }
  // Durations are texts in milliseconds, of which atoi reads the whole part: "500.000000" gives
  // 500, shown as 0.50 seconds. Zero means the default duration, so the remembered seconds stay on
  // offer.
  const int ms = e < copy->Durations.size() ? std::atoi(copy->Durations[e].c_str()) : 0;
  if (ms != 0) {
    m_customChoice = true;
    m_customSeconds = std::clamp(ms * 0.001, 0.01, 10.0);
  }
  PushControls();
}

// Brings both radio buttons, the field and the spin button in line with m_customChoice and
// m_customSeconds; call it after changing either. The seconds remain visible but disabled under
// "Default".
void CDbAddFunctionDlg::ShowDuration() {
  m_default->SetValue(!m_customChoice);
  m_custom->SetValue(m_customChoice);
  m_seconds->Enable(m_customChoice);
  m_spin->Enable(m_customChoice);
  m_seconds->ChangeValue(wxString::Format("%0.2f", m_customSeconds));
  // Rounding is needed because a product can land just below the whole number: 0.29 * 100 is
  // 28.999..., which a plain cast would turn into 28.
  m_spin->SetValue(static_cast<int>(std::lround(m_customSeconds * 100)));
}

// OK needs a real function, not the prompt, and a code. A protected code satisfies the second
// condition whatever the code field holds.
void CDbAddFunctionDlg::UpdateOk() {
  const bool code = m_protected || !TrimBlanks(Bytes(m_codeEdit->GetValue())).empty();
  m_okButton->Enable(m_function->GetSelection() > 0 && code);
}

// Reads the field rather than m_customSeconds, so a number typed just before OK or a test send
// counts even if the field has not lost the focus.
double CDbAddFunctionDlg::Seconds() const { return ClampDurationSeconds(Bytes(m_seconds->GetValue())); }

int CDbAddFunctionDlg::GetTestDuration() { return TestDurationMs(m_customChoice, Seconds()); }

// With no function selected the dialog closes as cancelled and the working copy stays as it was.
bool CDbAddFunctionDlg::OnOK() {
  ReadControls();
  if (m_function->GetSelection() <= 0) {
    EndModal(wxID_CANCEL);
    return false;
  }
  CDbDeviceDetails* copy = m_sheet.Copy();
  if (!copy) return true;
  tagFunctionEdit edit;
  edit.addMode = m_addMode;
  edit.newDevice = m_sheet.IsNew();
  edit.name = Bytes(m_function->GetStringSelection());
  edit.codeId = m_codeId;
  edit.databaseCode = m_protected;
  // A protected code goes back as the stored text, not as what the code field displays.
  edit.code = m_protected ? m_protectedText : TrimBlanks(Bytes(m_codeEdit->GetValue()));
  edit.duration = DurationText(m_customChoice, Seconds());
  edit.user = CEditorDB::GetUserName();
  ApplyFunctionEdit(*copy, m_sheet.States(), edit);
  // Only a custom duration is remembered, in whole milliseconds: 2.5 seconds is stored as 2500,
  // which the constructor turns back into 2.5. Choosing the default keeps the earlier value.
  if (m_customChoice)
    DbHost().SetRegistryValue(kLastDuration, static_cast<uint32_t>(std::lround(Seconds() * 1000.0)));
  return true;
}

// The outcome lies in the sheet's working copy; the return value only tells whether the dialog was
// closed with OK.
bool RunDbAddFunctionDlg(wxWindow* parent, CDbDeviceSheet& sheet, bool addMode, const std::string& function,
                         int codeId) {
  CDbAddFunctionDlg dialog(parent, sheet, addMode, function, codeId);
  return dialog.ShowModal() == wxID_OK;
}
