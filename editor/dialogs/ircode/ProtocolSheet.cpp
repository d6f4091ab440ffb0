/*
 * Turns typed protocol numbers into an IR code. Each page reads its own edits and warns about text
 * that is no number; on OK the sheet takes the selected page, has the range checks done, builds a
 * hex code with a name and parses it into a CBasicIrCode. A failure at any step leaves the sheet
 * open for correction. Only after a complete pass does GetIRCode hand out the name and the code,
 * so callers ask for them after ShowModal has returned wxID_OK.
 */
#include "ProtocolSheet.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

using namespace ircode;

namespace {

// Returns false with a message for the user in bad, and leaves showing it to the caller.
bool ReadValue(wxTextCtrl* edit, int& value, std::string& bad) {
  // An empty edit counts as 0 and shows it.
  if (edit->GetValue().Trim().Trim(false).empty()) edit->ChangeValue("0");
  if (ParseProtocolValue(edit->GetValue().utf8_string(), value)) return true;
  bad = "\"" + edit->GetValue().utf8_string() + "\" is not a number.";
  return false;
}

void Warn(wxWindow* parent, const std::string& text) {
  wxMessageBox(wxString::FromUTF8(text), "Protocol Values", wxOK | wxICON_EXCLAMATION, parent);
}

// Adds one label and one edit, which fill a row of the two-column grid. Pass a label address only
// where the text changes later, as ApplyKind does.
wxTextCtrl* AddRow(wxWindow* page, wxFlexGridSizer* grid, int id, wxStaticText** label,
                   const char* text) {
  auto* l = new wxStaticText(page, wxID_ANY, text);
  if (label) *label = l;
  auto* edit = new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(90, -1));
  grid->Add(l, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(edit, 0);
  return edit;
}

}  // namespace

CRcCodePropPage::CRcCodePropPage(wxWindow* parent) : wxPanel(parent, 293) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* kinds = new wxBoxSizer(wxHORIZONTAL);
  const char* names[] = {"RC5", "RC5x", "RC6", "RC6A"};
  for (int i = 0; i < 4; ++i) {
    // The loop index is used as name index, as offset from IDC_RC5 and as the kind given to
    // ApplyKind. The names, the ids and the RCKIND values must therefore keep the same order.
    auto* radio = new wxRadioButton(this, IDC_RC5 + i, names[i], wxDefaultPosition, wxDefaultSize,
                                    i == 0 ? wxRB_GROUP : 0);
    kinds->Add(radio, 0, wxRIGHT, 10);
    radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { ApplyKind(i); });
  }
  top->Add(kinds, 0, wxALL, 8);
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  m_system = AddRow(this, grid, IDC_RC_SYSTEM, &m_labels[0], "System:");
  m_command = AddRow(this, grid, IDC_RC_COMMAND, &m_labels[1], "Command:");
  m_data = AddRow(this, grid, IDC_RC_DATA, &m_labels[2], "Data:");
  m_customer = AddRow(this, grid, IDC_RC_CUSTOMER, nullptr, "Customer code:");
  top->Add(grid, 0, wxALL, 8);
  SetSizer(top);
  static_cast<wxRadioButton*>(FindWindow(IDC_RC5))->SetValue(true);
  // SetValue sends no radio event, so the first kind is applied by hand.
  ApplyKind(RCKIND_RC5);
}

// Empties the edits, because a number typed for one kind may be out of range for another, and
// enables the data edit for RC5x only and the customer edit for RC6A only.
void CRcCodePropPage::ApplyKind(int kind) {
  m_kind = kind;
  for (wxTextCtrl* e : {m_system, m_command, m_customer, m_data}) e->ChangeValue("");
  const bool rc5 = kind == RCKIND_RC5 || kind == RCKIND_RC5X;
  m_labels[0]->SetLabel(rc5 ? "System (0-31):" : "Mode / system (0-255):");
  m_labels[1]->SetLabel(rc5 ? "Command (0-127):" : "Command (0-255):");
  m_labels[2]->SetLabel(kind == RCKIND_RC5X ? "Data (0-63):" : "");
  m_data->Enable(kind == RCKIND_RC5X);
  m_customer->Enable(kind == RCKIND_RC6A);
  // The new label texts differ in width, so the rows are laid out again.
  Layout();
}

