// CAddIRCodeDBDlg: the IR action dialog with its My Database side.
#include "IrCodeDialogs.h"

#include <utility>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "WxTexts.h"
#include "core/IrCodeTexts.h"
#include "core/IrDialogKeys.h"
#include "database/core/EditorDB.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/Enumerations.h"

using namespace ircode;

// ---------------------------------------------------------------- IR action dialog

CAddIRCodeDBDlg::CAddIRCodeDBDlg(wxWindow* parent)
    : CAddIRCodeDlg(parent, "IR Code"), m_loadingTimer(this) {
  Build();
}

// Ends the polling that FillCombos may have started, so no tick is sent to a dialog being
// destroyed.
CAddIRCodeDBDlg::~CAddIRCodeDBDlg() { m_loadingTimer.Stop(); }

// Lays out two panes, of which ShowControls shows one at a time, above the duration panel and
// status line that both modes share. Handlers are bound on the dialog by control id; command
// events travel up from the panes, so this also reaches the controls made by MakeCodeControls.
void CAddIRCodeDBDlg::Build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* modes = new wxBoxSizer(wxHORIZONTAL);
  m_radioDb = new wxRadioButton(this, IDC_IR_MODE_DB, "From My &Database", wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
  m_radioOwn = new wxRadioButton(this, IDC_IR_MODE_OWN, "O&wn IR code");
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
  // ShowControls walks the direct children of this pane, so the own-code controls must have it as
  // their parent.
  ownPane->SetSizer(MakeCodeControls(ownPane));
  m_ownPane = ownPane;
  top->Add(ownPane, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  top->Add(MakeDurationPanel(this), 0, wxEXPAND | wxALL, 8);
  m_statusEdit = new wxTextCtrl(this, IDC_IR_STATUS, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY);
  top->Add(m_statusEdit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxStdDialogButtonSizer();
  m_okButton = new wxButton(this, wxID_OK, "&OK");
  buttons->AddButton(m_okButton);
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "&Cancel"));
  buttons->Realize();
  m_okButton->SetDefault();
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  Bind(wxEVT_BUTTON, &CAddIRCodeDBDlg::OnLearn, this, IDC_IR_LEARN);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // SetValue sends no radio event, so ShowControls has to be called by hand to switch the
        // mode before the sheet opens.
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
  Bind(wxEVT_CHAR_HOOK, &CAddIRCodeDBDlg::OnCharHook, this);
}

// Sees keys before the focused control does, to handle Return in the duration panel and to set the
// Tab order across the panes. Keys not handled here are skipped on to the normal processing.
void CAddIRCodeDBDlg::OnCharHook(wxKeyEvent& event) {
  wxWindow* focus = wxWindow::FindFocus();
  const int key = event.GetKeyCode();
  const bool inPanel = focus && focus->GetParent() == m_durationPanel;
  // Return in the duration panel is the dialog's OK (Escape is its Cancel
  // anywhere in the dialog).
  if (inPanel && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
    PressOk();
    return;
  }
  if (focus && key == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
    wxWindow* protocol = FindWindow(IDC_IR_PROTOCOL);
    wxWindow* seconds = m_durationPanel->FindWindow(IDC_IR_DURATION_EDIT);
    // IrDialogTabTarget decides from this snapshot alone, so whatever influences the order, such
    // as hidden code controls or a disabled seconds field, has to be recorded in it.
    tagIrTabState state;
    state.focused = focus->GetId();
    state.backwards = event.ShiftDown();
    state.codeShown = m_codeEdit->IsShownOnScreen();
    state.protocolShown = protocol && protocol->IsShownOnScreen();
    state.durationEditable = seconds && seconds->IsEnabled();
    const int target = IrDialogTabTarget(state);
    // The duration panel is entered through FocusRadio, not by focusing a window of that id, so it
    // is tested before the general lookup.
    if (target == DURATION_PANEL) {
      m_durationPanel->FocusRadio();
      return;
    }
    // A target of 0, or an id without a window, leaves the key to the default Tab handling.
    if (wxWindow* next = target ? FindWindow(target) : nullptr) {
      next->SetFocus();
      return;
    }
  }
  event.Skip();
}

