// The Properties page: brand, device type, model and the rest; the page is
// left only with a brand, a type and a model.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "DbAddNewItemDlg.h"
#include "DbDevicePropSheet.h"
#include "DbDevicePropSheetShared.h"
#include "database/ui/core/DbSheetRules.h"
#include "misc/controls/EditorEdits.h"

using namespace irdb;
using namespace ircode;

using dbsheet::Bytes;
using dbsheet::Labelled;
using dbsheet::SheetWx;

// Builds the controls from the stored properties, then fills both choice boxes and only then binds
// the events. Brands come before types because the check on a missing brand further down reads the
// brand box's selection.
CDbPropertiesPropPage::CDbPropertiesPropPage(wxWindow* parent, CDbDeviceSheet& sheet)
    : wxPanel(parent, wxID_ANY), m_sheet(sheet) {
  const tagDeviceProps& p = sheet.StoredProps();
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_brand = new wxChoice(this, IDC_DBP_BRAND);
  m_type = new wxChoice(this, IDC_DBP_TYPE);
  auto* brandRow = new wxBoxSizer(wxHORIZONTAL);
  brandRow->Add(m_brand, 1);
  brandRow->Add(new wxButton(this, IDC_DBP_ADD_BRAND, "New...", wxDefaultPosition, wxSize(70, -1)), 0, wxLEFT, 4);
  auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
  typeRow->Add(m_type, 1);
  typeRow->Add(new wxButton(this, IDC_DBP_ADD_TYPE, "New...", wxDefaultPosition, wxSize(70, -1)), 0, wxLEFT, 4);
  auto* brandLine = new wxBoxSizer(wxHORIZONTAL);
  brandLine->Add(new wxStaticText(this, wxID_ANY, "Brand:", wxDefaultPosition, wxSize(110, -1)), 0,
                 wxALIGN_CENTER_VERTICAL);
  brandLine->Add(brandRow, 1);
  auto* typeLine = new wxBoxSizer(wxHORIZONTAL);
  typeLine->Add(new wxStaticText(this, wxID_ANY, "Device:", wxDefaultPosition, wxSize(110, -1)), 0,
                wxALIGN_CENTER_VERTICAL);
  typeLine->Add(typeRow, 1);
  top->Add(brandLine, 0, wxEXPAND | wxALL, 4);
  top->Add(typeLine, 0, wxEXPAND | wxALL, 4);
  m_model = new wxTextCtrl(this, IDC_DBP_MODEL, SheetWx(p.model));
  m_owner = new wxTextCtrl(this, IDC_DBP_OWNER, SheetWx(p.owner));
  m_version = new CFloatEdit(this, IDC_DBP_VERSION, SheetWx(p.version));
  m_genericDelay = new CFloatEdit(this, IDC_DBP_GENERIC_DELAY, SheetWx(p.genericDelay));
  m_specificDelay = new CFloatEdit(this, IDC_DBP_SPECIFIC_DELAY, SheetWx(p.specificDelay));
  // The two delay fields get no length limit here; their text is bounded by ClampDelayText when
  // the focus leaves them.
  for (wxTextCtrl* t : {m_model, m_owner, static_cast<wxTextCtrl*>(m_version)}) t->SetMaxLength(50);
  m_approved = new wxChoice(this, IDC_DBP_APPROVED);
  m_approved->Append("No");
  m_approved->Append("Yes");
  // Any stored value but 0 shows as Yes, and Read gives back 1 for it: a stored 7 becomes 1 once
  // the page is applied.
  m_approved->SetSelection(p.approved == 0 ? 0 : 1);
  top->Add(Labelled(this, "Model name:", m_model), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Owner:", m_owner), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Version:", m_version), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Generic delay:", m_genericDelay), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Specific delay:", m_specificDelay), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Approved:", m_approved), 0, wxEXPAND | wxALL, 4);
  SetSizer(top);
  FillBrands(p.brand);
  FillTypes(p.type);
  // A blank stored version leaves m_versionDefault as it was. The text kept here comes back when
  // the user empties the version field and leaves it.
  if (!TrimBlanks(p.version).empty()) m_versionDefault = p.version;
  // An existing device without a brand has no type to choose either.
  if (!sheet.IsNew() && m_brand->GetSelection() <= 0) {
    m_type->Disable();
    FindWindow(IDC_DBP_ADD_TYPE)->Disable();
  }
  // wxChoice sends this event for a user's choice only, so the SetSelection calls in FillBrands do
  // not run OnBrand.
  m_brand->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnBrand(); });
  m_version->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    if (TrimBlanks(Bytes(m_version->GetValue())).empty())
      m_version->ChangeValue(SheetWx(m_versionDefault));
    // A focus handler must skip its event, or the native control misses the loss of focus and its
    // caret can misbehave.
    e.Skip();
  });

  m_owner->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    if (TrimBlanks(Bytes(m_owner->GetValue())).empty())
      m_owner->ChangeValue(SheetWx(CEditorDB::GetUserName()));
    e.Skip();
  });
  for (CFloatEdit* delay : {m_genericDelay, m_specificDelay})
    delay->Bind(wxEVT_KILL_FOCUS, [delay](wxFocusEvent& e) {
      // The lambda holds the pointer by value, as the loop variable is gone when the focus leaves.
      // ChangeValue replaces the text without sending a text event.
      delay->ChangeValue(SheetWx(ClampDelayText(Bytes(delay->GetValue()))));
      e.Skip();
    });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddItem(true); }, IDC_DBP_ADD_BRAND);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddItem(false); }, IDC_DBP_ADD_TYPE);
}

