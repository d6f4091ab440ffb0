// Pointer and key input for the IR code windows' GUI tests: buttons,
// radio buttons, drop-down lists and lists used as a user does.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>

#include <string>
#include <vector>

#include "GuiKit.h"
#include "dialogs/ircode/IrCodeDialogs.h"

namespace irguitest {

inline void Click(wxWindow* dialog, int id) { guikit::ClickId(dialog, id); }

inline void ChooseRadio(wxWindow* dialog, int id) {
  auto* radio = dynamic_cast<wxRadioButton*>(dialog->FindWindow(id));
  ASSERT_NE(radio, nullptr) << id;
  guikit::ClickBox(radio);
  EXPECT_TRUE(radio->GetValue()) << id;
}

inline void Select(wxWindow* window, int id, const wxString& entry) {
  auto* choice = dynamic_cast<wxChoice*>(window->FindWindow(id));
  ASSERT_NE(choice, nullptr) << id;
  guikit::ChooseEntry(choice, entry);
}

// A click on a list's entry, found where the list shows it.
inline void Pick(wxWindow* window, int id, const wxString& entry) {
  auto* list = dynamic_cast<wxListBox*>(window->FindWindow(id));
  ASSERT_NE(list, nullptr) << id;
  const int at = list->FindString(entry);
  ASSERT_NE(at, wxNOT_FOUND) << entry;
  const wxSize size = list->GetClientSize();
  for (int y = 1; y < size.y; y += 2) {
    if (list->HitTest(wxPoint(size.x / 4, y)) != at) continue;
    // The middle of the entry's row.
    int bottom = y;
    while (bottom + 1 < size.y && list->HitTest(wxPoint(size.x / 4, bottom + 1)) == at) ++bottom;
    guikit::ClickAt(list, {size.x / 4, (y + bottom) / 2});
    EXPECT_EQ(list->GetSelection(), at) << entry;
    return;
  }
  ADD_FAILURE() << entry << " is not shown in the list";
}

// The pointer's button pressed on the test button, or let go.
inline void Mouse(wxWindow* dialog, wxEventType type) {
  wxWindow* button = dialog->FindWindow(IDC_IR_TEST);
  ASSERT_NE(button, nullptr);
  if (type == wxEVT_LEFT_DOWN)
    guikit::PressAt(button, guikit::Centre(button));
  else
    guikit::Release();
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
