/*
 * Joins four text fields into one address control. Typed keys go to AddressFieldKey, and OnChar
 * carries out its answer; text that arrives another way is trimmed in OnText. m_setting is true
 * while the control itself writes a field, which keeps OnText from treating that as user input.
 * Focus losses of the four fields meet in OnFieldLeft, which tells a move between fields from
 * leaving the control.
 */
#include "IpAddressCtrl.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ControlLogic.h"

wxDEFINE_EVENT(kpEVT_ADDRESS_LEFT, wxCommandEvent);

CIpAddressCtrl::CIpAddressCtrl(wxWindow* parent, wxWindowID id, const std::string& name)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (int i = 0; i < 4; ++i) {
    auto* field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(44, -1),
                                 0, wxDefaultValidator, name + std::to_string(i));
    field->SetMaxLength(3);
    // The index is captured by value, so each handler keeps the number of its own field after the
    // loop has moved on.
    field->Bind(wxEVT_CHAR, [this, i](wxKeyEvent& event) { OnChar(i, event); });
    field->Bind(wxEVT_TEXT, [this, i](wxCommandEvent& event) {
      event.Skip();
      OnText(i);
    });
    field->Bind(wxEVT_KILL_FOCUS, &CIpAddressCtrl::OnFieldLeft, this);
    m_fields[static_cast<std::size_t>(i)] = field;
    row->Add(field);
    if (i < 3) row->Add(new wxStaticText(this, wxID_ANY, "."), 0, wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 1);
  }
  SetSizerAndFit(row);
}

std::array<std::string, 4> CIpAddressCtrl::GetFields() const {
  std::array<std::string, 4> fields;
  for (std::size_t i = 0; i < 4; ++i) fields[i] = m_fields[i]->GetValue().utf8_string();
  return fields;
}

// The texts are put in as given, without the trimming that pasted text gets. A field that already
// shows its text is not written, which leaves its caret and selection alone.
void CIpAddressCtrl::SetFields(const std::array<std::string, 4>& fields) {
  m_setting = true;
  for (std::size_t i = 0; i < 4; ++i) {
    const wxString text = wxString::FromUTF8(fields[i]);
    if (m_fields[i]->GetValue() != text) m_fields[i]->ChangeValue(text);
  }
  m_setting = false;
}

bool CIpAddressCtrl::Enable(bool enable) {
  for (wxTextCtrl* f : m_fields) f->Enable(enable);
  return wxPanel::Enable(enable);
}

// Null matches no field, so a focus that went to no window of the program counts as outside.
bool CIpAddressCtrl::Owns(const wxWindow* window) const {
  for (wxTextCtrl* f : m_fields)
    if (f == window) return true;
  return false;
}

void CIpAddressCtrl::GoTo(int field, bool selectAll) {
  // at() throws for an index outside 0 to 3. OnChar passes field + 1 or field - 1 unchecked, so
  // AddressFieldKey must not ask for a move beyond either end.
  wxTextCtrl* f = m_fields.at(static_cast<std::size_t>(field));
  f->SetFocus();
  if (selectAll)
    f->SelectAll();
  else
    f->SetInsertionPointEnd();
}

void CIpAddressCtrl::OnChar(int field, wxKeyEvent& event) {
  // Shortcuts such as Ctrl+C go to the field untouched.
  if (event.ControlDown() || event.AltDown()) {
    event.Skip();
    return;
  }
  // Backspace arrives as character 8, which equals ADDRESSKEY_BACK. Keys with neither a character
  // nor a case here, such as Home, are passed as 0.
  int key = 0;
  if (event.GetUnicodeKey() != WXK_NONE)
    key = static_cast<int>(event.GetUnicodeKey());
  else if (event.GetKeyCode() == WXK_LEFT)
    key = ADDRESSKEY_LEFT;
  else if (event.GetKeyCode() == WXK_RIGHT)
    key = ADDRESSKEY_RIGHT;
  wxTextCtrl* f = m_fields[static_cast<std::size_t>(field)];
  long from = 0, to = 0;
  f->GetSelection(&from, &to);
  const tagAddressKey r = AddressFieldKey(field, f->GetValue().utf8_string(), from, to, key);
  switch (r.action) {
    case EAddressKey::PASS:
      event.Skip();
      break;
    case EAddressKey::REFUSE:
      break;
    case EAddressKey::SET_TEXT:
      m_setting = true;
      f->ChangeValue(wxString::FromUTF8(r.text));
      m_setting = false;
      // The caret is placed after the text, because replacing the text moves it. If a typed 5
      // turns "25" into "255", thenNext then carries the focus on.
      f->SetInsertionPoint(r.caret);
      if (r.thenNext) GoTo(field + 1, true);
      break;
    case EAddressKey::NEXT_FIELD:
      GoTo(field + 1, true);
      break;
    case EAddressKey::PREVIOUS_FIELD:
      GoTo(field - 1, false);
      break;
  }
}

void CIpAddressCtrl::OnText(int field) {
  if (m_setting) return;
  // Pasted text: its first three digits stay.
  wxTextCtrl* f = m_fields[static_cast<std::size_t>(field)];
  const std::string text = f->GetValue().utf8_string();
  const std::string kept = AddressFieldText(text);
  if (kept == text) return;
  m_setting = true;
  f->ChangeValue(wxString::FromUTF8(kept));
  f->SetInsertionPointEnd();
  m_setting = false;
}

void CIpAddressCtrl::OnFieldLeft(wxFocusEvent& event) {
  event.Skip();
  // Where the focus went is known once the toolkit has moved it: a move
  // between the fields is no leave.
  CallAfter([this] {
    // This runs later from the event queue, when the control may already be on its way out or the
    // focus may have come back to a field.
    if (IsBeingDeleted() || Owns(wxWindow::FindFocus())) return;
    wxCommandEvent left(kpEVT_ADDRESS_LEFT, GetId());
    left.SetEventObject(this);
    ProcessWindowEvent(left);
  });
}