// Settles the mode and the wished database names first, then fills the controls from them. The
// radio button must be set before ShowControls, which reads the mode back from it.
int CAddIRCodeDBDlg::ShowModal() {
  // Opening: the mode, the duration and the database selection.
  if (m_editing) {
    m_mode = m_codeType != IRCODE_DB ? 1 : 0;
  } else {
    // A new action starts from what OnOK stored last; an edited one keeps what LoadFromAction put
    // in the members.
    m_mode = CEditorRegistry::GetRegistryValue("Last Selected IR Type") != 0 ? 1 : 0;
    m_brand = CEditorRegistry::GetRegistryText("Last Selected Brand");
    m_device = CEditorRegistry::GetRegistryText("Last Selected Device");
    m_model = CEditorRegistry::GetRegistryText("Last Selected Model");
  }
  (m_mode == 0 ? m_radioDb : m_radioOwn)->SetValue(true);
  PushControls();
  if (!m_editing) m_durationPanel->LoadLastDuration();
  ShowControls();
  // Database mode can always be confirmed; own mode needs a code text or a protected code.
  m_okButton->Enable(m_mode == 0 || !m_codeText.empty() || m_protected);
  FillCombos();
  return CAddIRCodeDlg::ShowModal();
}

// Asks the picker for the wished brand, device and model and shows the lists it yields. It may run
// twice per opening: at once, and again from OnLoadingTimer when the database was still loading.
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
  // Taken over only once the database is loaded. Doing it earlier would overwrite the wished
  // names, which the second run still needs for Restore.
  m_brand = m_picker.Brand();
  m_device = m_picker.Type();
  m_model = m_picker.Model();
  if (!m_function.empty()) {
    // The empty head entry shifts the functions by one: with Power and Mute in the list, Mute is
    // found at 2 and selected at row 1. A result of 0 or below keeps the first row, which
    // FillFunctionList selected.
    const int at = FindNoCase([&] {
      std::vector<std::string> withHead{""};
      withHead.insert(withHead.end(), m_picker.Functions().begin(), m_picker.Functions().end());
      return withHead;
    }(), m_function);
    if (at > 0) m_functionList->SetSelection(at - 1);
  }
  // An edited action keeps its own duration; only a new one takes that of the function.
  if (!m_editing) DurationFromDatabase();
}

// Polls until the database is ready, then makes up for the link check that LoadFromAction had to
// put off and fills the lists.
void CAddIRCodeDBDlg::OnLoadingTimer(wxTimerEvent&) {
  if (!m_source.IsReady()) return;
  m_loadingTimer.Stop();
  // The exchange clears the pointer, so the check is made once. The action must stay alive until
  // then, as only its address is kept.
  if (IXmlIrCodeAction* action = std::exchange(m_unchecked, nullptr);
      action && !IsActionInDatabase(action)) {
    // The link is gone or its code changed: the action shows as its own
    // code, as it would have on opening.
    m_codeType = IRCODE_IR;
    // The names are cleared before FillCombos runs below, so it doesn't look for the broken link
    // again.
    m_brand.clear();
    m_device.clear();
    m_model.clear();
    m_function.clear();
    m_radioOwn->SetValue(true);
    ShowControls();
    m_okButton->Enable(!m_codeEdit->GetValue().IsEmpty() || m_protected);
  }
  FillCombos();
}

// Rows match the order of the picker's functions, and the first is preselected so that a non-empty
// list has a selection.
void CAddIRCodeDBDlg::FillFunctionList() {
  m_functionList->Clear();
  for (const auto& f : m_picker.Functions()) m_functionList->Append(Wx(f));
  if (!m_picker.Functions().empty()) m_functionList->SetSelection(0);
}

