// The editor used with the keyboard alone, as a person who uses no pointer
// does: the product's own start-up in a fresh home, then only keys (X input
// events). A new project takes the keyboard in its device tree; a device
// from the tree's menu (Shift+F10), labelled in the properties window (F6);
// a page opened on the canvas with Return; a button from the Insert menu,
// its label and two IR codes typed in the IR code dialog (OK from Alt+O and
// from Return in the code, the dialog's Tab order, Escape); Ctrl+S in the
// properties window, and Save As through the file chooser. Every message
// box is met on the screen; no pointer event reaches any window, and every
// menu that opens has one item per underlined letter.
//
// The tests run in their order and build on each other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ContextMenuChoice.h"
#include "EditorGuiKit.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "database/ui/DatabasePropSheet.h"
#include "database/ui/DbDevicePages.h"
#include "database/ui/DbRecycleBin.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "linkwell/BasicIrCode.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/PageElement.h"
#include "packrune/Packrune.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/core/ActionListEditor.h"
#include "propertypages/ui/ActionPageWindows.h"
#include "propertypages/ui/PageWindows.h"
#include "propertypages/ui/SheetWindow.h"
#include "services/CommandIds.h"
#include "views/canvas/CanvasDecisions.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"

using namespace editorgui;

namespace {

// ------------------------------------------------------------ the watch

// The letter a menu label underlines, 0 for none.
int Mnemonic(const wxString& label) {
  for (size_t i = 0; i + 1 < label.length(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::tolower(static_cast<int>(label[i + 1].GetValue()));
  }
  return 0;
}

// The letters two or more items of one menu share ("" when none), each
// with the items; submenus are menus of their own.
std::string SharedMnemonics(const std::vector<wxString>& labels) {
  std::map<int, std::vector<wxString>> byLetter;
  for (const wxString& label : labels)
    if (const int letter = Mnemonic(label)) byLetter[letter].push_back(label);
  std::string shared;
  for (const auto& [letter, items] : byLetter) {
    if (items.size() < 2) continue;
    shared += std::string(1, static_cast<char>(letter)) + ":";
    for (const wxString& item : items) shared += " \"" + item.utf8_string() + "\"";
    shared += "; ";
  }
  return shared;
}

std::vector<wxString> ItemLabels(wxMenu* menu) {
  std::vector<wxString> labels;
  for (wxMenuItem* item : menu->GetMenuItems())
    if (!item->IsSeparator()) labels.push_back(item->GetItemLabel());
  return labels;
}

// Where a menu that opens stands on the screen, asked of the toolkit.
wxRect MenuOnScreen(wxMenu& menu) {
  if (!menu.m_menu) return {};
  GdkWindow* shown = gtk_widget_get_window(gtk_widget_get_toplevel(menu.m_menu));
  if (!shown) return {};
  int x = 0, y = 0;
  gdk_window_get_origin(shown, &x, &y);
  return {x, y, std::max(1, gdk_window_get_width(shown)),
          std::max(1, gdk_window_get_height(shown))};
}

// Watches the whole run: a pointer event reaching any window, and every
// menu that opens (its labels and the letters its items share, where it
// stands).
class CWatch : public wxEventFilter {
 public:
  CWatch() { wxEvtHandler::AddFilter(this); }
  ~CWatch() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK ||
        type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP || type == wxEVT_RIGHT_DCLICK ||
        type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP || type == wxEVT_MOUSEWHEEL)
      pointer.push_back(type);
    if (type == wxEVT_MENU_OPEN)
      if (wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu()) {
        lastMenu = MenuOnScreen(*menu);
        const std::vector<wxString> labels = ItemLabels(menu);
        std::string all;
        for (const wxString& l : labels) all += l.utf8_string() + "|";
        menus.push_back(all);
        if (const std::string shared = SharedMnemonics(labels); !shared.empty())
          sharedLetters.push_back(shared + "in " + all);
      }
    return Event_Skip;
  }

  std::vector<wxEventType> pointer;
  std::vector<std::string> menus;
  std::vector<std::string> sharedLetters;
  wxRect lastMenu;
};

CWatch* g_keyWatch = nullptr;

// Every test ends with no pointer event and no shared letter met so far.
class Keyboard : public ::testing::Test {
 protected:
  void TearDown() override {
    ASSERT_NE(g_keyWatch, nullptr);
    EXPECT_TRUE(g_keyWatch->pointer.empty())
        << g_keyWatch->pointer.size() << " pointer events, the first " << g_keyWatch->pointer.front();
    for (const std::string& shared : g_keyWatch->sharedLetters)
      ADD_FAILURE() << "menu letters " << shared;
    g_keyWatch->sharedLetters.clear();
  }
};

std::string Describe(wxWindow* w);

// ------------------------------------------------------------ steps

// Steps run from a timer, one key at a time, so that they go on inside the
// modal windows the keys open (their loops run the timer too). A step is
// called on every tick until it says it is done; one that waits too long
// ends the run and names itself.
class CSteps : public wxTimer {
 public:
  using Step = std::function<bool(int tick)>;
  void Add(std::string name, Step step) { m_steps.push_back({std::move(name), std::move(step)}); }
  bool Done() const { return m_steps.empty() || !m_failed.empty(); }
  const std::string& Failed() const { return m_failed; }
  // Starts the steps, runs `start` (the keys that open the first window)
  // and lets everything run until the steps are done.
  ::testing::AssertionResult Run(const std::function<void()>& start,
                                 std::chrono::milliseconds limit = 60s) {
    Start(40);
    if (start) start();
    PumpUntil([this] { return Done(); }, limit);
    Stop();
    if (!m_failed.empty())
      return ::testing::AssertionFailure() << "step \"" << m_failed << "\" waited in vain";
    if (!m_steps.empty())
      return ::testing::AssertionFailure() << "step \"" << m_steps.front().name << "\" not reached";
    return ::testing::AssertionSuccess();
  }

  void Notify() override {
    if (m_steps.empty() || !m_failed.empty()) return;
    tagStep& step = m_steps.front();
    if (step.run(m_tick++)) {
      std::fprintf(stderr, "step done: %s\n", step.name.c_str());
      m_steps.pop_front();
      m_tick = 0;
    } else if (m_tick > 300) {  // 12 s
      m_failed = step.name + ", with " + Describe(wxWindow::FindFocus()) + " having the keyboard";
      std::fprintf(stderr, "step failed: %s\n", m_failed.c_str());
      // A window the steps left open would stop the run: each is closed with
      // Escape, the innermost first.
      wxTheApp->CallAfter([] {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) g_object_ref(w->data);
        for (GList* w = windows; w; w = w->next) {
          auto* box = GTK_WINDOW(w->data);
          if (!GTK_IS_DIALOG(box) || !gtk_widget_get_mapped(GTK_WIDGET(box))) continue;
          gtk_window_present(box);
          PumpUntil([box] { return gtk_window_is_active(box) != FALSE; }, 2s);
          Key(WXK_ESCAPE);
        }
        g_list_free_full(windows, g_object_unref);
        std::vector<wxWeakRef<wxDialog>> dialogs;
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) dialogs.emplace_back(d);
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
          if (*it) guikit::EscapeDialog(*it);
      });
    }
  }

 private:
  struct tagStep {
    std::string name;
    Step run;
  };
  std::deque<tagStep> m_steps;
  std::string m_failed;
  int m_tick = 0;
};

