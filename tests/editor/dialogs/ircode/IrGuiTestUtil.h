// Control events of the IR code windows' GUI tests, sent as the controls
// send them when the user acts.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>

#include <string>
#include <vector>

#include "dialogs/ircode/IrCodeDialogs.h"

namespace irguitest {

inline void Click(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

inline void ChooseRadio(wxWindow* dialog, int id) {
  auto* radio = dynamic_cast<wxRadioButton*>(dialog->FindWindow(id));
  ASSERT_NE(radio, nullptr) << id;
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, id);
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->GetEventHandler()->ProcessEvent(event);
}

inline void Select(wxWindow* window, int id, const wxString& entry) {
  auto* choice = dynamic_cast<wxChoice*>(window->FindWindow(id));
  ASSERT_NE(choice, nullptr) << id;
  const int at = choice->FindString(entry);
  ASSERT_NE(at, wxNOT_FOUND) << entry;
  choice->SetSelection(at);
  wxCommandEvent event(wxEVT_CHOICE, id);
  event.SetEventObject(choice);
  event.SetInt(at);
  choice->GetEventHandler()->ProcessEvent(event);
}

// Mouse down or up on the test button, as the pointer gives them.
inline void Mouse(wxWindow* dialog, wxEventType type) {
  wxWindow* button = dialog->FindWindow(IDC_IR_TEST);
  ASSERT_NE(button, nullptr);
  wxMouseEvent event(type);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// The entries of a combo or a list.
inline std::vector<std::string> Entries(wxWindow* window, int id) {
  std::vector<std::string> out;
  if (auto* choice = dynamic_cast<wxChoice*>(window->FindWindow(id)))
    for (unsigned i = 0; i < choice->GetCount(); ++i) out.push_back(choice->GetString(i).utf8_string());
  if (auto* list = dynamic_cast<wxListBox*>(window->FindWindow(id)))
    for (unsigned i = 0; i < list->GetCount(); ++i) out.push_back(list->GetString(i).utf8_string());
  return out;
}

}  // namespace irguitest
