// For the shell's GUI tests: the pointer and the keyboard as a person uses
// them (X input events through wxUIActionSimulator, so focus, activation and
// hit-testing happen as for a user). Menus are opened and chosen from with
// the keyboard, native tool bars are searched with the pointer, list rows
// are clicked where the list shows them, and a drag runs through the
// toolkit's own drag loop.
#pragma once

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "GuiPump.h"
#include "ToolFinder.h"

namespace shellgui {

using namespace std::chrono_literals;
using guitest::Key;
using guitest::Pump;
using guitest::PumpUntil;
using guitest::Type;

// One simulator for the run: making one waits a while each time.
inline wxUIActionSimulator& Sim() {
  static auto* sim = new wxUIActionSimulator;
  return *sim;
}

// Brings a top-level window to the front so that it takes the keyboard (the
// virtual display has no window manager to do it on a click).
inline void Activate(wxWindow* window) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
  if (top && !top->IsActive()) {
    top->Raise();
    PumpUntil([top] { return top->IsActive(); }, 2s);
  }
}

inline void MoveTo(wxWindow* window, wxPoint client) {
  Activate(window);
  Sim().MouseMove(window->ClientToScreen(client));
  Pump(50ms);
}

inline void ClickAt(wxWindow* window, wxPoint client, int button = wxMOUSE_BTN_LEFT) {
  MoveTo(window, client);
  Sim().MouseClick(button);
  Pump();
}

inline wxPoint Centre(wxWindow* window) {
  const wxSize s = window->GetClientSize();
  return {s.x / 2, s.y / 2};
}

inline void ClickOn(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsShownOnScreen()) << window->GetLabel();
  ClickAt(window, Centre(window));
}

// A click on a radio button's circle or a check box's box.
inline void ClickBox(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ClickAt(window, {8, window->GetSize().y / 2});
}

// Replaces what a text field holds by typing, as a user does.
inline void TypeInto(wxWindow* field, const char* text) {
  ASSERT_NE(field, nullptr);
  ClickOn(field);
  Key('A', wxMOD_CONTROL);
  if (*text)
    Type(text);
  else
    Key(WXK_DELETE);
}

// ------------------------------------------------------------------ menus

// The letter a menu label underlines, 0 for none.
inline int MnemonicOf(const wxString& label) {
  for (size_t i = 0; i + 1 < label.length(); ++i)
    if (label[i] == '&') {
      if (label[i + 1] == '&') {
        ++i;
        continue;
      }
      return std::tolower(static_cast<int>(label[i + 1].GetValue()));
    }
  return 0;
}

// The items from `menu` down to the one of the command.
inline bool MenuPathTo(wxMenu* menu, int id, std::vector<wxMenuItem*>& path) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (wxMenu* sub = item->GetSubMenu()) {
      path.push_back(item);
      if (MenuPathTo(sub, id, path)) return true;
      path.pop_back();
    } else if (item->GetId() == id) {
      path.push_back(item);
      return true;
    }
  }
  return false;
}

// Chooses a command in the menus that open, with the keys a person uses:
// in each menu the item's underlined letter when no other item shares it,
// else the arrow keys until the item is highlighted, then Return.
class CMenuChooser : public wxEventFilter {
 public:
  explicit CMenuChooser(int id) : m_walk(std::make_shared<tagWalk>()) {
    m_walk->id = id;
    wxEvtHandler::AddFilter(this);
  }
  ~CMenuChooser() override {
    // Keys still queued find the chooser gone.
    m_walk->alive = false;
    wxEvtHandler::RemoveFilter(this);
  }

  bool Chosen() const { return m_walk->chosen; }
  int opened = 0;

  int FilterEvent(wxEvent& event) override {
    tagWalk& w = *m_walk;
    if (w.chosen) return Event_Skip;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU && event.GetId() == w.id) {
      w.chosen = true;
    } else if (type == wxEVT_MENU_OPEN) {
      if (wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu()) OnOpen(menu);
    } else if (type == wxEVT_MENU_HIGHLIGHT && event.GetId() >= 0) {
      // (An item left tells so with no id.)
      w.highlighted = event.GetId();
    }
    return Event_Skip;
  }

 private:
  struct tagWalk {
    int id = 0;
    int target = 0;
    int highlighted = -1;
    bool submenu = false;
    bool chosen = false;
    bool alive = true;
    int steps = 0;
  };

  void OnOpen(wxMenu* menu) {
    std::vector<wxMenuItem*> path;
    if (!MenuPathTo(menu, m_walk->id, path)) return;
    ++opened;
    wxMenuItem* target = path.front();
    const int letter = MnemonicOf(target->GetItemLabel());
    int sharing = 0;
    for (wxMenuItem* item : menu->GetMenuItems())
      if (!item->IsSeparator() && MnemonicOf(item->GetItemLabel()) == letter) ++sharing;
    m_walk->target = target->GetId();
    m_walk->submenu = target->GetSubMenu() != nullptr;
    m_walk->steps = 0;
    if (letter && sharing == 1) {
      wxTheApp->CallAfter([walk = m_walk, letter] {
        if (walk->alive) Sim().Char(letter);
      });
    } else {
      wxTheApp->CallAfter([walk = m_walk] { Walk(walk); });
    }
  }

  // One arrow key at a time, each once the menu has shown where it went.
  static void Walk(const std::shared_ptr<tagWalk>& walk) {
    if (!walk->alive || walk->chosen) return;
    wxUIActionSimulator& sim = Sim();
    if (walk->highlighted == walk->target) {
      sim.Char(walk->submenu ? WXK_RIGHT : WXK_RETURN);
      return;
    }
    if (++walk->steps > 60) return;
    const int before = walk->highlighted;
    sim.Char(WXK_DOWN);
    PumpUntil([&] { return !walk->alive || walk->highlighted != before; }, 500ms);
    wxTheApp->CallAfter([walk] { Walk(walk); });
  }

  std::shared_ptr<tagWalk> m_walk;
};