void Press(int key, int modifiers = wxMOD_NONE) { guikit::Sim().Char(key, modifiers); }

// Whether a window that opened has the keyboard. The virtual display has no
// window manager to give it the keyboard as it comes up: after a while it
// is brought to the front as a window manager would.
bool HasKeyboard(wxTopLevelWindow* window, int tick) {
  if (!window) return false;
  if (window->IsActive()) return true;
  if (tick % 25 == 24) window->Raise();
  return false;
}

// ------------------------------------------------------------ the windows

CChildFrame* g_child = nullptr;
CDeviceElement* g_device = nullptr;
CPageElement* g_page = nullptr;
CButtonElement* g_button = nullptr;
std::filesystem::path g_saved;

// An own IR code as the code edit shows it (capitals, grouped in fours).
constexpr const char* kCode = "0000 0073 0000 0001 0020 0ABC";
constexpr const char* kSecondCode = "0000 0073 0000 0001 0030 0DEF";

CMainFrame* Frame() { return g_app->GetMainFrame(); }
CDeviceTreeWindow* Tree() { return dynamic_cast<CDeviceTreeWindow*>(g_child->GetDeviceTreePane()); }
CPageView* Canvas() { return dynamic_cast<CPageView*>(g_child->GetCanvasPane()); }
CDataManager* Model() { return g_child->GetDocument()->GetDataManager(); }

wxWindow* Focus() { return wxWindow::FindFocus(); }

bool FocusIn(wxWindow* window) {
  for (wxWindow* w = Focus(); w; w = w->GetParent())
    if (w == window) return true;
  return false;
}

// Whether the toolkit's keyboard is in the window, as its top window tells.
bool KeyboardIn(wxWindow* window) {
  wxWindow* top = wxGetTopLevelParent(window);
  if (!top || !top->GetHandle() || !window->GetHandle()) return false;
  for (GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(top->GetHandle())); w;
       w = gtk_widget_get_parent(w))
    if (w == window->GetHandle()) return true;
  return false;
}

bool FocusInSheet() {
  wxWindow* focus = Focus();
  return focus && dynamic_cast<CPropertiesSheetDialog*>(wxGetTopLevelParent(focus)) != nullptr;
}

// What has the keyboard, for the messages.
std::string Describe(wxWindow* w) {
  if (!w) return "nothing";
  std::ostringstream out;
  out << wxString(w->GetClassInfo()->GetClassName()).utf8_string() << " \""
      << w->GetName().utf8_string() << "\" id " << w->GetId();
  if (!w->GetLabel().empty()) out << " label \"" << w->GetLabel().utf8_string() << "\"";
  if (wxWindow* top = wxGetTopLevelParent(w))
    out << " in \"" << top->GetLabel().utf8_string() << "\"";
  return out.str();
}

template <class T = wxWindow>
T* SheetControl(const char* name) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  if (!sheet) return nullptr;
  wxWindow* page = sheet->FindPageWindow(sheet->GetSheet().GetActivePageKind());
  return page ? dynamic_cast<T*>(wxWindow::FindWindowByName(name, page)) : nullptr;
}

// A key, then the windows handle it until `done` holds.
bool KeyUntil(const std::function<bool()>& done, int key, int modifiers = wxMOD_NONE) {
  Press(key, modifiers);
  return PumpUntil(done, 5s);
}

// The tabs of the shown properties window, stepped through with
// Ctrl+Page Down until the page of the kind is in front.
::testing::AssertionResult TabToPage(int pageKind) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  if (!sheet) return ::testing::AssertionFailure() << "no properties window";
  for (int i = 0; i <= sheet->GetSheet().GetPageCount(); ++i) {
    if (sheet->GetSheet().GetActivePageKind() == pageKind) return ::testing::AssertionSuccess();
    const int before = sheet->GetSheet().GetActivePageKind();
    Press(WXK_PAGEDOWN, wxMOD_CONTROL);
    PumpUntil([&] { return sheet->GetSheet().GetActivePageKind() != before; }, 3s);
  }
  return ::testing::AssertionFailure()
         << "page " << pageKind << " not reached, page " << sheet->GetSheet().GetActivePageKind()
         << " in front, " << Describe(Focus()) << " has the keyboard";
}

// Tab (or Shift+Tab) until the window has the keyboard; the windows passed
// on the way are noted.
::testing::AssertionResult TabTo(wxWindow* target, int most, bool backwards = false,
                                 std::vector<wxWindow*>* passed = nullptr) {
  if (!target) return ::testing::AssertionFailure() << "no window to tab to";
  for (int i = 0; i <= most; ++i) {
    wxWindow* focus = Focus();
    if (focus == target) return ::testing::AssertionSuccess();
    if (passed && i > 0) passed->push_back(focus);
    Press(WXK_TAB, backwards ? wxMOD_SHIFT : wxMOD_NONE);
    PumpUntil([&] { return Focus() != focus; }, 2s);
  }
  return ::testing::AssertionFailure() << Describe(target) << " not reached in " << most
                                       << " presses; " << Describe(Focus()) << " has the keyboard";
}

// Where a menu stands against the item it is for: beside the item's
// rectangle (screen coordinates; the toolkit may move a menu up to fit the
// screen), not elsewhere on the screen.
::testing::AssertionResult Beside(wxRect menu, wxRect item) {
  const int near = 48;
  wxRect around = item;
  around.Inflate(near, near);
  if (around.Intersects(menu)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the menu at " << menu.x << "," << menu.y << " (" << menu.width << "x" << menu.height
         << ") is away from the item at " << item.x << "," << item.y;
}

wxRect TreeItemOnScreen(wxTreeCtrl* tree, wxTreeItemId item) {
  wxRect rect;
  if (!item.IsOk() || !tree->GetBoundingRect(item, rect, true))
    return {tree->GetScreenPosition(), wxSize(1, 1)};
  return {tree->ClientToScreen(rect.GetPosition()), rect.GetSize()};
}

// Shift+F10 (or the menu key) in the tree: the selected item's menu,
// beside it; the command is chosen from it with the keys.
::testing::AssertionResult TreeMenuCommand(int command, bool menuKey = false) {
  CDeviceTreeWindow* tree = Tree();
  const wxRect item = TreeItemOnScreen(tree, tree->GetSelection());
  CContextMenuChoice choice(tree, command, WxIdToTreeCommand);
  if (menuKey)
    Press(WXK_MENU);
  else
    Press(WXK_F10, wxMOD_SHIFT);
  PumpUntil([&] { return choice.popups > 0; }, 5s);
  Pump(300ms);
  if (choice.popups == 0) return ::testing::AssertionFailure() << "no menu opened";
  if (command && !choice.present) return ::testing::AssertionFailure() << "command not in the menu";
  return Beside(g_keyWatch->lastMenu, item);
}

CAddIRCodeDBDlg* IrDialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<CAddIRCodeDBDlg*>(w); d && d->IsModal()) return d;
  return nullptr;
}