// Copies the selected function's stored duration to the panel: 500 becomes a fixed duration of 500
// ms, while 0 means sending as long as the button is pressed. Without a selection or a database
// the panel keeps its value.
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

// The radio buttons are the source of the mode; m_mode and m_codeType are derived from them here.
// Code that switches the mode therefore sets a button first and then calls this.
void CAddIRCodeDBDlg::ShowControls() {
  m_mode = m_radioDb->GetValue() ? 0 : 1;
  m_codeType = m_mode == 0 ? IRCODE_DB : IRCODE_IR;
  const bool own = m_mode == 1;
  m_dbPane->Show(!own);
  m_dbPane->Enable(!own);
  // The test button serves both modes (in database mode it sends the chosen
  // function's code); the other own-code controls show in their mode only.
  // A name row taken out of the dialog stays out.
  for (wxWindow* child : m_ownPane->GetChildren()) {
    if (child == m_testButton) continue;
    if (m_nameRowRemoved && (child == m_nameLabel || child == m_nameEdit)) continue;
    child->Show(own);
    child->Enable(own);
  }
  // The hidden pane gives up its space only when the sizers are run again.
  Layout();
}

void CAddIRCodeDBDlg::OnModeDb(wxCommandEvent&) {
  ShowControls();
  m_okButton->Enable();
}

void CAddIRCodeDBDlg::OnModeOwn(wxCommandEvent&) {
  ShowControls();
  m_okButton->Enable(!m_codeEdit->GetValue().IsEmpty());
}

// A learned code is an own code, so the dialog switches to that mode before learning starts.
void CAddIRCodeDBDlg::OnLearn(wxCommandEvent&) {
  m_radioOwn->SetValue(true);
  ShowControls();
  LearnCode();
}

// A new brand changes everything below it, so the picker is updated first and the device, model
// and function lists are refilled from it. m_brand and its companions stay untouched until OnOK,
// so Cancel leaves them alone.
void CAddIRCodeDBDlg::OnBrand(wxCommandEvent&) {
  m_picker.OnBrandChanged(m_brandCombo->GetSelection());
  FillChoice(m_deviceCombo, m_picker.Types());
  FillChoice(m_modelCombo, m_picker.Models());
  FillFunctionList();
  if (!m_editing) DurationFromDatabase();
}

// The brand stays as it is; only the model and function lists depend on the device.
void CAddIRCodeDBDlg::OnDevice(wxCommandEvent&) {
  m_picker.OnTypeChanged(m_deviceCombo->GetSelection());
  FillChoice(m_modelCombo, m_picker.Models());
  FillFunctionList();
  if (!m_editing) DurationFromDatabase();
}

// Only the function list depends on the model.
void CAddIRCodeDBDlg::OnModel(wxCommandEvent&) {
  m_picker.OnModelChanged(m_modelCombo->GetSelection());
  FillFunctionList();
  if (!m_editing) DurationFromDatabase();
}

// Picking a function by hand sets the duration even for an edited action, unlike a change of
// brand, device or model.
void CAddIRCodeDBDlg::OnFunction(wxCommandEvent&) { DurationFromDatabase(); }

// Both question mark buttons end up here; the id tells which text to show.
void CAddIRCodeDBDlg::OnInfo(wxCommandEvent& event) {
  wxMessageBox(event.GetId() == IDC_IR_INFO
                   ? "Type the code, learn it from the original remote control or build it from "
                     "protocol values."
                   : "Take the code of a function of My Database, or give the action its own code.",
               "IR Code", wxOK | wxICON_INFORMATION, this);
}

