/*
 * Asks for a name, checks and trims it, and for a brand or device type adds it to the database
 * before closing. The resulting id goes into the shared cache for whoever fills the next list, and
 * the caller can read name and id from the dialog. Bad input or a failed insert leaves the dialog
 * open, so an OK result means a usable name.
 */
#include "DbAddNewItemDlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "codepage/include/codepage/WxCodePage.h"
#include "database/core/EditorDB.h"

CDbAddNewItemDlg::CDbAddNewItemDlg(wxWindow* parent, int kind, bool functionName)
    : wxDialog(parent, wxID_ANY,
               functionName ? "Add New Function" : (kind == 1 ? "Add New Brand" : "Add New Device")),
      m_kind(kind),
      m_functionName(functionName) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  m_edit = new wxTextCtrl(this, IDC_DB_NEW_ITEM_NAME, "", wxDefaultPosition, wxSize(260, -1));
  // Counts characters as typed, before the conversion to the code page.
  m_edit->SetMaxLength(50);
  top->Add(m_edit, 0, wxEXPAND | wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  m_edit->SetFocus();
  Bind(wxEVT_BUTTON, &CDbAddNewItemDlg::OnOK, this, wxID_OK);
}

void CDbAddNewItemDlg::OnOK(wxCommandEvent&) {
  // A character the code page cannot hold is refused, not stored damaged.
  const codepage::Encoded typed = codepage::FromWx(m_edit->GetValue());
  if (!typed.ok()) {
    wxMessageBox(codepage::UnrepresentableMessage(typed), GetTitle(), wxOK | wxICON_EXCLAMATION,
                 this);
    m_edit->SetFocus();
    return;
  }
  // Blanks at the ends would make a second brand that looks like the first.
  std::string name = typed.bytes;
  const size_t b = name.find_first_not_of(" \t");
  // For two blanks, "Ace" and one blank, the name starts at 2 and ends at 4, so 3 characters are
  // kept. Text of blanks alone becomes empty.
  name = b == std::string::npos ? std::string() : name.substr(b, name.find_last_not_of(" \t") - b + 1);
  if (name.empty()) return;  // stays open, as nothing was named
  m_name = name;
  // Stays -1 for a function name, or when no database instance exists; the latter is reported like
  // a failed insert.
  m_id = -1;
  if (!m_functionName) {
    if (irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance()) m_id = db->AddBrandOrDeviceType(m_name, m_kind == 1);
    if (m_id < 0) {
      wxMessageBox(m_kind == 1 ? "The brand could not be added to My Database."
                               : "The device type could not be added to My Database.",
                   GetTitle(), wxOK | wxICON_ERROR, this);
      return;
    }
  }
  irdb::CEditorDB::PutCachedData("DBADDNEWITEM", {std::to_string(m_id)});
  EndModal(wxID_OK);
}