wxTreeCtrl* ActionTree() { return SheetControl<wxTreeCtrl>(actionctl::TREE); }

int ActionCount() {
  wxTreeCtrl* tree = ActionTree();
  return tree ? static_cast<int>(tree->GetChildrenCount(tree->GetRootItem(), false)) : -1;
}

// Steps that open the list's menu with Shift+F10 and choose a command of it
// (the menu must stand beside the list).
void ListMenuSteps(CSteps& steps, int command, std::shared_ptr<CContextMenuChoice>& choice) {
  steps.Add("the action list has the keyboard", [](int) { return FocusIn(ActionTree()); });
  steps.Add("Shift+F10 opens the list's menu", [&choice, command](int tick) {
    if (tick == 0) {
      choice =
          std::make_shared<CContextMenuChoice>(ActionTree()->GetParent(), command, MenuIdToCommand);
      Press(WXK_F10, wxMOD_SHIFT);
    }
    return choice->popups > 0;
  });
}

// ------------------------------------------------------------------ steps

TEST_F(Keyboard, ANewProjectTakesTheKeyboardInItsDeviceTree) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  guikit::Activate(frame);
  ASSERT_TRUE(frame->GetChildFrames().empty());
  Press('N', wxMOD_CONTROL);
  // A choice of remote models, when there is one, takes its default.
  PumpUntil(
      [&] {
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsActive())
            Press(WXK_RETURN);
        return frame->GetChildFrames().size() == 1;
      },
      10s);
  ASSERT_EQ(frame->GetChildFrames().size(), 1u);
  g_child = frame->GetChildFrames()[0];
  ASSERT_NE(Tree(), nullptr);
  ASSERT_NE(Canvas(), nullptr);
  EXPECT_TRUE(PumpUntil([] { return FocusIn(Tree()); }, 5s)) << Describe(Focus());
  Shot("kb-01-new-project");
}

TEST_F(Keyboard, F6GoesRoundTheTreeTheCanvasAndThePropertiesWindow) {
  ASSERT_NE(g_child, nullptr);
  ASSERT_TRUE(FocusIn(Tree())) << Describe(Focus());
  if (g_app->IsPropertiesVisible()) {
    ASSERT_TRUE(KeyUntil([] { return !g_app->IsPropertiesVisible(); }, WXK_F7));
  }
  // Without the properties window: the tree and the canvas.
  EXPECT_TRUE(KeyUntil([] { return FocusIn(Canvas()); }, WXK_F6)) << Describe(Focus());
  EXPECT_TRUE(KeyUntil([] { return FocusIn(Tree()); }, WXK_F6)) << Describe(Focus());
  EXPECT_TRUE(KeyUntil([] { return FocusIn(Canvas()); }, WXK_F6, wxMOD_SHIFT)) << Describe(Focus());
  EXPECT_TRUE(KeyUntil([] { return FocusIn(Tree()); }, WXK_F6, wxMOD_SHIFT)) << Describe(Focus());
  // F7 shows the properties window with the keyboard in it; F6 goes on to
  // the tree, Shift+F6 back to the window, and to the canvas before it.
  ASSERT_TRUE(KeyUntil([] { return ShownSheet() != nullptr && FocusInSheet(); }, WXK_F7))
      << Describe(Focus());
  EXPECT_TRUE(KeyUntil([] { return FocusIn(Tree()); }, WXK_F6)) << Describe(Focus());
  EXPECT_TRUE(KeyUntil([] { return FocusInSheet(); }, WXK_F6, wxMOD_SHIFT)) << Describe(Focus());
  EXPECT_TRUE(KeyUntil([] { return FocusIn(Canvas()); }, WXK_F6, wxMOD_SHIFT)) << Describe(Focus());
  EXPECT_TRUE(KeyUntil([] { return FocusInSheet(); }, WXK_F6)) << Describe(Focus());
  EXPECT_TRUE(KeyUntil([] { return FocusIn(Tree()); }, WXK_F6)) << Describe(Focus());
  Shot("kb-02-f6");
}

TEST_F(Keyboard, ADeviceFromTheTreesMenuLabelledInThePropertiesWindow) {
  ASSERT_NE(g_child, nullptr);
  ASSERT_TRUE(FocusIn(Tree())) << Describe(Focus());
  Press(WXK_HOME);
  Pump();
  const int devices = Model()->GetDeviceCountEx(false);
  ASSERT_TRUE(TreeMenuCommand(ID_INSERT_DEVICE));
  ASSERT_TRUE(PumpUntil([&] { return Model()->GetDeviceCountEx(false) == devices + 1; }, 5s));
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_DEVICE; }, 5s)) << ShownSheetKind();
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  CPropSheetMgr::GetInstance()->GetSelection(g_device, page, element);
  ASSERT_NE(g_device, nullptr);

  // Into the properties window, its label page, the label field.
  ASSERT_TRUE(KeyUntil([] { return FocusInSheet(); }, WXK_F6, wxMOD_SHIFT)) << Describe(Focus());
  ASSERT_TRUE(TabToPage(PAGEKIND_LABEL));
  auto* label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(TabTo(label, 12));
  Press('A', wxMOD_CONTROL);
  Type("Living room TV");
  Shot("kb-03-device-label");
  // Back to the tree: what was typed is the device's label.
  ASSERT_TRUE(KeyUntil([] { return FocusIn(Tree()); }, WXK_F6)) << Describe(Focus());
  EXPECT_TRUE(PumpUntil([] { return g_device->GetLabel() == "Living room TV"; }, 5s))
      << g_device->GetLabel();
}