wxTextCtrl* CDbPropertiesPropPage::GetGenericDelayField() const { return m_genericDelay; }
wxTextCtrl* CDbPropertiesPropPage::GetVersionField() const { return m_version; }

// Fits the type box to the brand. A new device may choose a type before it has a brand; an
// existing one may not. Either way the type falls back to "Select One", so a type chosen for the
// former brand is not carried over.
void CDbPropertiesPropPage::OnBrand() {
  wxBusyCursor busy;
  const bool chosen = m_brand->GetSelection() > 0;
  if (m_sheet.IsNew() || chosen) {
    m_type->Enable();
    FindWindow(IDC_DBP_ADD_TYPE)->Enable();
    FillTypes("");
  } else {
    m_type->SetSelection(0);
    m_type->Disable();
    FindWindow(IDC_DBP_ADD_TYPE)->Disable();
  }
}

// Returns false to keep the page open, with the focus on the field that is missing. The sheet gets
// the properties only after brand, type and model have passed, so a refused page changes nothing
// in it.
bool CDbPropertiesPropPage::Leave() {
  const tagDeviceProps p = Read();
  const eDeviceField missing = PropertiesLeaveRefusal(p.brand, p.type, p.model);
  if (missing != eDeviceField::NONE) {
    if (missing == eDeviceField::MODEL) m_model->ChangeValue("");
    FocusField(missing);
    // A click on a tab gives the keyboard to the tabs after this refusal:
    // the field takes it back once the click is handled.
    CallAfter([this, missing] { FocusField(missing); });
    return false;
  }
  m_sheet.ApplyProps(p);
  return true;
}

void CDbPropertiesPropPage::FocusField(eDeviceField field) {
  switch (field) {
    case eDeviceField::BRAND: m_brand->SetFocus(); break;
    // A disabled type box cannot take the focus. The brand has to be chosen first in that case, so
    // the focus goes there.
    case eDeviceField::TYPE: (m_type->IsEnabled() ? static_cast<wxWindow*>(m_type) : m_brand)->SetFocus(); break;
    case eDeviceField::MODEL: m_model->SetFocus(); break;
    case eDeviceField::OWNER: m_owner->SetFocus(); break;
    case eDeviceField::VERSION: m_version->SetFocus(); break;
    default: break;
  }
}

