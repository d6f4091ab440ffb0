// For GUI tests: the pointer and the keyboard as a person uses them (X input
// events through wxUIActionSimulator, so that focus, activation,
// hit-testing, the toolkit's own controls and the windows' handlers work as
// for a user), and the pump that lets the windows handle them. Works inside
// and outside a running event loop (a modal dialog's loop, the program's
// own, or none at all in a test program without a main loop).
//
// Menus are opened and chosen from with the keyboard, native tool bars are
// searched with the pointer, list rows and tree items are clicked where the
// control shows them, and a drag runs through the toolkit's own drag loop.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace guikit {

using namespace std::chrono_literals;

// ------------------------------------------------------------------- pump

// Lets the windows handle what is queued (input, paints, sockets, posted
// events and CallAfter) until `done` holds; false when `limit` passed first.
template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = 30s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    wxTheApp->ProcessPendingEvents();
    // Without a running loop the toolkit's events are read by a loop made
    // for the while.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
      loop->YieldFor(wxEVT_CATEGORY_ALL);
    else
      wxYield();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

inline void Pump(std::chrono::milliseconds time = 200ms) {
  PumpUntil([] { return false; }, time);
}

// One simulator for the run: making one waits a while each time.
inline wxUIActionSimulator& Sim() {
  static auto* sim = new wxUIActionSimulator;
  return *sim;
}

// ------------------------------------------------------------ the pointer

// The virtual display has no window manager: the window to be worked on is
// brought up and given the keyboard as a user's click on it would.
inline void Activate(wxWindow* window) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
  if (top == nullptr || top->IsActive()) return;
  top->Raise();
  PumpUntil([top] { return top->IsActive(); }, 2s);
}

// Puts the pointer over a client point of a window.
inline void MoveTo(wxWindow* window, wxPoint client) {
  Activate(window);
  Sim().MouseMove(window->ClientToScreen(client));
  Pump(50ms);
}

inline wxPoint Centre(wxWindow* window) {
  const wxSize size = window->GetClientSize();
  return {size.x / 2, size.y / 2};
}

inline void ClickAt(wxWindow* window, wxPoint client, int button = wxMOUSE_BTN_LEFT) {
  MoveTo(window, client);
  Sim().MouseClick(button);
  Pump();
}

inline void DoubleClickAt(wxWindow* window, wxPoint client) {
  MoveTo(window, client);
  Sim().MouseDblClick();
  Pump();
}

// The pointer's button held down over a window, and let go. The press is
// pumped briefly only: a test reads what the window does while it is held.
inline void PressAt(wxWindow* window, wxPoint client) {
  MoveTo(window, client);
  Sim().MouseDown();
  Pump(50ms);
}

inline void Release() {
  Sim().MouseUp();
  Pump();
}

inline void ClickOn(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsShownOnScreen()) << window->GetLabel();
  ClickAt(window, Centre(window));
}

// A click near the left edge of a control: a check box's box, a radio
// button's circle.
inline void ClickBox(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsShownOnScreen()) << window->GetLabel();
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

// ----------------------------------------------------------- the keyboard

// A real key press (with modifiers) and real typing, each followed by a
// pump so that the windows have handled them.
inline void Key(int code, int modifiers = wxMOD_NONE) {
  Sim().Char(code, modifiers);
  Pump();
}

inline void Type(const char* text) {
  Sim().Text(text);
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

// A modal dialog a test left open (a failed check), closed as the user
// closes it: brought up and given the keyboard as a click on it would (no
// window manager runs on the test's display), then Escape, its own Cancel.
// False when it is still open after that.
inline bool EscapeDialog(wxDialog* dialog) {
  wxWeakRef<wxDialog> open(dialog);
  if (!open || !open->IsModal()) return true;
  open->Raise();
  PumpUntil([&open] { return !open || open->IsActive(); }, 2s);
  if (open) Key(WXK_ESCAPE);
  return PumpUntil([&open] { return !open || !open->IsModal(); }, 3s);
}

// ------------------------------------------------------------ controls

// An entry of a drop-down list picked as a user does: a click opens the
// list, the keys go to its first entry and down to the one wanted, Return
// takes it.
inline void ChooseEntry(wxChoice* choice, int index) {
  ASSERT_NE(choice, nullptr);
  ASSERT_GE(index, 0);
  ASSERT_LT(index, static_cast<int>(choice->GetCount()));
  ClickOn(choice);
  Pump(300ms);
  Key(WXK_HOME);
  for (int i = 0; i < index; ++i) {
    Sim().Char(WXK_DOWN);
    Pump(30ms);
  }
  Key(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return choice->GetSelection() == index; }, 3s))
      << "chose " << choice->GetSelection() << " instead of " << index << " ("
      << choice->GetString(index) << ")";
}

inline void ChooseEntry(wxChoice* choice, const wxString& entry) {
  ASSERT_NE(choice, nullptr);
  const int at = choice->FindString(entry);
  ASSERT_NE(at, wxNOT_FOUND) << entry;
  ChooseEntry(choice, at);
}

// A click on a page's tab, found as the toolkit hit-tests it; the page is
// the one shown after it.
inline void ClickBookTab(wxBookCtrlBase* book, int index) {
  ASSERT_NE(book, nullptr);
  if (book->GetSelection() == index) return;
  for (int y = 4; y < 40; y += 4)
    for (int x = 4; x < book->GetClientSize().x; x += 6)
      if (book->HitTest(wxPoint(x, y)) == index) {
        ClickAt(book, {x + 3, y});
        ASSERT_TRUE(PumpUntil([&] { return book->GetSelection() == index; }, 5s));
        return;
      }
  FAIL() << "no tab " << index;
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
  Pump(50ms);
  ClickAt(tree, ItemPoint(tree, item));
}

