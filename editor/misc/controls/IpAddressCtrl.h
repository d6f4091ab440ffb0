// An IPv4 address as one control: four fields of up to three digits with
// dots between them. Typing a digit replaces a field's lone 0, a full
// field and "." move on to the next field, Backspace and the arrow keys
// move between the fields at their ends. Leaving the control (the focus
// going to a window that is not one of its fields) sends one
// kpEVT_ADDRESS_LEFT, so that its owner submits the whole address once.
#pragma once

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <array>
#include <string>

wxDECLARE_EVENT(kpEVT_ADDRESS_LEFT, wxCommandEvent);

class CIpAddressCtrl : public wxPanel {
 public:
  // The fields are named `name` followed by 0 to 3.
  CIpAddressCtrl(wxWindow* parent, wxWindowID id, const std::string& name);

  std::array<std::string, 4> GetFields() const;
  void SetFields(const std::array<std::string, 4>& fields);
  bool Enable(bool enable = true) override;
  bool Owns(const wxWindow* window) const;
  wxTextCtrl* GetField(int index) const { return m_fields.at(static_cast<std::size_t>(index)); }

 private:
  void OnChar(int field, wxKeyEvent& event);
  void OnText(int field);
  void OnFieldLeft(wxFocusEvent& event);
  // Gives the keyboard to a field, its text selected or the caret at its end.
  void GoTo(int field, bool selectAll);

  std::array<wxTextCtrl*, 4> m_fields{};
  bool m_setting = false;
};