// Refills the box and m_brandIds together; both must keep the same order, since Read uses the box
// position as index into the ids. Position 0 is "Select One" with an empty id, so names[2] stands
// at position 3. Without a database, or when the query fails, that first entry is all there is.
void CDbPropertiesPropPage::FillBrands(const std::string& select) {
  m_brand->Clear();
  m_brandIds.assign(1, "");
  m_brand->Append("Select One");
  m_brand->SetSelection(0);
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) return;
  const CStringArray* ids = nullptr;
  const CStringArray* names = nullptr;
  bool release = false;
  if (db->GetBrands(&ids, &names, &release, true) >= 0 && ids && names)
    for (size_t i = 0; i < names->size() && i < ids->size(); ++i) {
      m_brand->Append(SheetWx((*names)[i]));
      m_brandIds.push_back((*ids)[i]);
      // Compared without regard to case; when nothing matches, "Select One" stays selected.
      if (!select.empty() && EqualsNoCase((*names)[i], select)) m_brand->SetSelection(static_cast<int>(i + 1));
    }
  // Released only now, because names and ids point into the results while the loop copies them.
  if (release) db->ReleaseResults();
}

// Works as FillBrands does, with m_typeIds beside the box. An empty select leaves "Select One"
// chosen, which is how OnBrand clears the type.
void CDbPropertiesPropPage::FillTypes(const std::string& select) {
  m_type->Clear();
  m_typeIds.assign(1, "");
  m_type->Append("Select One");
  m_type->SetSelection(0);
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) return;
  const CStringArray* ids = nullptr;
  const CStringArray* names = nullptr;
  bool release = false;
  if (db->GetDeviceTypes(&ids, &names, &release, true) >= 0 && ids && names)
    for (size_t i = 0; i < names->size() && i < ids->size(); ++i) {
      m_type->Append(SheetWx((*names)[i]));
      m_typeIds.push_back((*ids)[i]);
      if (!select.empty() && EqualsNoCase((*names)[i], select)) m_type->SetSelection(static_cast<int>(i + 1));
    }
  if (release) db->ReleaseResults();
}

// Runs the dialog for a brand or a type and refills only the matching box, with the new name
// selected. A cancelled dialog leaves both boxes alone.
void CDbPropertiesPropPage::AddItem(bool brand) {
  CDbAddNewItemDlg dialog(this, brand ? 1 : 0, false);
  if (dialog.DoModal() != wxID_OK) return;
  // The entry is taken and dropped, as the box is read again from the database below.
  CEditorDB::TakeCachedData("DBADDNEWITEM");
  const std::string name = TrimBlanks(dialog.GetItemName());
  if (brand)
    FillBrands(name);
  else
    FillTypes(name);
}

// Collects the fields as they stand, without checking them; Leave does that. With "Select One" or
// no selection the name and id stay empty, so a placeholder text never reaches the properties.
tagDeviceProps CDbPropertiesPropPage::Read() const {
  tagDeviceProps p;
  const int b = m_brand->GetSelection();
  const int t = m_type->GetSelection();
  if (b > 0) {
    p.brand = Bytes(m_brand->GetString(static_cast<unsigned>(b)));
    // at() throws should the ids ever be shorter than the box, instead of reading past the end.
    p.brandId = m_brandIds.at(static_cast<size_t>(b));
  }
  if (t > 0) {
    p.type = Bytes(m_type->GetString(static_cast<unsigned>(t)));
    p.typeId = m_typeIds.at(static_cast<size_t>(t));
  }
  p.model = Bytes(m_model->GetValue());
  p.owner = Bytes(m_owner->GetValue());
  p.version = Bytes(m_version->GetValue());
  p.genericDelay = Bytes(m_genericDelay->GetValue());
  p.specificDelay = Bytes(m_specificDelay->GetValue());
  p.approved = m_approved->GetSelection() == 0 ? 0 : 1;
  return p;
}
