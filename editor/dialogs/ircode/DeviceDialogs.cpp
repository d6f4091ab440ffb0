/*
 * Shows the IR functions of a database device in a window that stays around between uses, and
 * edits the brand, device type and model of a device in a modal dialog. The functions window is a
 * single object whose native window is made at the first ToggleVisible; closing hides it and
 * DestroyInstance ends it. Its m_brand, m_device and m_model hold the wanted selection even while
 * the window does not exist or the database is loading, and m_picker turns them into what the
 * lists show. The model dialog instead keeps its three texts in step with its controls and enables
 * OK once none is empty.
 */
#include "DeviceDialogs.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "IrCodeDialogs.h"
#include "WxTexts.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "core/IrCodeTexts.h"
#include "database/core/EditorDB.h"
#include "database/ui/DbAddNewItemDlg.h"
#include "misc/EditorRegistry.h"

using namespace ircode;

namespace {

// The one functions window, or null. DestroyInstance and the destructor clear it.
CDeviceFunctionsDlg* g_instance = nullptr;
// The window's last position, kept across hiding and stored at the end.
wxPoint g_position = wxDefaultPosition;

// Coordinates are stored as unsigned 32-bit values, so the cast brings negative ones back: -8 is
// written as 4294967288 and read as -8 again. A window on a screen to the left of the main one
// needs this.
int RegistryInt(const char* name) {
  return static_cast<std::int32_t>(CEditorRegistry::GetRegistryValue(name));
}

}  // namespace

// ---------------------------------------------------------------- functions window

CDeviceFunctionsDlg* CDeviceFunctionsDlg::GetInstance() {
  // Makes the object but no native window, so SelectModel can be called on it without anything
  // appearing.
  if (!g_instance) g_instance = new CDeviceFunctionsDlg();
  return g_instance;
}

bool CDeviceFunctionsDlg::HasInstance() { return g_instance != nullptr; }

void CDeviceFunctionsDlg::DestroyInstance() {
  CDeviceFunctionsDlg* dialog = g_instance;
  if (!dialog) return;
  // Cleared before Destroy, because a top-level window may be deleted later, when the event loop
  // is idle. A GetInstance in between then makes a new object instead of returning the dying one.
  g_instance = nullptr;
  // A window never created in this run has no position of its own: the
  // stored one stays.
  if (dialog->m_created) {
    CEditorRegistry::SetRegistryValue("DevFuncDlg Position X", static_cast<std::uint32_t>(g_position.x));
    CEditorRegistry::SetRegistryValue("DevFuncDlg Position Y", static_cast<std::uint32_t>(g_position.y));
    dialog->StoreSelection();
    dialog->Destroy();
  } else {
    // No native window was ever created, so there is nothing for Destroy to close and a plain
    // delete is enough.
    delete dialog;
  }
}

CDeviceFunctionsDlg::CDeviceFunctionsDlg() : m_loadingTimer(this) {
  const int x = RegistryInt("DevFuncDlg Position X");
  const int y = RegistryInt("DevFuncDlg Position Y");
  // Zero for both coordinates counts as no stored position; g_position then keeps its default and
  // the system places the window.
  if (x != 0 || y != 0) g_position = wxPoint(x, y);
}

CDeviceFunctionsDlg::~CDeviceFunctionsDlg() {
  // Stopped first so that no tick reaches an object being destroyed.
  m_loadingTimer.Stop();
  // After DestroyInstance the pointer is null or already names a newer window, which must not be
  // cleared here.
  if (g_instance == this) g_instance = nullptr;
}