TEST_F(Keyboard, APageOpenedOnTheCanvasAndAButtonFromTheInsertMenu) {
  ASSERT_NE(g_device, nullptr);
  ASSERT_TRUE(FocusIn(Tree())) << Describe(Focus());
  const int pages = g_device->GetPageCount(false);
  // The menu key opens the same menu as Shift+F10.
  ASSERT_TRUE(TreeMenuCommand(ID_INSERT_PAGE, true));
  ASSERT_TRUE(PumpUntil([&] { return g_device->GetPageCount(false) == pages + 1; }, 5s));
  g_page = g_device->GetPage(pages, false);
  ASSERT_NE(g_page, nullptr);
  // Return on the page's item shows it on the canvas.
  EXPECT_TRUE(KeyUntil([] { return Canvas()->IsPageShown(g_page); }, WXK_RETURN));

  const int items = g_page->GetItemCount(false);
  ASSERT_TRUE(guikit::ChooseFromMenuBar(Frame(), CommandToMenuId(ID_INSERT_BUTTON)));
  ASSERT_TRUE(PumpUntil([&] { return g_page->GetItemCount(false) == items + 1; }, 5s));
  g_button = dynamic_cast<CButtonElement*>(g_page->GetItem(items, false));
  ASSERT_NE(g_button, nullptr);
  EXPECT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_BUTTON; }, 5s)) << ShownSheetKind();
  Shot("kb-04-button");
}

TEST_F(Keyboard, TheButtonsLabelAndItsIrCodesFromTheIrCodeDialog) {
  ASSERT_NE(g_button, nullptr);
  // The canvas, then the properties window: it shows the canvas's button.
  ASSERT_TRUE(KeyUntil([] { return FocusIn(Canvas()); }, WXK_F6)) << Describe(Focus());
  ASSERT_TRUE(KeyUntil([] { return FocusInSheet(); }, WXK_F6)) << Describe(Focus());
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_BUTTON; }, 5s)) << ShownSheetKind();
  ASSERT_TRUE(TabToPage(PAGEKIND_LABEL));
  auto* label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_TRUE(TabTo(label, 12));
  Press('A', wxMOD_CONTROL);
  Type("Play");
  // The next page takes what was typed with it.
  ASSERT_TRUE(TabToPage(PAGEKIND_ACTIONS));
  EXPECT_EQ(g_button->GetLabel(), "Play");
  ASSERT_NE(ActionTree(), nullptr);
  ASSERT_TRUE(TabTo(ActionTree(), 12));
  ASSERT_EQ(ActionCount(), 0);

  // 1. Own code, typed; Tab goes through the duration panel; Alt+O is OK.
  CSteps first;
  std::shared_ptr<CContextMenuChoice> menu;
  // The list is empty: its menu comes at the list's top left corner.
  const wxRect listCorner(ActionTree()->GetScreenPosition(), wxSize(1, 1));
  wxRect listMenu;
  ListMenuSteps(first, ID_ACTION_INSERT_IRCODE, menu);
  first.Add("the IR code dialog has the keyboard", [&listMenu](int tick) {
    if (tick == 0) listMenu = g_keyWatch->lastMenu;
    CAddIRCodeDBDlg* d = IrDialog();
    if (!HasKeyboard(d, tick)) return false;
    EXPECT_EQ(d->GetDefaultItem(), d->FindWindow(wxID_OK)) << "Return answers no button";
    return true;
  });
  first.Add("Alt+W chooses an own code", [](int tick) {
    auto* own = dynamic_cast<wxRadioButton*>(IrDialog()->FindWindow(IDC_IR_MODE_OWN));
    if (tick == 0) Press('w', wxMOD_ALT);
    return own->GetValue() && IrDialog()->FindWindow(IDC_IR_CODE)->IsShownOnScreen();
  });
  first.Add("Tab reaches the code", [](int tick) {
    wxWindow* code = IrDialog()->FindWindow(IDC_IR_CODE);
    if (Focus() == code) return true;
    if (tick % 5 == 0) {
      EXPECT_LT(tick / 5, 8) << "too many stops before the code";
      Press(WXK_TAB);
    }
    return false;
  });
  first.Add("the code typed", [](int tick) {
    if (tick == 0) guikit::Sim().Text(kCode);
    auto* code = dynamic_cast<wxTextCtrl*>(IrDialog()->FindWindow(IDC_IR_CODE));
    return code->GetValue() == kCode && IrDialog()->FindWindow(wxID_OK)->IsEnabled();
  });
  // Tab from the code into the duration panel, on to the protocol button;
  // Shift+Tab back the same way.
  struct tagHop {
    const char* name;
    int modifiers;
    std::function<bool(wxWindow*)> lands;
  };
  auto inPanel = [](wxWindow* w) { return w && w->GetId() == IDC_IR_WHILE_PRESSED; };
  auto isId = [](int id) { return [id](wxWindow* w) { return w && w->GetId() == id; }; };
  const tagHop hops[] = {
      {"Tab from the code lands in the duration panel", wxMOD_NONE, inPanel},
      {"Tab from the panel lands on the protocol button", wxMOD_NONE, isId(IDC_IR_PROTOCOL)},
      {"Shift+Tab from the protocol button lands in the panel", wxMOD_SHIFT, inPanel},
      {"Shift+Tab from the panel lands on the code", wxMOD_SHIFT, isId(IDC_IR_CODE)},
  };
  for (const tagHop& hop : hops)
    first.Add(hop.name, [hop](int tick) {
      if (tick == 0) Press(WXK_TAB, hop.modifiers);
      if (tick < 5) return false;
      EXPECT_TRUE(hop.lands(Focus())) << hop.name << ": " << Describe(Focus());
      return true;
    });
  // Every stop from the code to OK is a control on the screen, and OK is
  // near.
  auto stops = std::make_shared<std::vector<std::string>>();
  first.Add("Tab from the code to OK", [stops](int tick) {
    wxWindow* focus = Focus();
    if (focus == IrDialog()->FindWindow(wxID_OK)) return true;
    if (tick % 5 != 0) return false;
    if (tick > 0) {
      stops->push_back(Describe(focus));
      EXPECT_TRUE(focus && focus->IsShownOnScreen())
          << "a stop not on the screen: " << Describe(focus);
    }
    if (stops->size() > 8) {
      ADD_FAILURE() << "OK more than 8 presses of Tab away";
      return true;
    }
    Press(WXK_TAB);
    return false;
  });
  first.Add("Alt+O is OK", [](int tick) {
    if (tick == 0) Press('o', wxMOD_ALT);
    return IrDialog() == nullptr;
  });
  ASSERT_TRUE(first.Run([] {}));
  ASSERT_TRUE(PumpUntil([] { return ActionCount() == 1; }, 5s)) << ActionCount();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Beside(listMenu, listCorner));
  // The tool bar, which Tab passes, has nothing the menu lacks.
  auto* tools = SheetControl<wxToolBar>(actionctl::TOOLBAR);
  ASSERT_NE(tools, nullptr);
  for (size_t i = 0; i < tools->GetToolsCount(); ++i) {
    const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
    if (!tool->IsSeparator()) {
      EXPECT_TRUE(menu->Has(tool->GetId())) << "the list's menu lacks " << tool->GetShortHelp();
    }
  }
  Shot("kb-05-first-code");

  // 2. Return in the code field is OK.
  CSteps second;
  ListMenuSteps(second, ID_ACTION_INSERT_IRCODE, menu);
  second.Add("the IR code dialog, own code, the code has the keyboard", [](int tick) {
    CAddIRCodeDBDlg* d = IrDialog();
    if (!HasKeyboard(d, tick)) return false;
    auto* own = dynamic_cast<wxRadioButton*>(d->FindWindow(IDC_IR_MODE_OWN));
    if (!own->GetValue()) {
      if (tick % 10 == 0) Press('w', wxMOD_ALT);
      return false;
    }
    wxWindow* code = d->FindWindow(IDC_IR_CODE);
    if (Focus() == code) return true;
    if (tick % 5 == 0) Press(WXK_TAB);
    return false;
  });
  second.Add("the second code typed", [](int tick) {
    if (tick == 0) guikit::Sim().Text(kSecondCode);
    auto* code = dynamic_cast<wxTextCtrl*>(IrDialog()->FindWindow(IDC_IR_CODE));
    return code->GetValue() == kSecondCode;
  });
  second.Add("Return in the code is OK", [](int tick) {
    if (tick == 0) Press(WXK_RETURN);
    return IrDialog() == nullptr;
  });
  ASSERT_TRUE(second.Run([] {}));
  ASSERT_TRUE(PumpUntil([] { return ActionCount() == 2; }, 5s)) << ActionCount();

  // 3. Escape leaves the dialog and inserts nothing.
  CSteps third;
  ListMenuSteps(third, ID_ACTION_INSERT_IRCODE, menu);
  third.Add("Escape closes the IR code dialog", [](int tick) {
    CAddIRCodeDBDlg* d = IrDialog();
    if (tick == 0 || (d && !HasKeyboard(d, tick))) return false;
    if (d && tick % 25 == 1) Press(WXK_ESCAPE);
    return d == nullptr && tick > 10;
  });
  ASSERT_TRUE(third.Run([] {}));
  Pump(300ms);
  EXPECT_EQ(ActionCount(), 2);
  Shot("kb-06-two-codes");

  // F9 switches the button to its script, the keyboard going to the
  // script's name, and back to the list.
  ASSERT_TRUE(FocusIn(ActionTree())) << Describe(Focus());
  EXPECT_TRUE(KeyUntil(
      [] {
        auto* name = SheetControl<wxTextCtrl>(actionctl::SCRIPT_NAME);
        return g_button->IsActiveTaviroScript() && name && FocusIn(name);
      },
      WXK_F9))
      << Describe(Focus());
  EXPECT_TRUE(
      KeyUntil([] { return !g_button->IsActiveTaviroScript() && FocusIn(ActionTree()); }, WXK_F9))
      << Describe(Focus());
  EXPECT_EQ(ActionCount(), 2);
}