inline void DoubleClickItem(wxTreeCtrl* tree, wxTreeItemId item) {
  ASSERT_TRUE(item.IsOk());
  tree->EnsureVisible(item);
  Pump(50ms);
  DoubleClickAt(tree, ItemPoint(tree, item));
}

// A list row scrolled into view, and the client point of the middle of its
// first column's text, where a click selects it (and misses the check box
// of a list with check boxes).
inline wxPoint RowPoint(wxListCtrl* list, long row) {
  list->EnsureVisible(row);
  Pump(50ms);
  wxRect rect;
  EXPECT_TRUE(list->GetItemRect(row, rect, wxLIST_RECT_LABEL)) << row;
  // (The rectangle is in the control's own coordinates, below its header.)
  return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
}

inline void ClickRow(wxListCtrl* list, long row, int button = wxMOUSE_BTN_LEFT) {
  ASSERT_NE(list, nullptr);
  // Its window active and laid out before the row is looked for.
  Activate(list);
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
  return ::testing::AssertionFailure()
         << "command " << id << " not chosen (" << chooser.opened << " menus with it opened)";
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

// Keys for a window's next menu once it is on the screen (a menu takes the
// keyboard only when it has opened).
inline void WhenMenuOpens(wxWindow* window, std::vector<int> keys) {
  auto done = std::make_shared<bool>(false);
  window->Bind(wxEVT_MENU_OPEN, [window, keys, done](wxMenuEvent& event) {
    event.Skip();
    if (*done) return;
    *done = true;
    window->CallAfter([keys] {
      for (int k : keys) Sim().Char(k);
    });
  });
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
      Sim().Char(WXK_DOWN);
      Sim().Char(WXK_RETURN);
    });
  });
}

// -------------------------------------------------------------- tool bars

// Where the tools of a native tool bar lie, found as a user finds them: the
// pointer goes along the bar and the bar tells which tool it entered
// (wxEVT_TOOL_ENTER). The toolkit's bar does not say where it drew a tool.
class CToolFinder : public wxEvtHandler {
 public:
  // The client point in the middle of the tool, or x < 0 when the pointer
  // found no such tool on the bar.
  wxPoint Find(wxToolBar* bar, int id) {
    auto& spans = m_spans[KeyOf(bar)];
    if (!spans.count(id)) {
      // A greyed tool tells nothing when entered: a tool not found yet
      // sends the pointer along again, adding to what was found before.
      Activate(bar);
      bar->Bind(wxEVT_TOOL_ENTER, &CToolFinder::OnEnter, this);
      const int y = bar->GetClientSize().y / 2;
      m_entered = -1;
      for (int x = 1; x < bar->GetClientSize().x; x += 3) {
        const int before = m_entered;
        Sim().MouseMove(bar->ClientToScreen(wxPoint(x, y)));
        PumpUntil([&] { return m_entered != before; }, 30ms);
        if (m_entered <= 0) continue;
        auto [it, made] = spans.emplace(m_entered, std::make_pair(x, x));
        if (!made) {
          it->second.first = std::min(it->second.first, x);
          it->second.second = std::max(it->second.second, x);
        }
      }
      bar->Unbind(wxEVT_TOOL_ENTER, &CToolFinder::OnEnter, this);
    }
    auto it = spans.find(id);
    if (it == spans.end()) return {-1, -1};
    return {(it->second.first + it->second.second) / 2, bar->GetClientSize().y / 2};
  }

 private:
  // Bars with the same tools in the same order at the same size (the action
  // bars of the several property pages) lay them out alike.
  using Key = std::tuple<std::vector<int>, int, int>;
  static Key KeyOf(wxToolBar* bar) {
    std::vector<int> ids;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
      if (const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i)))
        ids.push_back(tool->GetId());
    return {std::move(ids), bar->GetClientSize().x, bar->GetClientSize().y};
  }
  void OnEnter(wxCommandEvent& event) {
    event.Skip();
    m_entered = event.GetSelection();
  }
  int m_entered = -1;
  std::map<Key, std::map<int, std::pair<int, int>>> m_spans;
};

// The one finder of a test program.
inline CToolFinder& Tools() {
  static auto* finder = new CToolFinder;
  return *finder;
}

// A click on a tool of a native tool bar.
inline void ClickTool(wxToolBar* bar, int id) {
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->FindById(id), nullptr) << "tool " << id << " is not on the bar";
  ASSERT_TRUE(bar->GetToolEnabled(id)) << "tool " << id << " is disabled";
  const wxPoint at = Tools().Find(bar, id);
  ASSERT_GE(at.x, 0) << "tool " << id << " not found on the bar";
  ClickAt(bar, at);
}

// A click on a tool of a bar that draws its tools itself (it says where).
inline void ClickTool(wxAuiToolBar* bar, int id) {
  ASSERT_NE(bar, nullptr);
  const wxRect rect = bar->GetToolRect(id);
  ASSERT_FALSE(rect.IsEmpty()) << "tool " << id << " is not on the bar";
  ClickAt(bar, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
}

}  // namespace guikit