// Runs `open` (a key or a click that opens a menu) and chooses the command
// from the menus that open; succeeds once the command has been delivered
// and handled (a modal window it opens has closed again).
inline ::testing::AssertionResult ChooseFromMenus(int id, const std::function<void()>& open,
                                                  std::chrono::milliseconds limit = 30s) {
  CMenuChooser chooser(id);
  open();
  if (PumpUntil([&] { return chooser.Chosen(); }, limit)) {
    Pump(50ms);
    return ::testing::AssertionSuccess();
  }
  // A menu left open would take the next test's keys.
  Key(WXK_ESCAPE);
  Key(WXK_ESCAPE);
  return ::testing::AssertionFailure() << "command " << id << " not chosen (" << chooser.opened
                                       << " menus with it opened)";
}

// A command of a frame's menu bar: Alt and the menu's letter open the menu.
inline ::testing::AssertionResult ChooseFromMenuBar(wxFrame* frame, int id) {
  wxMenuBar* bar = frame->GetMenuBar();
  if (!bar) return ::testing::AssertionFailure() << "no menu bar";
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    std::vector<wxMenuItem*> path;
    if (!MenuPathTo(bar->GetMenu(i), id, path)) continue;
    const int letter = MnemonicOf(bar->GetMenuLabel(i));
    if (!letter) return ::testing::AssertionFailure() << "menu " << i << " has no letter";
    return ChooseFromMenus(id, [frame, letter] {
      Activate(frame);
      Sim().Char(letter, wxMOD_ALT);
    });
  }
  return ::testing::AssertionFailure() << "command " << id << " is in no menu";
}

// ------------------------------------------------------------ tool bars

// A click on a tool of a native tool bar.
inline void ClickTool(wxToolBar* bar, int id) {
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->FindById(id), nullptr) << "tool " << id << " is not on the bar";
  ASSERT_TRUE(bar->GetToolEnabled(id)) << "tool " << id << " is disabled";
  const wxPoint at = guitest::Tools().Find(bar, id);
  ASSERT_GE(at.x, 0) << "tool " << id << " not found on the bar";
  ClickAt(bar, at);
}

// Chooses an entry of a drop-down box with the keyboard: a click opens its
// list, Escape closes it again with the box focused, then Home and the
// arrow keys move the choice.
inline void ChooseEntry(wxChoice* box, int index) {
  ASSERT_NE(box, nullptr);
  ASSERT_LT(index, static_cast<int>(box->GetCount()));
  ClickOn(box);
  Pump(200ms);
  Key(WXK_ESCAPE);
  Key(WXK_HOME);
  for (int i = 0; i < index; ++i) Key(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return box->GetSelection() == index; }, 2s)) << box->GetSelection();
}

// ------------------------------------------------------------------ lists

// A client point of a list row's first column, where a click selects it.
inline wxPoint RowPoint(wxListCtrl* list, long row) {
  list->EnsureVisible(row);
  Pump(50ms);
  wxRect rect;
  EXPECT_TRUE(list->GetItemRect(row, rect)) << row;
  // (The rectangle is in the control's own coordinates, below its header.)
  return {rect.x + 12, rect.y + rect.height / 2};
}

inline void ClickRow(wxListCtrl* list, long row, int button = wxMOUSE_BTN_LEFT) {
  ClickAt(list, RowPoint(list, row), button);
}

// Selects a row with a click, unless it is the one selected already (a
// click on that starts renaming it where the list allows that).
inline void SelectRow(wxListCtrl* list, long row) {
  const long state = wxLIST_STATE_SELECTED;
  if (list->GetSelectedItemCount() == 1 && list->GetItemState(row, state) == state) return;
  ClickRow(list, row);
  ASSERT_TRUE(PumpUntil([&] { return list->GetItemState(row, state) == state; }, 2s)) << row;
}

// ------------------------------------------------------------------ drags

// A drag with the left button from one window's point to another's. The
// toolkit's drag loop runs once the pointer has moved far enough with the
// button down; the rest of the way and the release are sent from a timer,
// which that loop runs too.
inline void DragTo(wxWindow* from, wxPoint start, wxWindow* to, wxPoint end) {
  MoveTo(from, start);
  wxUIActionSimulator& sim = Sim();
  sim.MouseDown();
  Pump(100ms);
  const wxPoint a = from->ClientToScreen(start);
  const wxPoint b = to->ClientToScreen(end);
  struct CSteps : wxTimer {
    wxPoint a, b;
    int step = 0;
    bool done = false;
    void Notify() override {
      wxUIActionSimulator& s = Sim();
      const int moves = 12;
      if (step < moves) {
        ++step;
        s.MouseMove(a + wxPoint((b.x - a.x) * step / moves, (b.y - a.y) * step / moves));
      } else if (step < moves + 4) {
        // A few moves on the target, for it to take the drag.
        ++step;
        s.MouseMove(b + wxPoint(step % 2, 0));
      } else {
        s.MouseUp();
        done = true;
        Stop();
      }
    }
  } steps;
  steps.a = a;
  steps.b = b;
  // A first move beyond the drag threshold starts the drag (the simulator
  // lets the windows handle its events at once, so the steps are under way
  // before it).
  steps.Start(60);
  sim.MouseMove(a + wxPoint(12, 12));
  PumpUntil([&] { return steps.done; }, 20s);
  steps.Stop();
  Pump(300ms);
}

}  // namespace shellgui