// Second half of the two-step creation: makes the native window, its controls and handlers, then
// restores position and selection. ToggleVisible calls it once, while m_created is still false.
void CDeviceFunctionsDlg::CreateWindow() {
  Create(nullptr, IDD_DEVICE_FUNCTIONS, "Device Functions", wxDefaultPosition, wxDefaultSize,
         wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  m_brandCombo = new wxChoice(this, IDC_IR_BRAND);
  m_deviceCombo = new wxChoice(this, IDC_IR_DEVICE);
  m_modelCombo = new wxChoice(this, IDC_IR_MODEL);
  grid->Add(new wxStaticText(this, wxID_ANY, "Brand:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_brandCombo, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Device:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_deviceCombo, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Model:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_modelCombo, 1, wxEXPAND);
  top->Add(grid, 0, wxEXPAND | wxALL, 8);
  m_functions = new CFunctionsListBox(this, IDC_IR_FUNCTIONS, wxDefaultPosition, wxSize(240, 260));
  m_functions->SetOwnerDialog(this);
  top->Add(m_functions, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  top->Add(new wxButton(this, IDC_IR_INFO, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
           0, wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(top);
  Bind(wxEVT_CHOICE, &CDeviceFunctionsDlg::OnBrand, this, IDC_IR_BRAND);
  Bind(wxEVT_CHOICE, &CDeviceFunctionsDlg::OnDevice, this, IDC_IR_DEVICE);
  Bind(wxEVT_CHOICE, &CDeviceFunctionsDlg::OnModel, this, IDC_IR_MODEL);
  Bind(wxEVT_BUTTON, &CDeviceFunctionsDlg::OnInfo, this, IDC_IR_INFO);
  Bind(wxEVT_CLOSE_WINDOW, &CDeviceFunctionsDlg::OnClose, this);
  Bind(wxEVT_MOVE, &CDeviceFunctionsDlg::OnMove, this);
  Bind(wxEVT_TIMER, &CDeviceFunctionsDlg::OnLoadingTimer, this);

  // Opening: stored position, stored texts, then the lists.
  m_created = true;
  if (g_position != wxDefaultPosition) Move(g_position);
  // A brand set through SelectModel before the window existed takes precedence over the stored
  // selection.
  if (m_brand.empty()) {
    m_brand = CEditorRegistry::GetRegistryText("Device Function last Selected Brand");
    m_device = CEditorRegistry::GetRegistryText("Device Function last Selected Device");
    m_model = CEditorRegistry::GetRegistryText("Device Function last Selected Model");
  }
  // Works only with m_created already set, since RestoreSelection returns at once without it.
  RestoreSelection();
}

bool CDeviceFunctionsDlg::IsVisible() const { return m_created && IsShown(); }

// Hides a visible window and otherwise shows it, creating it the first time. A window that was
// merely hidden gets its position and selection back before it appears. The result is true on
// every path.
bool CDeviceFunctionsDlg::ToggleVisible() {
  if (IsVisible()) {
    StorePositionAndSelection();
    Hide();
    return true;
  }
  if (m_created) {
    if (g_position != wxDefaultPosition) Move(g_position);
    RestoreSelection();
  } else {
    CreateWindow();
  }
  Show();
  return true;
}

// Refills all the lists from m_picker, which must already know the new selection. Picking a model
// also runs through here, since the functions depend on it.
void CDeviceFunctionsDlg::ShowLists() {
  FillChoice(m_brandCombo, m_picker.Brands());
  FillChoice(m_deviceCombo, m_picker.Types());
  FillChoice(m_modelCombo, m_picker.Models());
  m_functions->Clear();
  for (const auto& f : m_picker.Functions()) m_functions->Append(Wx(f));
}

// Applies the wanted selection to the picker and the lists. While the database is loading, the
// three members are left as they are, so the timer's later call can still ask for the same names.
void CDeviceFunctionsDlg::RestoreSelection() {
  if (!m_created) return;
  m_picker.Restore(m_brand, m_device, m_model);
  ShowLists();
  if (m_picker.IsLoading()) {
    // Filled once the database is ready; the UI thread never waits for it.
    if (!m_loadingTimer.IsRunning()) m_loadingTimer.Start(200);
    return;
  }
  // Once the data is there, the members take what the picker really settled on, which may differ
  // from the names asked for.
  m_brand = m_picker.Brand();
  m_device = m_picker.Type();
  m_model = m_picker.Model();
}

void CDeviceFunctionsDlg::OnLoadingTimer(wxTimerEvent&) {
  if (!m_source.IsReady()) return;
  // Stopped before the retry: RestoreSelection starts the timer again if the picker still reports
  // loading, and a stop afterwards would cancel that.
  m_loadingTimer.Stop();
  RestoreSelection();
}

void CDeviceFunctionsDlg::SelectModel(const std::string& brand, const std::string& device,
                                      const std::string& model) {
  // Before the window exists there are no lists to fill, so the names are just kept; CreateWindow
  // applies them.
  if (!m_created) {
    m_brand = brand;
    m_device = device;
    m_model = model;
    return;
  }
  m_picker.SelectModel(brand, device, model);
  ShowLists();
  m_brand = m_picker.Brand();
  m_device = m_picker.Type();
  m_model = m_picker.Model();
}

void CDeviceFunctionsDlg::StoreSelection() {
  CEditorRegistry::SetRegistryText("Device Function last Selected Brand", m_brand);
  CEditorRegistry::SetRegistryText("Device Function last Selected Device", m_device);
  CEditorRegistry::SetRegistryText("Device Function last Selected Model", m_model);
}

void CDeviceFunctionsDlg::StorePositionAndSelection() {
  // Without a native window there is no position to ask for, and the remembered one stays.
  if (m_created) g_position = GetPosition();
  StoreSelection();
}

void CDeviceFunctionsDlg::OnBrand(wxCommandEvent&) {
  m_picker.OnBrandChanged(m_brandCombo->GetSelection());
  ShowLists();
  m_brand = m_picker.Brand();
  // Device and model belonged to the old brand. Clearing them keeps a stale combination from being
  // stored or restored.
  m_device.clear();
  m_model.clear();
}

void CDeviceFunctionsDlg::OnDevice(wxCommandEvent&) {
  m_picker.OnTypeChanged(m_deviceCombo->GetSelection());
  ShowLists();
  m_device = m_picker.Type();
  m_model.clear();
}

void CDeviceFunctionsDlg::OnModel(wxCommandEvent&) {
  m_picker.OnModelChanged(m_modelCombo->GetSelection());
  ShowLists();
  m_model = m_picker.Model();
}

void CDeviceFunctionsDlg::OnClose(wxCloseEvent&) {
  // Closing only hides: the window lives until DestroyInstance.
  StorePositionAndSelection();
  Hide();
}

void CDeviceFunctionsDlg::OnMove(wxMoveEvent& event) {
  // Moves of a hidden window, such as the placing during creation, are not the user's and must not
  // replace the remembered position.
  if (m_created && IsShown()) g_position = GetPosition();
  event.Skip();
}

void CDeviceFunctionsDlg::OnInfo(wxCommandEvent&) {
  wxMessageBox("Drag a function onto a button to give the button that function's IR code.",
               "Device Functions", wxOK | wxICON_INFORMATION, this);
}

void CDeviceFunctionsDlg::GetIRCode(const std::string& brand, const std::string& device,
                                    const std::string& model, const std::string& function,
                                    std::string& code, bool& protectedCode) {
  // The outputs are reset first, so without an open database the caller gets an empty code and
  // false, not values left from an earlier call.
  code.clear();
  protectedCode = false;
  if (irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance())
    db->GetIRCode(brand, device, model, function, code, protectedCode, true);
}

// Gives 0 when no database is open, which callers cannot tell from a duration of 0.
int CDeviceFunctionsDlg::GetDuration(const std::string& brand, const std::string& device,
                                     const std::string& model, const std::string& function) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  return db ? db->GetDuration(brand, device, model, function) : 0;
}

// ---------------------------------------------------------------- model dialog

CSetDeviceModelDlg::CSetDeviceModelDlg(const std::string& brand, const std::string& device,
                                       const std::string& model, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Device Model"), m_brand(brand), m_device(device), m_model(model) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(3, 4, 6);
  grid->AddGrowableCol(1);
  m_brandCombo = new wxChoice(this, IDC_IR_BRAND, wxDefaultPosition, wxSize(220, -1));
  m_deviceCombo = new wxChoice(this, IDC_IR_DEVICE, wxDefaultPosition, wxSize(220, -1));
  m_modelEdit = new wxTextCtrl(this, IDC_MODEL_EDIT);
  grid->Add(new wxStaticText(this, wxID_ANY, "Brand:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_brandCombo, 1, wxEXPAND);
  grid->Add(new wxButton(this, IDC_NEW_BRAND, "New..."));
  grid->Add(new wxStaticText(this, wxID_ANY, "Device:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_deviceCombo, 1, wxEXPAND);
  grid->Add(new wxButton(this, IDC_NEW_DEVICE_TYPE, "New..."));
  grid->Add(new wxStaticText(this, wxID_ANY, "Model:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_modelEdit, 1, wxEXPAND);
  // Fills the third column of the model row, which has no "New..." button.
  grid->AddSpacer(1);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  Bind(wxEVT_CHOICE, &CSetDeviceModelDlg::OnBrand, this, IDC_IR_BRAND);
  Bind(wxEVT_CHOICE, &CSetDeviceModelDlg::OnDevice, this, IDC_IR_DEVICE);
  m_modelEdit->Bind(wxEVT_TEXT, &CSetDeviceModelDlg::OnModelText, this);
  Bind(wxEVT_BUTTON, &CSetDeviceModelDlg::OnNewItem, this, IDC_NEW_BRAND);
  Bind(wxEVT_BUTTON, &CSetDeviceModelDlg::OnNewItem, this, IDC_NEW_DEVICE_TYPE);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // A character the code page cannot hold is refused, not stored as '?'.
        const codepage::Encoded typed = codepage::FromWx(m_modelEdit->GetValue());
        // The dialog closes only when the whole text can be converted; otherwise the message is
        // shown and the focus returns to the field.
        if (!typed.ok()) {
          wxMessageBox(codepage::UnrepresentableMessage(typed), "Device Model",
                       wxOK | wxICON_EXCLAMATION, this);
          m_modelEdit->SetFocus();
          return;
        }
        EndModal(wxID_OK);
      },
      wxID_OK);

  // The lists are filled before a choice is made in them, since ChooseOrAdd searches the entries
  // and treats a name it does not find as new.
  FillBrands();
  ChooseOrAdd(m_brandCombo, m_brand, true);
  FillDevices();
  ChooseOrAdd(m_deviceCombo, m_device, false);
  // ChangeValue sends no text event, so OnModelText does not run; m_model already holds the text
  // and CheckOk is called directly.
  m_modelEdit->ChangeValue(Wx(m_model));
  CheckOk();
}

// Entry 0 is the prompt to select a brand, and real brands start at 1. While the database is not
// ready, the prompt is all there is.
void CSetDeviceModelDlg::FillBrands() {
  CEditorDbPickerSource source;
  tagPickerList list{{TXT_SELECT_BRAND}, 0};
  if (source.IsReady())
    for (auto& b : source.Brands()) list.entries.push_back(std::move(b));
  FillChoice(m_brandCombo, list);
}

// Built like the brand list, with its prompt at 0. The types are not asked for by brand, so
// OnBrand has no need to refill them.
void CSetDeviceModelDlg::FillDevices() {
  CEditorDbPickerSource source;
  tagPickerList list{{TXT_SELECT_DEVICE}, 0};
  if (source.IsReady())
    for (auto& t : source.DeviceTypes("")) list.entries.push_back(std::move(t));
  FillChoice(m_deviceCombo, list);
}

// Selects the text in the list, adding it to the database and the list if it is new. Returns false
// when it is not listed and cannot be added, because no database is open or the insert gives -1;
// the selection then stays as it was.
bool CSetDeviceModelDlg::ChooseOrAdd(wxChoice* combo, std::string& text, bool brand) {
  if (text.empty()) {
    combo->SetSelection(0);
    return true;
  }
  const int current = combo->GetSelection();
  // Tested before the search so that, among entries differing only in case, the one already
  // selected is kept. With "ABC" and "abc" listed and "abc" selected, the loop alone would jump to
  // "ABC".
  if (current > 0 && EqualNoCase(Bytes(combo->GetString(current)), text)) return true;
  // Begins after the prompt, so a text equal to the prompt is not taken for a match.
  for (unsigned i = 1; i < combo->GetCount(); ++i) {
    if (EqualNoCase(Bytes(combo->GetString(i)), text)) {
      combo->SetSelection(static_cast<int>(i));
      return true;
    }
  }
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  if (!db || db->AddBrandOrDeviceType(text, brand) == -1) return false;
  combo->SetSelection(combo->Append(Wx(text)));
  return true;
}

void CSetDeviceModelDlg::CheckOk() {
  if (wxWindow* ok = FindWindow(wxID_OK))
    ok->Enable(!m_brand.empty() && !m_device.empty() && !m_model.empty());
}

void CSetDeviceModelDlg::OnBrand(wxCommandEvent&) {
  const int sel = m_brandCombo->GetSelection();
  // The prompt at 0 and no selection at -1 both mean no brand, which makes CheckOk disable OK.
  m_brand = sel > 0 ? Bytes(m_brandCombo->GetString(sel)) : std::string();
  CheckOk();
}

void CSetDeviceModelDlg::OnDevice(wxCommandEvent&) {
  const int sel = m_deviceCombo->GetSelection();
  m_device = sel > 0 ? Bytes(m_deviceCombo->GetString(sel)) : std::string();
  CheckOk();
}

void CSetDeviceModelDlg::OnModelText(wxCommandEvent&) {
  m_model = Bytes(m_modelEdit->GetValue());
  CheckOk();
}

// Serves both "New..." buttons and tells them apart by the id of the event. Cancelling the inner
// dialog changes nothing.
void CSetDeviceModelDlg::OnNewItem(wxCommandEvent& event) {
  const bool brand = event.GetId() == IDC_NEW_BRAND;
  CDbAddNewItemDlg add(this, brand ? 1 : 0, false);
  if (add.ShowModal() != wxID_OK) return;
  irdb::CEditorDB::TakeCachedData("DBADDNEWITEM");
  std::string name = add.GetItemName();
  if (brand) {
    // Refilled first, so a name that has meanwhile reached the database is found in the list and
    // not added a second time. The member changes only when the choice succeeded.
    FillBrands();
    if (ChooseOrAdd(m_brandCombo, name, true)) m_brand = name;
  } else {
    FillDevices();
    if (ChooseOrAdd(m_deviceCombo, name, false)) m_device = name;
  }
  CheckOk();
}

// The members follow the controls while the user edits, so the values count as the user's answer
// only after ShowModal returned wxID_OK.
void CSetDeviceModelDlg::GetBrandDeviceModel(std::string& brand, std::string& device,
                                             std::string& model) const {
  brand = m_brand;
  device = m_device;
  model = m_model;
}