TEST_F(Keyboard, SoundPlayWithoutAnAudioDeviceSaysSo) {
  ASSERT_NE(ActionTree(), nullptr);
  const int device = ::open("/dev/dsp", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (device >= 0) {
    ::close(device);
    GTEST_SKIP() << "this machine has an audio device";
  }
  ASSERT_TRUE(FocusIn(ActionTree())) << Describe(Focus());
  onscreen::CBoxAnswerer boxes;
  CSteps steps;
  std::shared_ptr<CContextMenuChoice> menu;
  ListMenuSteps(steps, ID_ACTION_INSERT_SOUND, menu);
  auto soundDialog = [] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<CAddSoundDlg*>(w); d && d->IsModal()) return d;
    return static_cast<CAddSoundDlg*>(nullptr);
  };
  steps.Add("the sound dialog has the keyboard", [soundDialog](int tick) {
    CAddSoundDlg* d = soundDialog();
    return HasKeyboard(d, tick) &&
           dynamic_cast<wxListBox*>(d->FindWindow(IDC_SOUND_LIST))->GetCount() > 0;
  });
  steps.Add("a sound chosen", [soundDialog](int tick) {
    auto* list = dynamic_cast<wxListBox*>(soundDialog()->FindWindow(IDC_SOUND_LIST));
    if (list->GetSelection() != wxNOT_FOUND) return true;
    if (tick % 10 == 0) {
      if (!FocusIn(list))
        Press(WXK_TAB);
      else
        Press(WXK_DOWN);
    }
    return false;
  });
  steps.Add("Alt+P plays it: a box says why nothing is heard", [&boxes](int tick) {
    if (tick == 0) Press('p', wxMOD_ALT);
    return !boxes.Seen().empty() && boxes.Seen().back().closed;
  });
  steps.Add("Escape leaves the dialog", [soundDialog](int tick) {
    if (tick % 25 == 0 && soundDialog()) Press(WXK_ESCAPE);
    return soundDialog() == nullptr;
  });
  ASSERT_TRUE(steps.Run([] {}));
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_NE(boxes.Seen()[0].Whole().find("no audio device is available"), std::string::npos)
      << boxes.Seen()[0].Whole();
  Pump(300ms);
  EXPECT_EQ(ActionCount(), 2);
}