// Own mode is left to the base class. Database mode sends the code of the function selected now,
// read from the picker and the list because the members are only updated on OK.
void CAddIRCodeDBDlg::OnTestPress() {
  if (m_mode != 0) {
    CAddIRCodeDlg::OnTestPress();
    return;
  }
  const int sel = m_functionList->GetSelection();
  if (m_picker.Brand().empty() || m_picker.Type().empty() || m_picker.Model().empty() ||
      sel == wxNOT_FOUND) {
    m_session.SetStatus(TXT_INVALID_CODE);
    // With an incomplete selection there is nothing to send, so the press ends here with a status
    // text and the button timer stopped.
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
  // A protected code is passed on as text only; just an open one is parsed.
  if (!isProtected) code.code.FromString(text);
  ReadControls();
  m_session.OnTestPress(code, GetDuration());
}

// Moves the choices from the controls to the members for StoreToAction and remembers them as
// defaults for the next new action.
bool CAddIRCodeDBDlg::OnOK() {
  ReadControls();
  // Only a fixed duration is remembered; the other kinds leave the last stored value in place.
  if (m_duration.kind == IRDURATION_DURATION)
    CEditorRegistry::SetRegistryValue("Last IR Duration", static_cast<std::uint32_t>(m_duration.value));
  CEditorRegistry::SetRegistryValue("Last Selected IR Type", static_cast<std::uint32_t>(m_mode));
  if (m_mode == 0 && m_picker.IsLoading()) {
    // Nothing could be chosen yet: the database side stays as it was.
    m_codeType = IRCODE_DB;
  } else if (m_mode == 0) {
    m_codeType = IRCODE_DB;
    m_brand = m_picker.Brand();
    m_device = m_picker.Type();
    m_model = m_picker.Model();
    // The function goes to the member but not to the registry, so a new action starts with the
    // same model but with its first function. Without a selection the name is empty.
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

// Tells whether the action's link still leads to the same code. It compares with m_protected and
// m_protectedText, so the base class must have loaded the action before this is called.
bool CAddIRCodeDBDlg::IsActionInDatabase(IXmlIrCodeAction* action) {
  if (action->GetIrType() != IRCODE_DB) return false;
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  if (!db) return false;
  std::string text;
  bool isProtected = false;
  const int found = db->GetIRCode(action->GetBrand(), action->GetDevice(), action->GetModel(),
                                  action->GetFunction(), text, isProtected, true);
  // Positive results and -2 go on to the comparison; any other result counts as not found.
  if (found <= 0 && found != -2) return false;
  if (isProtected != m_protected) return false;
  if (isProtected) return text == m_protectedText;
  // Open codes are compared as parsed codes, not as text, so a difference in notation that parses
  // to the same code doesn't break the link.
  CBasicIrCode code;
  code.FromString(text);
  return code == action->GetIrCode();
}

// The base class runs first, as IsActionInDatabase compares with the fields it loads. A link that
// fails the check is dropped and the action is shown as an own code.
void CAddIRCodeDBDlg::LoadFromAction(IXmlIrCodeAction* action) {
  CAddIRCodeDlg::LoadFromAction(action);
  // Without the database the link cannot be checked; taking it for an own
  // code would drop it on OK.
  const bool unknown = action->GetIrType() == IRCODE_DB && !m_source.IsReady();
  // Kept for OnLoadingTimer, which repeats the check when the database is ready; null means
  // nothing is pending.
  m_unchecked = unknown ? action : nullptr;
  if (unknown || IsActionInDatabase(action)) {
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
  // From here on ShowModal ignores the remembered defaults, and filling the lists leaves the
  // duration alone.
  m_editing = true;
}

// For a database action the code is fetched again from the names chosen in OnOK, so the action
// carries the link together with its current code. The base call comes last because the code
// fields have to be up to date by then.
void CAddIRCodeDBDlg::StoreToAction(IXmlIrCodeAction* action) {
  // Without the database the code is the one the action had.
  if (m_codeType == IRCODE_DB && m_source.IsReady()) {
    // Cleared first so that a protected function leaves no open text behind: its code goes to
    // m_protectedText, an open one to m_codeText.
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
  action->SetBrand(m_brand);
  action->SetDevice(m_device);
  action->SetModel(m_model);
  action->SetFunction(m_function);
  CAddIRCodeDlg::StoreToAction(action);
}