// Reading stops at the first edit that holds no number, so the user gets one message at a time.
// Customer and data are read only for the kind that uses them and otherwise keep the defaults of
// tagRcValues. Ranges are checked later, in the sheet's OnOK.
bool CRcCodePropPage::Read(tagRcValues& v) {
  v = tagRcValues();
  v.kind = m_kind;
  std::string bad;
  bool ok = ReadValue(m_system, v.system, bad) && ReadValue(m_command, v.command, bad);
  if (ok && m_kind == RCKIND_RC6A) ok = ReadValue(m_customer, v.customer, bad);
  if (ok && m_kind == RCKIND_RC5X) ok = ReadValue(m_data, v.data, bad);
  if (!ok) Warn(this, bad);
  return ok;
}

CRcMmCodePropPage::CRcMmCodePropPage(wxWindow* parent) : wxPanel(parent, 294) {
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  m_edits[0] = AddRow(this, grid, IDC_RCMM_FIRST, nullptr, "First value (0-3):");
  m_edits[1] = AddRow(this, grid, IDC_RCMM_SECOND, nullptr, "Second value (0-3):");
  m_edits[2] = AddRow(this, grid, IDC_RC_DATA, nullptr, "Third value (0-255):");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxALL, 8);
  SetSizer(top);
}

bool CRcMmCodePropPage::Read(int& first, int& second, int& third) {
  std::string bad;
  if (!ReadValue(m_edits[0], first, bad) || !ReadValue(m_edits[1], second, bad) ||
      !ReadValue(m_edits[2], third, bad)) {
    Warn(this, bad);
    return false;
  }
  // Unlike the other page, this one checks the ranges itself, so a true result means the values
  // can go straight to BuildRcMmCode.
  const auto messages = CheckRcMmValues(first, second, third);
  if (!messages.empty()) {
    Warn(this, JoinMessages(messages));
    return false;
  }
  return true;
}

CRcCodePropSheet::CRcCodePropSheet(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "IR Code from Protocol Values") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_book = new wxNotebook(this, wxID_ANY);
  m_protocolPage = new CRcCodePropPage(m_book);
  m_rcmmPage = new CRcMmCodePropPage(m_book);
  m_book->AddPage(m_protocolPage, "RC5 / RC6");
  m_book->AddPage(m_rcmmPage, "RC-MM");
  top->Add(m_book, 1, wxEXPAND | wxALL, 8);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  // The handler does not skip the event, so the dialog's default OK handling does not run and the
  // sheet closes only through EndModal in OnOK.
  Bind(wxEVT_BUTTON, &CRcCodePropSheet::OnOK, this, wxID_OK);
}

// Page 0 is RC5 / RC6 and the other is RC-MM, in the order the constructor added them. The build
// functions also fill m_name.
void CRcCodePropSheet::OnOK(wxCommandEvent&) {
  if (m_book->GetSelection() == 0) {
    tagRcValues v;
    if (!m_protocolPage->Read(v)) return;
    const auto messages = CheckRcValues(v);
    if (!messages.empty()) {
      Warn(this, JoinMessages(messages));
      return;
    }
    m_hex = BuildRcCode(v, m_name);
    m_builtBy = 0;
  } else {
    int a = 0, b = 0, c = 0;
    if (!m_rcmmPage->Read(a, b, c)) return;
    m_hex = BuildRcMmCode(a, b, c, m_name);
    m_builtBy = 1;
  }
  // A code the translator does not accept is never handed on.
  if (!SetIRCode()) return;
  m_ok = true;
  EndModal(wxID_OK);
}

// Parses the built hex text into m_code; a refused text is quoted in the warning.
bool CRcCodePropSheet::SetIRCode() {
  const std::string text = HexIrCodeText(m_hex);
  if (m_code.FromString(text)) return true;
  Warn(this, "The values give no valid IR code (" + text + ").");
  return false;
}

// On false the caller's name and code are left untouched.
bool CRcCodePropSheet::GetIRCode(std::string& name, CBasicIrCode& code) const {
  if (!m_ok) return false;
  name = m_name;
  code = m_code;
  return true;
}