TEST_F(Keyboard, CtrlSInThePropertiesWindowSavesThroughTheFileChooser) {
  ASSERT_NE(g_button, nullptr);
  ASSERT_TRUE(FocusIn(ActionTree())) << Describe(Focus());
  g_saved = g_root / "projects" / "keyboard.jvf";
  std::filesystem::create_directories(g_saved.parent_path());
  // No box is expected; one that shows is read and answered all the same.
  onscreen::CBoxAnswerer boxes;
  CSteps steps;
  // The toolkit's file chooser, found among the program's windows on the
  // screen as a message box is (it is the toolkit's own window).
  auto chooser = []() -> GtkWindow* {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* w = windows; w && !found; w = w->next)
      if (GTK_IS_FILE_CHOOSER(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
        found = GTK_WINDOW(w->data);
    g_list_free(windows);
    return found;
  };
  steps.Add("the file chooser has the keyboard", [chooser](int tick) {
    GtkWindow* d = chooser();
    if (!d) return false;
    if (gtk_window_is_active(d)) return true;
    if (tick % 25 == 24) gtk_window_present(d);
    return false;
  });
  steps.Add("the path typed over the name it offers", [](int tick) {
    if (tick == 5) Press('a', wxMOD_CONTROL);
    if (tick == 10) guikit::Sim().Text(g_saved.c_str());
    if (tick == 20) Press(WXK_RETURN);
    return tick > 20;
  });
  steps.Add("the chooser closes", [chooser](int tick) {
    if (!chooser()) return true;
    // The chooser answers on its own time; its Save button by its key.
    if (tick == 50) Press('s', wxMOD_ALT);
    return false;
  });
  // The chooser is worked with the test's own keys, not the kit's answers.
  onscreen::CChooserAnswerer ownKeys;
  ownKeys.leaveUnqueued = true;
  const bool ran = steps.Run([] { Press('S', wxMOD_CONTROL); });
  for (const onscreen::tagBoxSeen& box : boxes.Seen()) ADD_FAILURE() << "a box: " << box.Whole();
  ASSERT_TRUE(ran);
  CEditorDoc* doc = g_child->GetDocument();
  ASSERT_TRUE(
      PumpUntil([&] { return std::filesystem::exists(g_saved) && !doc->IsModified(); }, 20s))
      << "saved " << std::filesystem::exists(g_saved) << ", modified " << doc->IsModified();
  Shot("kb-07-saved");

  // What was typed is in the model: the label and the two codes, in order.
  CActionListProperty* list = g_button->GetActionList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetActionCount(), 2);
  const char* codes[] = {kCode, kSecondCode};
  for (int i = 0; i < 2; ++i) {
    auto* action = dynamic_cast<CIrAction*>(list->GetAction(i));
    ASSERT_NE(action, nullptr) << i;
    CBasicIrCode expected;
    ASSERT_TRUE(expected.FromString(codes[i]));
    EXPECT_EQ(action->GetIrCode(), expected) << i;
  }
  // And in the file: a project of the TX1400 with the labels typed.
  const std::filesystem::path unpacked = g_root / "projects" / "unpacked";
  std::filesystem::remove_all(unpacked);
  ZOvZip zip;
  std::string comment;
  ASSERT_TRUE(zip.Unzip(g_saved, unpacked, comment)) << zip.GetLastError();
  EXPECT_EQ(comment.rfind("Type:1400\n", 0), 0u) << comment;
  std::ifstream in(unpacked / "PanelCraft.xml");
  std::stringstream xml;
  xml << in.rdbuf();
  EXPECT_NE(xml.str().find("Living room TV"), std::string::npos);
  EXPECT_NE(xml.str().find("Play"), std::string::npos);
  EXPECT_NE(xml.str().find("BASICIRCODE"), std::string::npos);

  // A label being typed when Ctrl+S is pressed is saved with the rest.
  ASSERT_TRUE(TabToPage(PAGEKIND_LABEL));
  auto* label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_TRUE(TabTo(label, 12));
  Press('A', wxMOD_CONTROL);
  Type("Pause");
  const auto written = std::filesystem::last_write_time(g_saved);
  Press('S', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::last_write_time(g_saved) != written; }, 20s))
      << "nothing saved";
  EXPECT_EQ(g_button->GetLabel(), "Pause");
  EXPECT_TRUE(PumpUntil([&] { return !doc->IsModified(); }, 5s));
  std::filesystem::remove_all(unpacked);
  ASSERT_TRUE(zip.Unzip(g_saved, unpacked, comment)) << zip.GetLastError();
  std::ifstream again(unpacked / "PanelCraft.xml");
  std::stringstream saved;
  saved << again.rdbuf();
  EXPECT_NE(saved.str().find("Pause"), std::string::npos);
}

// The main window's menus as they stand, and the context menus of the
// tree, the canvas and the action list opened from the keyboard: in each,
// one item per underlined letter (the watch checks every menu that opens).
TEST_F(Keyboard, EveryMenuHasOneItemPerUnderlinedLetter) {
  ASSERT_NE(g_child, nullptr);
  wxMenuBar* bar = Frame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  std::vector<wxString> titles;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) titles.push_back(bar->GetMenuLabel(i));
  EXPECT_EQ(SharedMnemonics(titles), "") << "the menu bar";
  std::function<void(wxMenu*, const wxString&)> walk = [&](wxMenu* menu, const wxString& name) {
    EXPECT_EQ(SharedMnemonics(ItemLabels(menu)), "") << name;
    for (wxMenuItem* item : menu->GetMenuItems())
      if (wxMenu* sub = item->GetSubMenu()) walk(sub, name + " > " + item->GetItemLabelText());
  };
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) walk(bar->GetMenu(i), bar->GetMenuLabelText(i));
  // Every tool of the three tool bars is on a menu too (the keyboard does
  // not reach the bars).
  for (wxAuiToolBar* tools :
       {Frame()->GetMainToolBar(), Frame()->GetObjectToolbox(), Frame()->GetLayoutToolbox()})
    for (size_t i = 0; i < tools->GetToolCount(); ++i) {
      const wxAuiToolBarItem* tool = tools->FindToolByIndex(static_cast<int>(i));
      if (tool->GetKind() != wxITEM_SEPARATOR) {
        EXPECT_NE(bar->FindItem(tool->GetId()), nullptr) << "no menu has " << tool->GetShortHelp();
      }
    }

  // Every menu of the bar opened from its key (each is read as it opens).
  const size_t seen = g_keyWatch->menus.size();
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    guikit::Activate(Frame());
    Press(Mnemonic(bar->GetMenuLabel(i)), wxMOD_ALT);
    Pump(300ms);
    Press(WXK_ESCAPE);
    Pump(200ms);
  }
  EXPECT_GE(g_keyWatch->menus.size(), seen + bar->GetMenuCount());

  // The tree's menus: each item's (the keys items have none).
  for (int i = 0; i < 3 && !FocusIn(Tree()); ++i) KeyUntil([] { return FocusIn(Tree()); }, WXK_F6);
  ASSERT_TRUE(FocusIn(Tree())) << Describe(Focus());
  Press(WXK_HOME);
  Pump();
  for (int i = 0; i < 16; ++i) {
    const wxTreeItemId item = Tree()->GetSelection();
    ASSERT_TRUE(item.IsOk());
    // The arrow keys leave the keyboard in the tree whatever the properties
    // window turns to.
    EXPECT_TRUE(FocusIn(Tree())) << Tree()->GetItemText(item) << ": " << Describe(Focus());
    const ::testing::AssertionResult opened = TreeMenuCommand(0);
    if (!Tree()->GetItemText(item).EndsWith("Keys")) {
      EXPECT_TRUE(opened) << Tree()->GetItemText(item);
    }
    Pump(200ms);
    Press(WXK_DOWN);
    Pump();
    if (Tree()->GetSelection() == item) break;
  }
  // The canvas's: the page with nothing selected, then its button.
  ASSERT_TRUE(KeyUntil([] { return FocusIn(Canvas()); }, WXK_F6)) << Describe(Focus());
  for (int modifiers : {wxMOD_CONTROL | wxMOD_SHIFT, int(wxMOD_CONTROL)}) {
    Press(modifiers == wxMOD_CONTROL ? '.' : 'A', modifiers);
    Pump();
    CContextMenuChoice choice(Canvas(), 0, [](int id) { return canvas::FromMenuId(id); });
    Press(WXK_F10, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return choice.popups > 0; }, 5s));
    Pump(300ms);
    EXPECT_TRUE(Beside(g_keyWatch->lastMenu, Canvas()->GetScreenRect()));
  }
  // A second button makes a multiple selection, which has its own menu.
  ASSERT_TRUE(guikit::ChooseFromMenuBar(Frame(), CommandToMenuId(ID_INSERT_BUTTON)));
  for (int i = 0; i < 3 && !FocusIn(Canvas()); ++i)
    KeyUntil([] { return FocusIn(Canvas()); }, WXK_F6);
  ASSERT_TRUE(FocusIn(Canvas())) << Describe(Focus());
  Press('A', wxMOD_CONTROL);
  Pump();
  {
    CContextMenuChoice choice(Canvas(), 0, [](int id) { return canvas::FromMenuId(id); });
    Press(WXK_F10, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return choice.popups > 0; }, 5s));
    EXPECT_TRUE(choice.Has(ID_ALIGN_LEFT)) << "not the multiple selection's menu";
    Pump(300ms);
  }
  EXPECT_GE(g_keyWatch->menus.size(), seen + bar->GetMenuCount() + 4);
}

