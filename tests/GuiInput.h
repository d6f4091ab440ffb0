// For GUI tests of single windows and dialogs: real pointer and key input
// (X input events through wxUIActionSimulator), so that focus, hit-testing,
// the toolkit's own controls and the windows' handlers work as for a user.
// Works inside and outside a running event loop (a modal dialog's loop, or
// none at all in a test program without a main loop).
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <thread>
#include <vector>

namespace guiinput {

// Lets the windows handle what is queued (input, paints, posted events) for
// a while, or until a condition holds.
template <class Done>
bool PumpUntil(Done done, int milliseconds = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void Pump(int milliseconds = 60) {
  PumpUntil([] { return false; }, milliseconds);
}

// The virtual display has no window manager: the window to be worked on is
// brought up and given the keyboard as a user's click on it would.
inline void Activate(wxWindow* window) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
  if (top == nullptr || top->IsActive()) return;
  top->Raise();
  PumpUntil([top] { return top->IsActive(); }, 2000);
}

inline void MoveTo(wxWindow* window, wxPoint client) {
  Activate(window);
  wxUIActionSimulator sim;
  sim.MouseMove(window->ClientToScreen(client));
  Pump(30);
}

inline wxPoint Centre(wxWindow* window) {
  const wxSize size = window->GetClientSize();
  return {size.x / 2, size.y / 2};
}

inline void ClickAt(wxWindow* window, wxPoint client, int button = wxMOUSE_BTN_LEFT) {
  MoveTo(window, client);
  wxUIActionSimulator sim;
  sim.MouseClick(button);
  Pump();
}

inline void DoubleClickAt(wxWindow* window, wxPoint client) {
  MoveTo(window, client);
  wxUIActionSimulator sim;
  sim.MouseDblClick();
  Pump();
}

// The pointer's button held down over a window, and let go.
inline void PressAt(wxWindow* window, wxPoint client) {
  MoveTo(window, client);
  wxUIActionSimulator sim;
  sim.MouseDown();
  Pump();
}

inline void Release() {
  wxUIActionSimulator sim;
  sim.MouseUp();
  Pump();
}

inline void ClickOn(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsShownOnScreen());
  ClickAt(window, Centre(window));
}

// A click near the left edge of a control: a check box's box, a radio
// button's circle.
inline void ClickBox(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsShownOnScreen());
  ClickAt(window, {8, window->GetClientSize().y / 2});
}

// A click on the child control of a window with the given id.
inline void ClickId(wxWindow* parent, int id) {
  wxWindow* control = parent->FindWindow(id);
  ASSERT_NE(control, nullptr) << id;
  ASSERT_TRUE(control->IsEnabled()) << id;
  ClickOn(control);
}

inline void ClickBoxId(wxWindow* parent, int id) {
  wxWindow* control = parent->FindWindow(id);
  ASSERT_NE(control, nullptr) << id;
  ClickBox(control);
}

inline void Key(int code, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator sim;
  sim.Char(code, modifiers);
  Pump();
}

inline void Type(const char* text) {
  wxUIActionSimulator sim;
  sim.Text(text);
  Pump();
}

// Replaces what a text field holds by typing, as a user does: a click to
// give it the keyboard, all selected, then the keys.
inline void TypeInto(wxWindow* field, const char* text) {
  ASSERT_NE(field, nullptr);
  ClickOn(field);
  Key('A', wxMOD_CONTROL);
  if (*text)
    Type(text);
  else
    Key(WXK_DELETE);
}

// An entry of a drop-down list picked as a user does: a click opens the
// list, the keys go to its first entry and down to the one wanted, Enter
// takes it.
inline void ChooseEntry(wxChoice* choice, const wxString& entry) {
  ASSERT_NE(choice, nullptr);
  const int at = choice->FindString(entry);
  ASSERT_NE(at, wxNOT_FOUND) << entry;
  ClickOn(choice);
  Pump(150);
  Key(WXK_HOME);
  for (int i = 0; i < at; ++i) Key(WXK_DOWN);
  Key(WXK_RETURN);
  Pump(100);
  EXPECT_EQ(choice->GetSelection(), at) << entry;
}

// The centre of a tree item's text, where a click selects it.
inline wxPoint ItemPoint(wxTreeCtrl* tree, wxTreeItemId item) {
  wxRect rect;
  EXPECT_TRUE(tree->GetBoundingRect(item, rect, true));
  return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
}

inline void ClickItem(wxTreeCtrl* tree, wxTreeItemId item) {
  ASSERT_TRUE(item.IsOk());
  tree->EnsureVisible(item);
  Pump(30);
  ClickAt(tree, ItemPoint(tree, item));
}

inline void DoubleClickItem(wxTreeCtrl* tree, wxTreeItemId item) {
  ASSERT_TRUE(item.IsOk());
  tree->EnsureVisible(item);
  Pump(30);
  DoubleClickAt(tree, ItemPoint(tree, item));
}

// A row of a list control: where a click on its first column lands.
inline wxPoint RowPoint(wxListCtrl* list, long row, int x = -1) {
  wxRect rect;
  EXPECT_TRUE(list->GetItemRect(row, rect, wxLIST_RECT_BOUNDS));
  return {x >= 0 ? x : rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The window's pop-up menus are the toolkit's own: once one is on the
// screen its entries are noted (and counted in `popups` when given), and the
// user takes the first entry with the keys.
inline void TakeFirstEntryOfEachMenu(wxWindow* window, std::vector<wxString>& entries,
                                     int* popups = nullptr) {
  window->Bind(wxEVT_MENU_OPEN, [window, &entries, popups](wxMenuEvent& event) {
    event.Skip();
    if (popups) ++*popups;
    if (wxMenu* menu = event.GetMenu())
      for (wxMenuItem* item : menu->GetMenuItems()) entries.push_back(item->GetItemLabel());
    window->CallAfter([] {
      wxUIActionSimulator sim;
      sim.Char(WXK_DOWN);
      sim.Char(WXK_RETURN);
    });
  });
}

}  // namespace guiinput