// The database window's device list: Shift+F10 opens the selected row's
// menu beside the row; the window closes from its Close key.
TEST_F(Keyboard, TheDatabaseListsMenuOpensBesideItsRow) {
  auto sheet = []() -> CDatabasePropSheet* {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<CDatabasePropSheet*>(w); d && d->IsModal()) return d;
    return nullptr;
  };
  wxRect row;
  wxRect menu;
  CSteps steps;
  std::shared_ptr<CContextMenuChoice> choice;
  steps.Add("the database window has the keyboard", [sheet](int tick) { return HasKeyboard(sheet(), tick); });
  steps.Add("Ctrl+Page Down turns to the factory's devices", [sheet](int tick) {
    if (sheet()->GetBookCtrl()->GetSelection() == 1) return true;
    if (tick % 10 == 0) Press(WXK_PAGEDOWN, wxMOD_CONTROL);
    return false;
  });
  steps.Add("a row of the list chosen with the keys", [sheet](int tick) {
    CFactoryDatabasePropPage* page = sheet()->GetFactoryPage();
    if (page->ListCtrl()->GetItemCount() == 0) return false;
    if (FocusIn(page->ListCtrl()) && page->SelectedRow() >= 0) return true;
    if (tick % 10 == 0) Press(FocusIn(page->ListCtrl()) ? WXK_DOWN : WXK_TAB);
    return false;
  });
  steps.Add("Shift+F10 opens the row's menu", [&](int tick) {
    CFactoryDatabasePropPage* page = sheet()->GetFactoryPage();
    if (tick == 0) {
      wxRect rect;
      page->ListCtrl()->GetItemRect(page->SelectedRow(), rect);
      row = wxRect(page->ListCtrl()->ClientToScreen(rect.GetPosition()), rect.GetSize());
      choice = std::make_shared<CContextMenuChoice>(page, 0, MenuIdToCommand);
      Press(WXK_F10, wxMOD_SHIFT);
    }
    if (choice->popups == 0 || tick < 10) return false;
    menu = g_keyWatch->lastMenu;
    choice.reset();  // before the page goes with its window
    return true;
  });
  steps.Add("Alt+C closes the window", [sheet](int tick) {
    if (tick % 25 == 5 && sheet()) Press('c', wxMOD_ALT);
    return sheet() == nullptr;
  });
  ASSERT_TRUE(steps.Run(
      [] { EXPECT_TRUE(guikit::ChooseFromMenuBar(Frame(), CommandToMenuId(ID_MY_DATABASE))); }));
  EXPECT_TRUE(Beside(menu, row));
}

// My Database and its recycle bin with the keys alone: a factory device
// added from its row's menu, deleted with Delete; the emptied list's menu
// (Shift+F10, at the list's corner, what needs a row greyed) opens the
// recycle bin, whose row menu (the menu key, beside the row) restores it.
TEST_F(Keyboard, MyDatabaseAndItsRecycleBinFromTheKeys) {
  auto sheet = []() -> CDatabasePropSheet* {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<CDatabasePropSheet*>(w); d && d->IsModal()) return d;
    return nullptr;
  };
  auto bin = []() -> CDbRecycleBin* {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<CDbRecycleBin*>(w); d && d->IsModal()) return d;
    return nullptr;
  };
  auto mine = [sheet] { return sheet()->GetMyDatabasePage()->ListCtrl(); };
  auto factory = [sheet] { return sheet()->GetFactoryPage()->ListCtrl(); };
  auto turnTo = [sheet](int page, int tick) {
    if (sheet()->GetBookCtrl()->GetSelection() == page) return true;
    if (tick % 10 == 0) Press(page == 0 ? WXK_PAGEUP : WXK_PAGEDOWN, wxMOD_CONTROL);
    return false;
  };
  // Tab to the list, then Down until a row is chosen (none when `row` is
  // false).
  auto intoList = [](wxListCtrl* list, bool row, int tick) {
    const bool chosen = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) >= 0;
    if (FocusIn(list) && (!row || chosen)) return true;
    if (tick % 10 == 0) Press(FocusIn(list) ? WXK_DOWN : WXK_TAB);
    return false;
  };
  auto rowOnScreen = [](wxListCtrl* list) {
    wxRect rect;
    const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || !list->GetItemRect(row, rect)) return wxRect();
    return wxRect(list->ClientToScreen(rect.GetPosition()), rect.GetSize());
  };
  std::shared_ptr<CContextMenuChoice> choice;
  int before = -1;
  wxRect listCorner, emptyMenu, binRow, binMenu;
  bool rowCommandsGreyed = false, newDeviceOffered = false;
  CSteps steps;
  steps.Add("the database window has the keyboard",
            [sheet](int tick) { return HasKeyboard(sheet(), tick); });
  steps.Add("Ctrl+Page Up turns to My Database", [turnTo](int tick) { return turnTo(0, tick); });
  steps.Add("My Database's list has the keyboard", [&, mine](int tick) {
    if (!intoList(mine(), false, tick)) return false;
    before = mine()->GetItemCount();
    return true;
  });
  steps.Add("Ctrl+Page Down turns to the factory's devices",
            [turnTo](int tick) { return turnTo(1, tick); });
  steps.Add("a factory row chosen with the keys", [factory, intoList](int tick) {
    return factory()->GetItemCount() > 0 && intoList(factory(), true, tick);
  });
  steps.Add("Shift+F10: Add To My Database", [&, sheet](int tick) {
    if (tick == 0) {
      choice = std::make_shared<CContextMenuChoice>(sheet()->GetFactoryPage(), ID_DB_ADD_TO_MYDB,
                                                    MenuIdToCommand);
      Press(WXK_F10, wxMOD_SHIFT);
    }
    return choice->popups > 0 && tick > 10;
  });
  steps.Add("Ctrl+Page Up: the device is on My Database", [&, mine, turnTo](int tick) {
    return turnTo(0, tick) && mine()->GetItemCount() == before + 1;
  });
  steps.Add("its row chosen with the keys",
            [mine, intoList](int tick) { return intoList(mine(), true, tick); });
  steps.Add("Delete takes it off the list", [&, mine](int tick) {
    if (tick == 0) Press(WXK_DELETE);
    return mine()->GetItemCount() == before;
  });
  steps.Add("Shift+F10 on the emptied list: Recycle Bin", [&, sheet, mine](int tick) {
    if (tick == 0) {
      EXPECT_EQ(mine()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), -1);
      listCorner = wxRect(mine()->GetScreenPosition(), wxSize(1, 1));
      choice = std::make_shared<CContextMenuChoice>(sheet()->GetMyDatabasePage(), ID_DB_RECYCLE_BIN,
                                                    MenuIdToCommand);
      Press(WXK_F10, wxMOD_SHIFT);
    }
    if (choice->popups == 0 || tick < 5) return false;
    emptyMenu = g_keyWatch->lastMenu;
    newDeviceOffered = choice->IsEnabled(ID_DB_NEW_DEVICE);
    rowCommandsGreyed = choice->Has(ID_DB_PROPERTIES) && !choice->IsEnabled(ID_DB_PROPERTIES) &&
                        !choice->IsEnabled(ID_DB_DELETE_DEVICE) &&
                        !choice->IsEnabled(ID_DB_DUPLICATE_DEVICE);
    return true;
  });
  steps.Add("the recycle bin holds the device, its row chosen", [&, bin](int tick) {
    CDbRecycleBin* b = bin();
    if (!HasKeyboard(b, tick) || b->Bin().Count() != 1) return false;
    // (Opened from a menu, the window's keyboard is the toolkit's to tell.)
    if (!KeyboardIn(b->GetList())) {
      EXPECT_LT(tick, 30) << "the recycle bin's list has no keyboard";
      if (tick % 10 == 0) Press(WXK_TAB);
      return false;
    }
    if (b->GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) < 0) {
      if (tick % 10 == 0) Press(WXK_DOWN);
      return false;
    }
    binRow = rowOnScreen(b->GetList());
    return true;
  });
  steps.Add("the menu key beside the row: Restore", [&, bin](int tick) {
    if (tick == 0) {
      choice = std::make_shared<CContextMenuChoice>(bin(), ID_BIN_RESTORE, MenuIdToCommand);
      Press(WXK_MENU);
    }
    if (choice->popups == 0 || tick < 5) return false;
    binMenu = g_keyWatch->lastMenu;
    return bin()->Bin().Count() == 0;
  });
  steps.Add("Escape closes the recycle bin", [&, bin](int tick) {
    if (tick == 0) choice.reset();  // before the bin goes
    if (tick % 25 == 5 && bin()) Press(WXK_ESCAPE);
    return bin() == nullptr;
  });
  steps.Add("the device is back on My Database",
            [&, mine](int) { return mine()->GetItemCount() == before + 1; });
  steps.Add("Alt+C closes the window", [&, sheet](int tick) {
    if (tick == 0) choice.reset();
    if (tick % 25 == 5 && sheet()) Press('c', wxMOD_ALT);
    return sheet() == nullptr;
  });
  ASSERT_TRUE(steps.Run(
      [] { EXPECT_TRUE(guikit::ChooseFromMenuBar(Frame(), CommandToMenuId(ID_MY_DATABASE))); }));
  EXPECT_EQ(before, 0) << "My Database of a fresh home holds devices";
  EXPECT_TRUE(newDeviceOffered) << "New Device not offered on the empty list";
  EXPECT_TRUE(rowCommandsGreyed) << "commands for a row offered without one";
  EXPECT_TRUE(Beside(emptyMenu, listCorner));
  ASSERT_FALSE(binRow.IsEmpty());
  EXPECT_TRUE(Beside(binMenu, binRow));
}

// Ctrl+F6 and Ctrl+Tab bring the next project window to the front with the
// keyboard in its tree; with Shift, the one before.
TEST_F(Keyboard, CtrlF6GoesRoundTheProjectWindows) {
  CMainFrame* frame = Frame();
  guikit::Activate(frame);
  for (int i = 0; i < 3 && !FocusIn(Tree()); ++i) KeyUntil([] { return FocusIn(Tree()); }, WXK_F6);
  ASSERT_TRUE(FocusIn(Tree())) << Describe(Focus());
  Press('N', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == 2; }, 10s));
  CChildFrame* second = frame->GetChildFrames()[1];
  ASSERT_TRUE(PumpUntil([&] { return FocusIn(second->GetDeviceTreePane()); }, 5s))
      << Describe(Focus());
  struct Hop {
    int key, modifiers;
    CChildFrame* to;
  };
  const Hop hops[] = {{WXK_F6, wxMOD_CONTROL, g_child},
                      {WXK_F6, wxMOD_CONTROL, second},
                      {WXK_TAB, wxMOD_CONTROL, g_child},
                      {WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, second},
                      {WXK_F6, wxMOD_CONTROL | wxMOD_SHIFT, g_child}};
  for (const Hop& hop : hops) {
    Press(hop.key, hop.modifiers);
    EXPECT_TRUE(PumpUntil(
        [&] {
          return frame->GetActiveChildFrame() == hop.to && FocusIn(hop.to->GetDeviceTreePane());
        },
        5s))
        << hop.to->GetTitle() << ": " << Describe(Focus());
  }
}

}  // namespace

int main(int argc, char** argv) {
  CWatch watch;
  g_keyWatch = &watch;
  editorgui::tagProgram program;
  program.name = "test_keyboard_gui";
  program.home = "/tmp/kp-keyboard-gui";
  program.artifacts = KP_KEYBOARD_ARTIFACTS;
  program.propertiesY = 600;
  const int result = editorgui::Main(argc, argv, program);
  g_keyWatch = nullptr;
  return result;
}
