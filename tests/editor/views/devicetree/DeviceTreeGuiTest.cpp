// The device tree in the running editor (see EditorGuiKit.h): each test
// opens a project of its own, written by the program's save, and works with
// the pointer and the keyboard only (X input events): the project's tree as
// the control shows it, the Edit and View menus, the tree's context menu,
// keys, pages and devices dragged with the toolkit's own drag loop (into
// the same project and into another project's window), labels in the code
// page, and a screenshot; what the tree's selection and commands show
// elsewhere (the properties window, the status bar, the canvas, the
// simulator, the device functions window, My Database); boxes and dialogs
// met on the screen.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ContextMenuChoice.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "TreeTestUtil.h"
#include "database/core/EditorDB.h"
#include "database/ui/DbAddNewItemDlg.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "editor/propertypages/PropSheetGuiKit.h"
#include "misc/EditorRegistry.h"
#include "misc/ProductTable.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/Enumerations.h"
#include "propertypages/ui/SettingsPageWindows.h"
#include "services/CommandIds.h"
#include "services/PropertyPageKinds.h"
#include "services/dnd/EditorDragDrop.h"
#include "services/host/ViewHost.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"
#ifdef KP_WITH_SIMULATOR
#include "simulator/ui/SimView.h"
#include "simulator/ui/SimulatorDlg.h"
#endif

using namespace editorgui;

namespace {

// ---------------------------------------------------------------- the project

// The project of every test: the system device with its system page; the
// home device with two pages; "TV" with three pages; hidden "DVD" with a
// shown and a hidden page; a deleted device; an Escient device "Music"
// with one page.
struct tagLabels {
  std::string tv = "TV";
  std::string tvMain = "Main";
  // A button "Go" on the DVD's page "Play" that jumps to the TV's first
  // page.
  bool jumpToTvMain = false;
  // The TV's link with My Database: brand, device type, model.
  std::string tvBrand, tvType, tvModel;
  // Devices "Room 1" to "Room n" after "Music", each with the pages "A" to
  // "D": a tree taller than its window.
  int rooms = 0;
};

using treetest::AddPage;

CDeviceElement* AddDevice(CDataManager& m, const std::string& label, bool hidden = false) {
  CDeviceElement* device = m.CreateDevice(false);
  device->SetLabel(label);
  device->SetHidden(hidden);
  m.AppendDevice(device);
  return device;
}

void BuildProject(CDataManager& m, const tagLabels& labels) {
  CDeviceElement* system = m.GetSystemDevicePtr();
  ASSERT_NE(system, nullptr);
  ASSERT_NE(system->GetSystemPage(), nullptr);
  system->GetSystemPage()->SetLabel("System Page");
  CDeviceElement* home = m.GetHomeDevicePtr();
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(home->GetPageCount(false), 1);
  home->GetPage(0, false)->SetLabel("Welcome");
  AddPage(m, home, "Rooms");
  CDeviceElement* tv = AddDevice(m, labels.tv);
  for (const std::string& p : {labels.tvMain, std::string("Menu"), std::string("Numbers")})
    AddPage(m, tv, p);
  tv->SetDatabaseBrand(labels.tvBrand);
  tv->SetDatabaseDeviceType(labels.tvType);
  tv->SetDatabaseModel(labels.tvModel);
  CDeviceElement* dvd = AddDevice(m, "DVD", true);
  CPageElement* play = AddPage(m, dvd, "Play");
  AddPage(m, dvd, "Setup", true);
  if (labels.jumpToTvMain) {
    CButtonElement* go = m.CreateButton();
    go->SetLabel("Go");
    play->AddItem(go);
    CAliasAction* jump = m.CreateAliasAction();
    jump->SetAliasType(ALIAS_JUMP);
    jump->SetPage(tv->GetPage(0, false));
    go->GetActionList()->AddAction(jump);
  }
  CDeviceElement* gone = AddDevice(m, "Gone");
  m.DeleteDevice(gone);
  CDeviceElement* music = AddDevice(m, "Music");
  AddPage(m, music, "Albums");
  music->SetDeviceType(DEVICETYPE_ESCIENT);
  for (int r = 1; r <= labels.rooms; ++r) {
    CDeviceElement* room = AddDevice(m, "Room " + std::to_string(r));
    for (const char* p : {"A", "B", "C", "D"}) AddPage(m, room, p);
  }
}

// The expected tree of the project, in the form Dump writes it: the same
// project as the headless tests'.
using treetest::kProjectTree;

// ------------------------------------------------------------------ the wheel

// One notch of the wheel after another where the pointer is, all sent at
// once as a fast wheel sends them: the X server's buttons 4 (away from the
// user) and 5 (towards), pressed through its test extension, which the
// toolkit's simulator lacks.
bool WheelNotches(int notches, bool away) {
  static void* display = nullptr;
  static int (*button)(void*, unsigned, int, unsigned long) = nullptr;
  static int (*flush)(void*) = nullptr;
  if (!display) {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return false;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    flush = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XFlush"));
    button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
        ::dlsym(xtst, "XTestFakeButtonEvent"));
    if (!open || !flush || !button) return false;
    display = open(nullptr);
    if (!display) return false;
  }
  for (int i = 0; i < notches; ++i) {
    button(display, away ? 4 : 5, 1, 0);
    button(display, away ? 4 : 5, 0, 0);
  }
  flush(display);
  return true;
}

// The pixels of a window's client area as the X server holds them, read
// back from the window itself (a copy of the whole screen can lag behind).
wxImage OnScreen(wxWindow* window) {
  const wxSize size = window->GetClientSize();
  wxBitmap shot(size.x, size.y);
  {
    wxClientDC shown(window);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &shown, 0, 0);
  }
  return shot.ConvertToImage();
}

bool SamePixels(const wxImage& a, const wxImage& b) {
  return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
         std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

// ------------------------------------------------------------ the context menu

// The tree's context menu as a user meets it (see ContextMenuChoice.h).
class CTreeMenu : public CContextMenuChoice {
 public:
  CTreeMenu(wxWindow* window, int command)
      : CContextMenuChoice(window, command, WxIdToTreeCommand) {}
};

// ---------------------------------------------------------------- dialogs

// Meets the program's dialog of class T titled `title` when it comes up on
// the screen (the kit's watcher finds it and gives it the keyboard, also
// inside the dialog's own modal loop) and works in it with `drive`, once. A
// dialog that `drive` left open is left with Escape, so that a test goes on
// and fails on what is missing.
template <class T>
class CWhenShown {
 public:
  CWhenShown(const char* title, std::function<void(T*)> drive) {
    m_watch.Then(title, [this, drive = std::move(drive)](wxDialog* dialog) {
      met = true;
      wxWeakRef<wxDialog> alive(dialog);
      if (auto* d = dynamic_cast<T*>(dialog))
        drive(d);
      else
        ADD_FAILURE() << "a dialog of another kind under the title";
      Pump(100ms);
      if (alive && alive->IsModal()) {
        leftOpen = true;
        Key(WXK_ESCAPE);
      }
    });
  }
  CWhenShown(const CWhenShown&) = delete;
  CWhenShown& operator=(const CWhenShown&) = delete;

  bool met = false;
  bool leftOpen = false;

 private:
  onscreen::CDialogWatch m_watch;
};

// ---------------------------------------------------------------- the tabs

// A project window's tab in the main window, where the toolkit placed it
// (screen coordinates), asked of the toolkit below (already loaded).
wxRect ProjectTabRect(CChildFrame* child) {
  using Widget = void* (*)(void*, void*);
  using Window = void* (*)(void*);
  using Allocation = void (*)(void*, int*);
  using Origin = int (*)(void*, int*, int*);
  static auto label = reinterpret_cast<Widget>(::dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
  static auto window = reinterpret_cast<Window>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static auto allocation =
      reinterpret_cast<Allocation>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
  static auto origin = reinterpret_cast<Origin>(::dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  wxMDIClientWindowBase* client = Frame()->GetClientWindow();
  if (!label || !window || !allocation || !origin || !client) return {};
  void* tab = label(client->m_widget, child->m_widget);
  if (!tab) return {};
  int box[4] = {};  // x, y, width, height in the tab's window
  allocation(tab, box);
  int x = 0, y = 0;
  if (void* shown = window(tab)) origin(shown, &x, &y);
  return {x + box[0], y + box[1], box[2], box[3]};
}

// ------------------------------------------------------------------ fixture

class TreeWindow : public EditorGuiTest {
 protected:
  void SetUp() override {
    EditorGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // The properties window, where an earlier test left it shown, is
    // hidden from the View menu.
    if (CPropSheetMgr::GetInstance()->IsVisible()) {
      ToggleProperties();
      ASSERT_TRUE(PumpUntil([] { return ShownSheet() == nullptr; }, 5s));
    }
    OpenTreeProject("project.jvf", Labels(), child, doc);
    if (HasFatalFailure()) return;
    tree = Tree();
    ASSERT_NE(tree, nullptr);
    FindElements();
  }
  void TearDown() override {
    wxUIActionSimulator sim;
    sim.MouseUp();
    for (int key : {WXK_SHIFT, WXK_CONTROL}) sim.KeyUp(key);
    Pump(50ms);
    if (other) {
      // The second project window closes first, from its key as well.
      CChildFrame* keep = child;
      CEditorDoc* keepDoc = doc;
      child = other;
      doc = otherDoc;
      CloseProject();
      child = keep;
      doc = keepDoc;
      other = nullptr;
    }
    EditorGuiTest::TearDown();
  }

  // Writes the project through the program's save and opens it as a file
  // named on the command line opens.
  void OpenTreeProject(const std::string& name, const tagLabels& labels, CChildFrame*& opened,
                       CEditorDoc*& openedDoc) {
    const fs::path file = dir / name;
    {
      CEditorDoc made(*g_app);
      ASSERT_TRUE(made.OnNewDocument());
      BuildProject(*made.GetDataManager(), labels);
      if (HasFatalFailure()) return;
      ASSERT_EQ(made.DoSave(file.string()), 0) << made.GetErrorText();
    }
    const std::size_t before = Frame()->GetChildFrames().size();
    openedDoc = g_app->OpenDocumentFile(file.string());
    ASSERT_NE(openedDoc, nullptr);
    ASSERT_EQ(Frame()->GetChildFrames().size(), before + 1);
    for (CChildFrame* c : Frame()->GetChildFrames())
      if (c->GetDocument() == openedDoc) opened = c;
    ASSERT_NE(opened, nullptr);
    Pump(300ms);
  }

  // The project this fixture's tests open.
  virtual tagLabels Labels() const { return {}; }

  void FindElements() {
    CDataManager& m = Model();
    system = m.GetSystemDevicePtr();
    home = m.GetHomeDevicePtr();
    for (int d = 0; d < m.GetDeviceCountEx(false); ++d) {
      CDeviceElement* device = m.GetDeviceAt(d, false);
      if (device->GetLabel() == "TV") tv = device;
      if (device->GetLabel() == "DVD") dvd = device;
      if (device->GetLabel() == "Music") music = device;
    }
    ASSERT_TRUE(system && home && tv && dvd && music);
    for (int p = 0; p < 3; ++p) tvPages.push_back(tv->GetPage(p, true));
    for (int p = 0; p < 2; ++p) dvdPages.push_back(dvd->GetPage(p, true));
    for (int p = 0; p < 2; ++p) homePages.push_back(home->GetPage(p, true));
    for (CPageElement* p : tvPages) ASSERT_NE(p, nullptr);
    for (CPageElement* p : dvdPages) ASSERT_NE(p, nullptr);
    for (CPageElement* p : homePages) ASSERT_NE(p, nullptr);
  }

  CDeviceView& View() { return tree->GetView(); }
  CWxTreeAdapter& Adapter() { return tree->GetAdapter(); }
  TreeItem Root(CDeviceElement* d) { return View().FindDeviceItem(d); }
  TreeItem Keys(CDeviceElement* d) { return Adapter().GetFirstChild(Root(d)); }
  TreeItem PageItem(CPageElement* p) { return View().FindPageItem(p, Root(p->GetParentDevice())); }
  // The tree as the control holds it, in the form of kProjectTree.
  static std::string Dump(CDeviceTreeWindow* shown) {
    std::string out;
    CWxTreeAdapter& adapter = shown->GetAdapter();
    auto level = [&](auto& self, TreeItem parent, int depth) -> void {
      for (TreeItem c = adapter.GetFirstChild(parent); c; c = adapter.GetNextSibling(c)) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + adapter.GetItemText(c) +
               " #" + std::to_string(adapter.GetItemImage(c)) + "\n";
        self(self, c, depth + 1);
      }
    };
    level(level, 0, 0);
    return out;
  }
  std::string Dump() { return Dump(tree); }
  static std::vector<std::string> RootTexts(CDeviceTreeWindow* shown) {
    std::vector<std::string> out;
    CWxTreeAdapter& adapter = shown->GetAdapter();
    for (TreeItem r = adapter.GetFirstChild(0); r; r = adapter.GetNextSibling(r))
      out.push_back(adapter.GetItemText(r));
    return out;
  }
  std::vector<std::string> RootTexts() { return RootTexts(tree); }
  std::vector<std::string> ChildTexts(CDeviceElement* d) {
    std::vector<std::string> out;
    for (TreeItem c = Adapter().GetFirstChild(Root(d)); c; c = Adapter().GetNextSibling(c))
      out.push_back(Adapter().GetItemText(c));
    return out;
  }
  // The centre of an item's text, where a click selects it.
  static wxPoint Centre(CDeviceTreeWindow* shown, TreeItem item) {
    wxRect rect;
    EXPECT_TRUE(shown->GetBoundingRect(CWxTreeAdapter::ToId(item), rect, true))
        << "the item is out of view";
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
  }
  wxPoint Centre(TreeItem item) { return Centre(tree, item); }
  // A click on an item: the user's selection.
  void Select(TreeItem item) {
    ClickAt(tree, Centre(item));
    ASSERT_TRUE(PumpUntil([&] { return View().GetSelectedItem() == item; }, 3s))
        << Adapter().GetItemText(item);
  }
  // A command of the main window's menus, with the keyboard in the
  // project window.
  void Menu(int menuLetter, int itemLetter) {
    MoveTo(tree, {4, 4});
    MenuCommand(menuLetter, {itemLetter});
    Pump(100ms);
  }
  void Undo() { Menu('E', 'u'); }
  void Redo() { Menu('E', 'r'); }
  void ExpandAll() { Menu('V', 'e'); }
  void CollapseAll() { Menu('V', 'c'); }
  // A command from the item's context menu; false when the menu did not
  // offer it enabled.
  bool ContextCommand(TreeItem item, int command) {
    CTreeMenu menu(tree, command);
    ClickAt(tree, Centre(item), wxMOUSE_BTN_RIGHT);
    PumpUntil([&] { return menu.popups > 0; }, 3s);
    Pump(200ms);
    EXPECT_EQ(menu.popups, 1);
    return menu.enabled;
  }

  // The item's context menu as it shows, only looked at.
  std::unique_ptr<CTreeMenu> LookAtMenu(TreeItem item) {
    auto menu = std::make_unique<CTreeMenu>(tree, 0);
    ClickAt(tree, Centre(item), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(PumpUntil([&] { return menu->popups > 0; }, 3s)) << Adapter().GetItemText(item);
    Pump(200ms);
    return menu;
  }
  // The project window's status bar pane that names the selection's kind.
  static std::string StatusKind() {
    wxStatusBar* bar = Frame()->GetStatusBar();
    return bar ? bar->GetStatusText(1).utf8_string() : std::string();
  }

  // A drag as a person makes it: `held` keys (wxMOD_) pressed before the
  // button goes down on `press` in `from` and kept to the drop, the pointer
  // pulled past the drag rectangle; once the toolkit's drag loop runs, a
  // timer (whose events that loop hands out) moves the pointer along `path`
  // (screen points, each held `dwell` timer steps), runs `atEnd` at the
  // last point and lets go. A late step gives up with Escape, so a lost
  // drop cannot hang the test. True when a drag ran.
  bool Drag(wxWindow* from, wxPoint press, std::vector<wxPoint> path, int held = wxMOD_NONE,
            const std::function<void()>& atEnd = {}, int dwell = 1) {
    MoveTo(from, press);
    wxUIActionSimulator sim;
    if (held & wxMOD_CONTROL) sim.KeyDown(WXK_CONTROL);
    Pump(50ms);
    sim.MouseDown();
    Pump(50ms);
    std::vector<wxPoint> steps;
    for (const wxPoint& p : path)
      for (int i = 0; i < dwell; ++i) steps.push_back(p);
    steps.push_back(path.back() + wxPoint(1, 0));
    steps.push_back(path.back());
    bool started = false, released = false, done = false;
    std::size_t step = 0;
    wxTimer pointer;
    pointer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      const bool running = GetActiveEditorDropSource() != nullptr;
      if (!started) {
        started = running;
        return;
      }
      wxUIActionSimulator timed;
      if (step < steps.size()) {
        timed.MouseMove(steps[step]);
      } else if (!released) {
        if (atEnd) atEnd();
        timed.MouseUp();
        released = true;
      } else if (!running) {
        done = true;
      } else if (step > steps.size() + 50) {
        timed.Char(WXK_ESCAPE);
      }
      ++step;
    });
    pointer.Start(60);
    const wxPoint start = from->ClientToScreen(press);
    for (int k = 1; k <= 6 && !started; ++k) {
      sim.MouseMove(start + wxPoint(0, 4 * k));
      Pump(60ms);
    }
    if (started) PumpUntil([&] { return done; }, 20s);
    pointer.Stop();
    if (!released) sim.MouseUp();
    if (held & wxMOD_CONTROL) sim.KeyUp(WXK_CONTROL);
    Pump(150ms);
    return started;
  }

  CDeviceTreeWindow* tree = nullptr;
  CDeviceElement *home = nullptr, *tv = nullptr, *dvd = nullptr, *music = nullptr;
  std::vector<CPageElement*> tvPages, dvdPages, homePages;
  // A second project window.
  CChildFrame* other = nullptr;
  CEditorDoc* otherDoc = nullptr;
};

TEST_F(TreeWindow, AProjectOpensWithItsTreeInOrderAndIsPhotographed) {
  EXPECT_EQ(Dump(), kProjectTree);
  EXPECT_EQ(View().GetSelectedItem(), Adapter().GetFirstChild(0));
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_SYSTEM_DEVICE);
  ASSERT_NE(tree->GetImageList(), nullptr);
  EXPECT_EQ(tree->GetImageList()->GetImageCount(), TREE_IMAGE_COUNT);

  ExpandAll();
  Select(PageItem(tvPages[1]));
  Pump(200ms);
  tree->Update();
  // The screen as the X server shows it, cut to the tree.
  wxRect rect = tree->GetScreenRect();
  ASSERT_GT(rect.width, 50);
  ASSERT_GT(rect.height, 100);
  wxBitmap shot(rect.width, rect.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    ASSERT_TRUE(memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y));
  }
  wxImage image = shot.ConvertToImage();
  // Not a blank picture: the icons and texts give many colours.
  std::set<unsigned long> colours;
  for (int y = 0; y < image.GetHeight(); y += 2)
    for (int x = 0; x < image.GetWidth(); x += 2)
      colours.insert((static_cast<unsigned long>(image.GetRed(x, y)) << 16) |
                     (image.GetGreen(x, y) << 8) | image.GetBlue(x, y));
  EXPECT_GT(colours.size(), 8u);
  fs::create_directories(g_artifacts);
  const fs::path file = g_artifacts / "device-tree.png";
  ASSERT_TRUE(image.SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG));
  EXPECT_GT(fs::file_size(file), 500u);
}

TEST_F(TreeWindow, CutUndoRedoMoveUpAndHideThroughMenuCommands) {
  Select(Root(tv));
  Menu('E', 't');  // Cu&t
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "Music"}));
  EXPECT_EQ(View().GetSelectedItem(), Root(dvd));
  EXPECT_EQ(Adapter().GetSelection(), Root(dvd)) << "the control shows the selection";

  Undo();
  EXPECT_EQ(Dump(), kProjectTree);
  EXPECT_EQ(Adapter().GetSelection(), Root(tv));
  Redo();
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "Music"}));
  Undo();

  Select(Root(music));
  EXPECT_TRUE(ContextCommand(Root(music), ID_MOVE_UP));
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "TV", "Music", "[DVD]"}));
  EXPECT_EQ(Adapter().GetSelection(), Root(music));

  Select(Root(dvd));
  {
    // The menu item follows the tree's state: the hidden device's item is
    // checked.
    CTreeMenu menu(tree, ID_HIDE_DEVICE);
    ClickAt(tree, Centre(Root(dvd)), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return menu.popups > 0; }, 3s));
    EXPECT_TRUE(menu.enabled);
    EXPECT_TRUE(menu.IsChecked(ID_HIDE_DEVICE));
    Pump(200ms);
  }
  EXPECT_EQ(Adapter().GetItemText(Root(dvd)), "DVD");
  EXPECT_EQ(Adapter().GetItemImage(Root(dvd)), 2);
  EXPECT_FALSE(dvd->IsHidden());
  {
    // Shown now: the item is enabled and no longer checked.
    CTreeMenu menu(tree, 0);
    ClickAt(tree, Centre(Root(dvd)), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return menu.popups > 0; }, 3s));
    EXPECT_TRUE(menu.IsEnabled(ID_HIDE_DEVICE));
    EXPECT_FALSE(menu.IsChecked(ID_HIDE_DEVICE));
    Pump(200ms);
  }
  Undo();
  EXPECT_EQ(Adapter().GetItemText(Root(dvd)), "[DVD]");
  EXPECT_TRUE(dvd->IsHidden());
  EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), 1);  // the move up stays done
}

TEST_F(TreeWindow, KeyboardMovesTheSelectionAndAcceleratorsRunCommands) {
  ShowProperties();
  Select(Adapter().GetFirstChild(0));
  Pump(100ms);
  // Down twice: the system device, the home device, then TV (collapsed).
  Key(WXK_DOWN);
  Pump(100ms);
  Key(WXK_DOWN);
  Pump(150ms);
  ASSERT_EQ(View().GetSelectedElement(), tv) << "the user's selection reached the view";
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_DEVICE);
  // The properties window follows: the device's sheet.
  EXPECT_TRUE(Shows(SHEET_DEVICE)) << ShownSheetKind();

  MoveTo(tree, Centre(Root(tv)));
  Key('X', wxMOD_CONTROL);
  Pump(150ms);
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "Music"}));
  Key('Z', wxMOD_CONTROL);
  Pump(150ms);
  EXPECT_EQ(Dump(), kProjectTree);
  EXPECT_EQ(View().GetSelectedElement(), tv);
  ToggleProperties();
  EXPECT_TRUE(PumpUntil([] { return ShownSheet() == nullptr; }, 5s));
}

TEST_F(TreeWindow, TheTreesOwnSelectionsAreNotTakenForTheUsers) {
  ShowProperties();
  ExpandAll();
  Select(PageItem(tvPages[2]));
  ASSERT_TRUE(Shows(SHEET_PAGE)) << ShownSheetKind();
  // Edit > Select Next from the last page of a device: the tree itself
  // selects the device's first page, and the properties window follows it.
  MoveTo(tree, Centre(PageItem(tvPages[2])));
  Key('.', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return View().GetSelectedElement() == tvPages[0]; }, 3s));
  Pump(100ms);
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_PAGE);
  EXPECT_TRUE(Shows(SHEET_PAGE)) << ShownSheetKind();
  auto* label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(label, nullptr) << "the page sheet shows no label";
  EXPECT_TRUE(PumpUntil([&] { return label->GetValue() == tvPages[0]->GetLabel(); }, 3s))
      << label->GetValue();

  // Rebuilding after a merge (File > Merge, a project of one device
  // "Extra") leaves the system device selected.
  const fs::path merged = dir / "extra.jvf";
  {
    CEditorDoc made(*g_app);
    ASSERT_TRUE(made.OnNewDocument());
    AddDevice(*made.GetDataManager(), "Extra");
    ASSERT_EQ(made.DoSave(merged.string()), 0) << made.GetErrorText();
  }
  // The file typed into the toolkit's chooser.
  const std::size_t choosers = g_choosers->Seen().size();
  g_choosers->Then(onscreen::TypePath(merged.string()));
  const int devices = Model().GetDeviceCountEx(false);
  Menu('F', 'm');  // &Merge
  ASSERT_TRUE(g_choosers->WaitFor(choosers + 1)) << "no file chooser was answered";
  ASSERT_TRUE(PumpUntil([&] { return Model().GetDeviceCountEx(false) > devices; }, 20s));
  Pump(200ms);
  EXPECT_EQ(View().GetSelectedElement(), system);
  // The project's tree as it was, the merged project's devices after it.
  const std::string tree = Dump();
  EXPECT_EQ(tree.substr(0, std::string(kProjectTree).size()), kProjectTree);
  const std::string extra = "Extra #2\n  Extra Keys #8\n";
  ASSERT_GE(tree.size(), extra.size());
  EXPECT_EQ(tree.substr(tree.size() - extra.size()), extra) << tree;
}

TEST_F(TreeWindow, ExpandAllAndCollapseAllArriveAsMenuCommands) {
  ShowProperties();
  // The main window's Expand All and Collapse All.
  ExpandAll();
  for (CDeviceElement* d : {system, home, tv, dvd}) EXPECT_TRUE(Adapter().IsExpanded(Root(d)));
  Select(PageItem(dvdPages[0]));
  ASSERT_TRUE(Shows(SHEET_PAGE)) << ShownSheetKind();
  CollapseAll();
  EXPECT_FALSE(Adapter().IsExpanded(Root(dvd)));
  EXPECT_EQ(View().GetSelectedItem(), Root(dvd));
  EXPECT_EQ(Adapter().GetSelection(), Root(dvd));
  // The properties window follows: the device's sheet.
  EXPECT_TRUE(Shows(SHEET_DEVICE)) << ShownSheetKind();
  // The user collapsing the item around the selection by its button.
  ExpandAll();
  Select(PageItem(tvPages[2]));
  const wxPoint text = Centre(Root(tv));
  wxPoint button;
  for (int x = 0; x < text.x; ++x) {
    int flags = 0;
    tree->HitTest(wxPoint(x, text.y), flags);
    if (flags & wxTREE_HITTEST_ONITEMBUTTON) {
      button = {x, text.y};
      break;
    }
  }
  ASSERT_NE(button, wxPoint()) << "no expander beside the TV item";
  ClickAt(tree, button);
  ASSERT_TRUE(PumpUntil([&] { return !Adapter().IsExpanded(Root(tv)); }, 3s));
  EXPECT_EQ(View().GetSelectedItem(), Root(tv));
  EXPECT_EQ(Adapter().GetSelection(), Root(tv));
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_DEVICE);
}

// A project of many devices, its tree taller than the window.
class TreeOfManyRooms : public TreeWindow {
 protected:
  tagLabels Labels() const override {
    tagLabels labels;
    labels.rooms = 14;
    return labels;
  }
  int Top() {
    int x = 0, y = 0;
    tree->GetViewStart(&x, &y);
    return y;
  }
  // Waits for the rows to stop moving.
  void Settle() {
    int last = -1;
    PumpUntil(
        [&] {
          const int now = Top();
          const bool still = now == last;
          last = now;
          return still;
        },
        5s);
    Pump(200ms);
    tree->GetParent()->Update();
  }
};

// Notches that come together move the rows once, drawn once: what the
// screen shows is what a full drawing of the tree at that place shows, and
// the rows are where clicks find them.
TEST_F(TreeOfManyRooms, WheelNotchesShowWhatAFullDrawingShows) {
  ExpandAll();
  Select(Root(system));
  ASSERT_GT(tree->GetVirtualSize().y, 2 * tree->GetClientSize().y) << "the tree fits its window";
  ASSERT_EQ(Top(), 0);
  const wxPoint middle = editorgui::Centre(tree);
  const TreeItem underAtTheTop = Adapter().HitTest(middle.x, middle.y);
  ASSERT_NE(underAtTheTop, 0u);
  MoveTo(tree, middle);
  Settle();
  const wxImage atTheTop = OnScreen(tree);

  ASSERT_TRUE(WheelNotches(6, false));
  ASSERT_TRUE(PumpUntil([&] { return Top() > 0; }, 5s)) << "the wheel did not scroll the tree";
  Settle();
  const wxImage scrolled = OnScreen(tree);
  EXPECT_FALSE(SamePixels(atTheTop, scrolled));
  tree->Refresh();
  tree->Update();
  EXPECT_TRUE(SamePixels(scrolled, OnScreen(tree)));
  // Another item lies under the pointer now, lower in the tree, and a
  // click selects it.
  const TreeItem under = Adapter().HitTest(middle.x, middle.y);
  ASSERT_NE(under, 0u);
  EXPECT_NE(under, underAtTheTop);
  wxRect was;
  ASSERT_TRUE(tree->GetBoundingRect(CWxTreeAdapter::ToId(underAtTheTop), was));
  EXPECT_LT(was.GetBottom(), middle.y);
  Select(under);

  // Back up to the top: the first picture again.
  MoveTo(tree, middle);
  ASSERT_TRUE(WheelNotches(12, true));
  ASSERT_TRUE(PumpUntil([&] { return Top() == 0; }, 5s)) << Top();
  Select(Root(system));
  MoveTo(tree, middle);
  Settle();
  EXPECT_TRUE(SamePixels(atTheTop, OnScreen(tree)));
}

TEST(TreeCommandIds, MapBelowTheToolkitsLimitAndBack) {
  for (int command : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_DELETE, ID_MOVE_UP,
                      ID_INSERT_WMCE, ID_SELECT_NEXT_WRAPPING, ID_EXPAND_TOGGLE, ID_SAVE_TO_MYDB}) {
    int id = TreeCommandToWxId(command);
    EXPECT_GT(id, 0) << command;
    EXPECT_LT(id, 0x7fff) << command;
    EXPECT_EQ(WxIdToTreeCommand(id), command);
  }
  EXPECT_EQ(TreeCommandToWxId(ID_PROPERTIES_WINDOW), 12832);
  EXPECT_EQ(TreeCommandToWxId(ID_EDIT_CUT), wxID_CUT);
  EXPECT_EQ(WxIdToTreeCommand(wxID_OPEN), 0);
}

TEST_F(TreeWindow, ContextMenusCarryTheCommandStates) {
  Select(Root(tv));
  {
    CTreeMenu menu(tree, 0);
    ClickAt(tree, Centre(Root(tv)), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return menu.popups > 0; }, 3s));
    Pump(200ms);
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE, ID_HIDE_DEVICE, ID_MOVE_DOWN}) {
      ASSERT_TRUE(menu.Has(id)) << id;
      EXPECT_TRUE(menu.IsEnabled(id)) << id;
    }
    EXPECT_FALSE(menu.IsEnabled(ID_MOVE_UP)) << "first counted device";
    // Only the TX1400 has a picture to simulate: the project's model.
    ASSERT_TRUE(menu.Has(ID_SIMULATOR));
    EXPECT_EQ(menu.IsEnabled(ID_SIMULATOR), doc->GetProductCode() == DCT_TX1400);
    EXPECT_FALSE(menu.IsChecked(ID_HIDE_DEVICE));
    EXPECT_EQ(menu.Label(ID_EXPAND_TOGGLE), "Expand");
  }
  // The keys item has no menu.
  ExpandAll();
  {
    CTreeMenu menu(tree, 0);
    ClickAt(tree, Centre(Adapter().GetFirstChild(Root(tv))), wxMOUSE_BTN_RIGHT);
    Pump(500ms);
    EXPECT_EQ(menu.popups, 0);
  }
  CollapseAll();
  Select(Root(tv));
  // A command chosen in the menu reaches the view.
  EXPECT_TRUE(ContextCommand(Root(tv), ID_EXPAND_TOGGLE));
  EXPECT_TRUE(PumpUntil([&] { return Adapter().IsExpanded(Root(tv)); }, 3s));
}

TEST_F(TreeWindow, DraggingAPageOntoAnotherDeviceMovesItAndUndoBringsItBack) {
  ExpandAll();
  Pump(50ms);
  TreeItem dvdItem = Root(dvd);
  // The left button pressed on the "Menu" page, the pointer pulled onto the
  // DVD item and let go there, through the toolkit's drag loop.
  bool highlighted = false;
  ASSERT_TRUE(Drag(tree, Centre(PageItem(tvPages[1])), {tree->ClientToScreen(Centre(dvdItem))},
                   wxMOD_NONE, [&] { highlighted = Adapter().GetDropHighlight() == dvdItem; }))
      << "the tree started no drag";
  EXPECT_TRUE(highlighted) << "the target device was not shown as the drop target";
  ASSERT_TRUE(PumpUntil([&] { return tvPages[1]->GetParentDevice() == dvd; }, 5s));
  EXPECT_EQ(ChildTexts(dvd), (std::vector<std::string>{"DVD Keys", "Menu", "Play", "[Setup]"}));
  EXPECT_EQ(ChildTexts(tv), (std::vector<std::string>{"TV Keys", "Main", "Numbers"}));
  EXPECT_EQ(Adapter().GetDropHighlight(), 0u);

  Undo();
  EXPECT_EQ(ChildTexts(tv), (std::vector<std::string>{"TV Keys", "Main", "Menu", "Numbers"}));
  EXPECT_EQ(ChildTexts(dvd), (std::vector<std::string>{"DVD Keys", "Play", "[Setup]"}));
  EXPECT_EQ(tvPages[1]->GetParentDevice(), tv);
}

TEST_F(TreeWindow, CtrlDraggingADeviceIntoAnotherProjectWindowCopiesIt) {
  OpenTreeProject("other.jvf", {}, other, otherDoc);
  ASSERT_NE(other, nullptr);
  auto* otherTree = dynamic_cast<CDeviceTreeWindow*>(other->GetDeviceTreePane());
  ASSERT_NE(otherTree, nullptr);
  CDataManager& otherModel = *otherDoc->GetDataManager();
  CDeviceElement* otherTv = nullptr;
  for (int d = 0; d < otherModel.GetDeviceCountEx(false); ++d)
    if (otherModel.GetDeviceAt(d, false)->GetLabel() == "TV")
      otherTv = otherModel.GetDeviceAt(d, false);
  ASSERT_NE(otherTv, nullptr);
  // This project's window in front again, from its tab.
  const wxRect ours = ProjectTabRect(child);
  const wxRect theirs = ProjectTabRect(other);
  ASSERT_FALSE(ours.IsEmpty()) << "no tab of the project window";
  ASSERT_FALSE(theirs.IsEmpty()) << "no tab of the other project window";
  const int before = otherModel.GetDeviceCountEx(false);
  // Whether the pointer showed the drop as taken right before the button
  // was let go.
  auto dropOnOther = [&](int held) {
    ClickAt(Frame(), Frame()->ScreenToClient(ours.GetPosition() + ours.GetSize() / 2));
    EXPECT_TRUE(PumpUntil([&] { return tree->IsShownOnScreen(); }, 3s));
    Select(Root(dvd));
    const wxPoint tab = theirs.GetPosition() + theirs.GetSize() / 2;
    // Over the other project's tab the window switches to it; then onto
    // its TV item, where it will show (the project windows share one
    // place).
    const wxPoint onTv =
        tree->ClientToScreen(Centre(otherTree, otherTree->GetView().FindDeviceItem(otherTv)));
    bool switched = false, accepted = false;
    const bool ran = Drag(
        tree, Centre(Root(dvd)), {tab, onTv}, held,
        [&] {
          switched = otherTree->IsShownOnScreen();
          const CEditorOleDropSource* source = GetActiveEditorDropSource();
          accepted = source && source->GetShownCursor() != 0 &&
                     source->GetShownCursor() != DRAG_CURSOR_NO_DROP;
        },
        15);
    EXPECT_TRUE(ran) << "the tree started no drag";
    EXPECT_TRUE(switched) << "the other project's window did not come forward";
    return accepted;
  };
  // A plain drag into another project is refused.
  EXPECT_FALSE(dropOnOther(wxMOD_NONE));
  EXPECT_EQ(otherModel.GetDeviceCountEx(false), before);
  // With Ctrl held the device is copied.
  EXPECT_TRUE(dropOnOther(wxMOD_CONTROL));
  ASSERT_TRUE(PumpUntil([&] { return otherModel.GetDeviceCountEx(false) == before + 1; }, 5s));
  EXPECT_EQ(RootTexts(otherTree),
            (std::vector<std::string>{"System", "Home", "TV", "[DVD]", "[DVD]", "Music"}));
  EXPECT_EQ(otherTree->GetView().GetSelectionKind(), TREEKIND_DEVICE_HIDDEN);
  EXPECT_EQ(Dump(), kProjectTree) << "the source project is unchanged";
}

// ------------------------------------------------ boxes and dialogs on screen

// Tests that answer the boxes they make with their own answerer, which
// takes over from the kit's while the test runs; the kit's meets the
// questions of the project's close again.
class TreeOnScreen : public TreeWindow {
 protected:
  void TearDown() override {
    own.reset();
    TreeWindow::TearDown();
  }
  std::optional<onscreen::CBoxAnswerer> own{std::in_place};
  onscreen::CBoxAnswerer& boxes = *own;
};

// The DVD's button "Go" jumps to the TV's page "Main".
class TreeWithJump : public TreeOnScreen {
 protected:
  tagLabels Labels() const override {
    tagLabels labels;
    labels.jumpToTvMain = true;
    return labels;
  }
};

// A cut the user declines at the jump warning (the editor's own box, met on
// the screen) leaves the project, the tree and its selection as they were.
TEST_F(TreeWithJump, ACutDeclinedAtTheJumpWarningChangesNothing) {
  ExpandAll();
  Select(PageItem(tvPages[0]));
  boxes.Then(onscreen::Mnemonic('N'));
  Key('X', wxMOD_CONTROL);
  ASSERT_TRUE(boxes.WaitFor(1)) << "no jump warning";
  const onscreen::tagBoxSeen& box = boxes.Seen()[0];
  EXPECT_EQ(box.kind, onscreen::BoxKind::Warning) << box.Whole();
  EXPECT_EQ(box.text, "Jump or alias actions point at what is about to be removed.");
  EXPECT_NE(box.secondary.find("Button \"Go\" on page \"Play\" of \"DVD\": Jump to TV - Main"),
            std::string::npos)
      << box.secondary;
  Pump(200ms);
  EXPECT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 0);
  EXPECT_EQ(Dump(), kProjectTree);
  EXPECT_EQ(View().GetSelectedElement(), tvPages[0]);
  EXPECT_EQ(Adapter().GetSelection(), PageItem(tvPages[0]));
  EXPECT_FALSE(tvPages[0]->IsDeleted());
}

// Copy and Paste from their keys: a page takes the kind of the device it
// lands in; a brand device takes devices only.
TEST_F(TreeWindow, PastingAPageTakesTheKindOfTheDeviceItLandsIn) {
  ExpandAll();
  // A home page pasted at a normal device's keys goes first, a normal page.
  Select(PageItem(homePages[0]));
  Key('C', wxMOD_CONTROL);
  Select(Keys(tv));
  Key('V', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return tv->GetPageCount(false) == 4; }, 5s));
  EXPECT_EQ(ChildTexts(tv),
            (std::vector<std::string>{"TV Keys", "Welcome", "Main", "Menu", "Numbers"}));
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_PAGE);
  EXPECT_EQ(Adapter().GetItemImage(Adapter().GetSelection()), 4);
  // A normal page pasted after a home page: a home page.
  Select(PageItem(tvPages[2]));
  Key('C', wxMOD_CONTROL);
  Select(PageItem(homePages[0]));
  Key('V', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return home->GetPageCount(false) == 3; }, 5s));
  EXPECT_EQ(ChildTexts(home),
            (std::vector<std::string>{"Home Keys", "Welcome", "Numbers", "Rooms"}));
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_HOME_PAGE);
  EXPECT_EQ(Adapter().GetItemImage(Adapter().GetSelection()), 6);
  // A brand device takes no page from the clipboard ...
  Select(Root(music));
  {
    std::unique_ptr<CTreeMenu> menu = LookAtMenu(Root(music));
    EXPECT_TRUE(menu->Has(ID_EDIT_PASTE));
    EXPECT_FALSE(menu->IsEnabled(ID_EDIT_PASTE));
  }
  Select(Root(music));
  Key('V', wxMOD_CONTROL);
  Pump(300ms);
  EXPECT_EQ(music->GetPageCount(false), 1);
  EXPECT_EQ(Model().GetDeviceCountEx(false), 3);
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 2);
  // ... but a device, which goes after it.
  Select(Root(tv));
  Key('C', wxMOD_CONTROL);
  EXPECT_TRUE(LookAtMenu(Root(music))->IsEnabled(ID_EDIT_PASTE));
  Select(Root(music));
  Key('V', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return Model().GetDeviceCountEx(false) == 4; }, 5s));
  EXPECT_EQ(RootTexts(),
            (std::vector<std::string>{"System", "Home", "TV", "[DVD]", "Music", "TV"}));
  ExpandAll();
  EXPECT_EQ(Dump(),
            "System #0\n"
            "  System Keys #8\n"
            "  System Page #7\n"
            "Home #1\n"
            "  Home Keys #8\n"
            "  Welcome #6\n"
            "  Numbers #6\n"
            "  Rooms #6\n"
            "TV #2\n"
            "  TV Keys #8\n"
            "  Welcome #4\n"
            "  Main #4\n"
            "  Menu #4\n"
            "  Numbers #4\n"
            "[DVD] #3\n"
            "  DVD Keys #8\n"
            "  Play #4\n"
            "  [Setup] #5\n"
            "Music #9\n"
            "  Music Keys #8\n"
            "  Albums #4\n"
            "TV #2\n"
            "  TV Keys #8\n"
            "  Welcome #4\n"
            "  Main #4\n"
            "  Menu #4\n"
            "  Numbers #4\n");
}

// Edit > Select Next (Ctrl+.) goes to the next item of the same level and
// wraps: devices to the system device, pages to the device's first page.
// The properties window follows each move: its sheet changes, and its label
// page, brought forward with a click, shows the new selection's label.
TEST_F(TreeWindow, SelectNextWrapsWithinItsLevelAndThePropertiesWindowFollows) {
  ShowProperties();
  ExpandAll();
  struct Row {
    std::function<TreeItem()> from, to;
    int sheet;
    const char* label;  // null: the sheet has no label page
  };
  const std::vector<Row> rows = {
      {[&] { return Root(tv); }, [&] { return Root(dvd); }, SHEET_DEVICE, "DVD"},
      {[&] { return Root(music); }, [&] { return Root(system); }, SHEET_SYSTEM, nullptr},
      {[&] { return Keys(tv); }, [&] { return Root(dvd); }, SHEET_DEVICE, "DVD"},
      {[&] { return Keys(music); }, [&] { return Root(system); }, SHEET_SYSTEM, nullptr},
      {[&] { return PageItem(tvPages[0]); }, [&] { return PageItem(tvPages[1]); }, SHEET_PAGE,
       "Menu"},
      {[&] { return PageItem(tvPages[2]); }, [&] { return PageItem(tvPages[0]); }, SHEET_PAGE,
       "Main"},
      {[&] { return PageItem(system->GetSystemPage()); },
       [&] { return PageItem(system->GetSystemPage()); }, SHEET_SYSTEM, nullptr}};
  for (const Row& r : rows) {
    const TreeItem from = r.from(), to = r.to();
    SCOPED_TRACE(Adapter().GetItemText(from));
    Select(from);
    Pump(100ms);
    MoveTo(tree, Centre(from));
    Key('.', wxMOD_CONTROL);
    PumpUntil([&] { return View().GetSelectedItem() == to; }, 3s);
    Pump(100ms);
    EXPECT_EQ(View().GetSelectedItem(), to);
    EXPECT_EQ(Adapter().GetSelection(), to) << "the control shows the selection";
    EXPECT_TRUE(Shows(r.sheet)) << ShownSheetKind();
    if (r.label) {
      ClickTab(PAGEKIND_LABEL);
      auto* edit = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
      ASSERT_NE(edit, nullptr);
      EXPECT_TRUE(PumpUntil([&] { return edit->GetValue() == r.label; }, 3s)) << edit->GetValue();
    }
  }
}

// What the tree's selection shows elsewhere: the properties window's sheet
// (once the tree is the view the user works in), the status bar's kind, a
// label typed in the properties window previewed on the tree's item before
// it is submitted, a page opened on the canvas and the keys' page brought
// forward by a double click.
TEST_F(TreeWindow, TheSelectionFeedsThePropertiesWindowTheStatusBarAndTheCanvas) {
  ShowProperties();
  ExpandAll();
  // The canvas first: its page "Main" opened and clicked.
  DoubleClickAt(tree, Centre(PageItem(tvPages[0])));
  CPageView* canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
  ASSERT_NE(canvas, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return canvas->IsPageShown(tvPages[0]); }, 5s));
  ClickAt(canvas, {canvas->GetClientSize().x / 2, canvas->GetClientSize().y / 2});
  ASSERT_TRUE(Shows(SHEET_PAGE)) << ShownSheetKind();
  // Then the tree: its hidden page "Setup" of the DVD.
  Select(PageItem(dvdPages[1]));
  ASSERT_TRUE(Shows(SHEET_PAGE)) << ShownSheetKind();
  ClickTab(PAGEKIND_LABEL);
  auto* label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return label->GetValue() == "Setup"; }, 3s)) << label->GetValue();
  Select(PageItem(dvdPages[1]));
  EXPECT_TRUE(PumpUntil([] { return StatusKind() == "Page"; }, 3s)) << StatusKind();
  // The keys stand for their device: its sheet, on the hard keys.
  Select(Keys(tv));
  EXPECT_TRUE(Shows(SHEET_DEVICE)) << ShownSheetKind();
  EXPECT_TRUE(PumpUntil(
      [] {
        return ShownSheet() && ShownSheet()->GetSheet().GetActivePageKind() == PAGEKIND_HARD_KEYS;
      },
      3s));
  EXPECT_TRUE(PumpUntil([] { return StatusKind() == "Device"; }, 3s)) << StatusKind();

  // A device's label typed in the properties window shows on its item and
  // its keys item as typed; the project keeps the old label meanwhile.
  Select(Root(tv));
  ClickTab(PAGEKIND_LABEL);
  label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(label, nullptr);
  TypeInto(label, "Telly");
  EXPECT_EQ(Adapter().GetItemText(Root(tv)), "Telly");
  EXPECT_EQ(Adapter().GetItemText(Keys(tv)), "Telly Keys");
  EXPECT_EQ(tv->GetLabel(), "TV");
  // A hidden device's: without brackets; cut at 200 characters as the
  // properties window previews it.
  Select(Root(dvd));
  EXPECT_EQ(tv->GetLabel(), "Telly") << "leaving the field submits it";
  ClickTab(PAGEKIND_LABEL);
  label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(label, nullptr);
  TypeInto(label, std::string(210, 'd').c_str());
  EXPECT_EQ(Adapter().GetItemText(Root(dvd)), std::string(200, 'd'));
  EXPECT_EQ(Adapter().GetItemText(Keys(dvd)), std::string(200, 'd') + " Keys");
  EXPECT_EQ(dvd->GetLabel(), "DVD");
  // The system device's sheet has no label to type.
  Select(Root(system));
  EXPECT_TRUE(Shows(SHEET_SYSTEM)) << ShownSheetKind();
  EXPECT_EQ(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT), nullptr);
  EXPECT_EQ(Adapter().GetItemText(Root(system)), "System");

  // A double click on a page opens it on the canvas; on a keys item it
  // shows the properties window on the hard keys, with the keyboard there.
  DoubleClickAt(tree, Centre(PageItem(tvPages[2])));
  EXPECT_TRUE(PumpUntil([&] { return canvas->IsPageShown(tvPages[2]); }, 5s));
  ToggleProperties();
  ASSERT_TRUE(PumpUntil([] { return ShownSheet() == nullptr; }, 5s));
  DoubleClickAt(tree, Centre(Keys(tv)));
  ASSERT_TRUE(PumpUntil([] { return ShownSheet() != nullptr; }, 5s));
  EXPECT_TRUE(PumpUntil(
      [] { return ShownSheet()->GetSheet().GetActivePageKind() == PAGEKIND_HARD_KEYS; }, 3s));
  EXPECT_TRUE(PumpUntil(
      [] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && wxGetTopLevelParent(focus) == ShownSheet();
      },
      3s))
      << "the keyboard is not in the properties window";
}

// "Show Page" on a page the canvas shows already reads "Go to Page"; "Show
// all pages" opens the device's pages the canvas lacks, each once, and is
// greyed once the canvas shows them all.
TEST_F(TreeWindow, ShowPageSaysGoToAndShowAllPagesEndsWhenTheCanvasShowsThemAll) {
  ExpandAll();
  CPageView* canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
  ASSERT_NE(canvas, nullptr);
  auto shownTimes = [&](CPageElement* page) {
    int times = 0;
    for (int i = 0; i < canvas->GetPageCount(); ++i)
      if (canvas->GetPageWidget(i) && canvas->GetPageWidget(i)->GetPage() == page) ++times;
    return times;
  };
  ASSERT_EQ(shownTimes(tvPages[0]), 0);
  EXPECT_EQ(LookAtMenu(PageItem(tvPages[0]))->Label(ID_SHOW_PAGE), "Show Page");
  DoubleClickAt(tree, Centre(PageItem(tvPages[0])));
  ASSERT_TRUE(PumpUntil([&] { return shownTimes(tvPages[0]) == 1; }, 5s));
  EXPECT_EQ(LookAtMenu(PageItem(tvPages[0]))->Label(ID_SHOW_PAGE), "Go to Page");
  EXPECT_EQ(LookAtMenu(PageItem(tvPages[1]))->Label(ID_SHOW_PAGE), "Show Page");

  Select(Root(tv));
  EXPECT_TRUE(ContextCommand(Root(tv), ID_SHOW_ALL_PAGES));
  ASSERT_TRUE(PumpUntil([&] { return shownTimes(tvPages[2]) == 1; }, 5s));
  for (CPageElement* page : tvPages) EXPECT_EQ(shownTimes(page), 1) << page->GetLabel();
  EXPECT_TRUE(PumpUntil([] { return StatusKind() == "Device"; }, 3s)) << StatusKind();
  std::unique_ptr<CTreeMenu> menu = LookAtMenu(Root(tv));
  EXPECT_TRUE(menu->Has(ID_SHOW_ALL_PAGES));
  EXPECT_FALSE(menu->IsEnabled(ID_SHOW_ALL_PAGES));
}

#ifdef KP_WITH_SIMULATOR
// The simulator from a device starts at the device's first page that is not
// hidden, from a page at that page, hidden or not; it is closed with
// Escape.
TEST_F(TreeOnScreen, TheSimulatorStartsAtTheSelectedPageOrTheDevicesFirstVisiblePage) {
  ExpandAll();
  // "Main" hidden from its menu.
  Select(PageItem(tvPages[0]));
  ASSERT_TRUE(ContextCommand(PageItem(tvPages[0]), ID_HIDE_PAGE));
  ASSERT_TRUE(PumpUntil([&] { return tvPages[0]->IsHidden(); }, 3s));
  const std::vector<std::pair<std::function<TreeItem()>, CPageElement*>> cases = {
      {[&] { return Root(tv); }, tvPages[1]},
      {[&] { return PageItem(tvPages[2]); }, tvPages[2]},
      {[&] { return PageItem(tvPages[0]); }, tvPages[0]}};
  for (const auto& [item, start] : cases) {
    SCOPED_TRACE(start->GetLabel());
    CPageElement* shown = nullptr;
    bool closed = false;
    CWhenShown<CSimulatorDlg> simulator("Simulator", [&](CSimulatorDlg* d) {
      PumpUntil([&] { return d->GetView() && d->GetView()->GetCurrentPage(); }, 5s);
      shown = d->GetView() ? d->GetView()->GetCurrentPage() : nullptr;
      Key(WXK_ESCAPE);
      closed = PumpUntil([&] { return !d->IsModal(); }, 5s);
    });
    Select(item());
    EXPECT_TRUE(ContextCommand(item(), ID_SIMULATOR));
    ASSERT_TRUE(PumpUntil([&] { return simulator.met; }, 20s)) << "no simulator";
    EXPECT_EQ(shown, start) << (shown ? shown->GetLabel() : std::string("none"));
    EXPECT_TRUE(closed) << "Escape did not close the simulator";
    EXPECT_FALSE(simulator.leftOpen);
  }
}
#endif

// ------------------------------------------------------------- My Database

// My Database holds a model of `brand` (by default "Veltrin"), device type
// "TV", made from the factory's first device (once per run: the run's
// database is fresh).
void SeedMyDatabase(const std::string& model, const std::string& brand = "Veltrin") {
  static std::set<std::string> seeded;
  if (seeded.count(brand + "|" + model)) return;
  irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->AddToMyDB("1", brand, "TV", model), 1);
  seeded.insert(brand + "|" + model);
}

// The texts the device functions window shows: brand, device type, model
// (empty while nothing is chosen), and the models it lists; nothing while
// the window is not on the screen.
struct tagFunctionsShown {
  std::string brand, type, model;
  std::vector<std::string> models;
};
std::optional<tagFunctionsShown> FunctionsWindowShows() {
  if (!CDeviceFunctionsDlg::HasInstance()) return std::nullopt;
  CDeviceFunctionsDlg* window = CDeviceFunctionsDlg::GetInstance();
  if (!window->IsShown()) return std::nullopt;
  auto* brand = dynamic_cast<wxChoice*>(window->FindWindow(IDC_IR_BRAND));
  auto* type = dynamic_cast<wxChoice*>(window->FindWindow(IDC_IR_DEVICE));
  auto* model = dynamic_cast<wxChoice*>(window->FindWindow(IDC_IR_MODEL));
  if (!brand || !type || !model) return std::nullopt;
  auto chosen = [](wxChoice* c) {
    return c->GetSelection() > 0 ? c->GetStringSelection().utf8_string() : std::string();
  };
  tagFunctionsShown shown{chosen(brand), chosen(type), chosen(model), {}};
  for (unsigned i = 1; i < model->GetCount(); ++i)
    shown.models.push_back(model->GetString(i).utf8_string());
  return shown;
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The device functions window taken off the screen from the Tools menu.
void HideFunctionsWindow() {
  if (!FunctionsWindowShows()) return;
  MenuCommand('T', {'f'});  // Device &functions
  EXPECT_TRUE(PumpUntil([] { return !FunctionsWindowShows(); }, 3s));
}

// Another program holds the database for writing (a transaction of its
// own) while the object lives: the editor's writes find it busy.
class CDatabaseHeld {
 public:
  explicit CDatabaseHeld(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK) << file;
    EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~CDatabaseHeld() {
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
  }
  CDatabaseHeld(const CDatabaseHeld&) = delete;
  CDatabaseHeld& operator=(const CDatabaseHeld&) = delete;

 private:
  sqlite3* m_db = nullptr;
};

// The TV is linked with a model of "Veltrin", "TV" in My Database.
class TreeLinked : public TreeOnScreen {
 protected:
  void TearDown() override {
    HideFunctionsWindow();
    TreeOnScreen::TearDown();
  }
  tagLabels Labels() const override {
    tagLabels labels;
    labels.tvBrand = "Veltrin";
    labels.tvType = "TV";
    labels.tvModel = LinkedModel();
    return labels;
  }
  virtual const char* LinkedModel() const = 0;
};
// ... with "X0", a model My Database holds.
class TreeLinkedToX0 : public TreeLinked {
  const char* LinkedModel() const override { return "X0"; }
};
// ... with "X1", a model My Database does not hold yet.
class TreeLinkedToX1 : public TreeLinked {
  const char* LinkedModel() const override { return "X1"; }
};

// Device functions shows the device's model in the device functions window;
// the home device and normal devices offer it (and saving) while the
// database is ready, pages do not.
TEST_F(TreeLinkedToX0, DeviceFunctionsShowTheDevicesModel) {
  SeedMyDatabase("X0");
  SeedMyDatabase("X2");
  HideFunctionsWindow();
  {
    std::unique_ptr<CTreeMenu> menu = LookAtMenu(Root(home));
    EXPECT_TRUE(menu->IsEnabled(ID_SAVE_TO_MYDB));
    EXPECT_TRUE(menu->IsEnabled(ID_SHOW_DEVICE_FUNCTIONS));
  }
  Select(Root(tv));
  EXPECT_TRUE(ContextCommand(Root(tv), ID_SHOW_DEVICE_FUNCTIONS));
  ASSERT_TRUE(PumpUntil([] { return FunctionsWindowShows().has_value(); }, 5s))
      << "the device functions window did not show";
  EXPECT_TRUE(PumpUntil(
      [] {
        const std::optional<tagFunctionsShown> shown = FunctionsWindowShows();
        return shown && shown->model == "X0";
      },
      5s));
  const tagFunctionsShown shown = *FunctionsWindowShows();
  EXPECT_EQ(shown.brand, "Veltrin");
  EXPECT_EQ(shown.type, "TV");
  EXPECT_EQ(shown.model, "X0");
  EXPECT_EQ(shown.models, (std::vector<std::string>{"X0", "X2"}));
  ExpandAll();
  EXPECT_FALSE(LookAtMenu(PageItem(tvPages[0]))->IsEnabled(ID_SHOW_DEVICE_FUNCTIONS));
}

// A device linked with My Database is saved without a question and without
// an undo entry; the box says how it went; the device functions window,
// open meanwhile, lists the new model. A database another program holds
// makes the save fail, and the box says so.
TEST_F(TreeLinkedToX1, SavingALinkedDeviceAsksNothingAndRecordsNoCommand) {
  SeedMyDatabase("X0");
  Select(Root(tv));
  EXPECT_TRUE(ContextCommand(Root(tv), ID_SHOW_DEVICE_FUNCTIONS));
  ASSERT_TRUE(PumpUntil([] { return FunctionsWindowShows().has_value(); }, 5s));
  ASSERT_TRUE(PumpUntil(
      [] {
        const std::optional<tagFunctionsShown> shown = FunctionsWindowShows();
        return shown && shown->brand == "Veltrin";
      },
      5s));
  // The models of "Veltrin", "TV" so far; "X1" is not one of them.
  std::vector<std::string> models = FunctionsWindowShows()->models;
  ASSERT_EQ(std::count(models.begin(), models.end(), "X0"), 1);
  ASSERT_EQ(std::count(models.begin(), models.end(), "X1"), 0);
  models.push_back("X1");
  std::sort(models.begin(), models.end());

  CWhenShown<CSetDeviceModelDlg> question("Device Model",
                                          [](CSetDeviceModelDlg*) { Key(WXK_ESCAPE); });
  boxes.Then(onscreen::Return());
  Select(Root(tv));
  EXPECT_TRUE(ContextCommand(Root(tv), ID_SAVE_TO_MYDB));
  ASSERT_TRUE(boxes.WaitFor(1));
  EXPECT_EQ(boxes.Seen()[0].kind, onscreen::BoxKind::Information);
  EXPECT_EQ(boxes.Seen()[0].text, "The device was saved to My Database.");
  Pump(200ms);
  EXPECT_FALSE(question.met) << "the model was asked for";
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 0);
  // The open window read My Database again; it stays open.
  ASSERT_TRUE(FunctionsWindowShows().has_value()) << "the device functions window was hidden";
  EXPECT_EQ(Sorted(FunctionsWindowShows()->models), models);

  {
    CDatabaseHeld held(fs::path(CEditorRegistry::GetCommonDBRegistryText("Database Path")) /
                       "ComponentDatabase.db");
    boxes.Then(onscreen::Return());
    Select(Root(tv));
    EXPECT_TRUE(ContextCommand(Root(tv), ID_SAVE_TO_MYDB));
    ASSERT_TRUE(boxes.WaitFor(2, 30s));
  }
  EXPECT_EQ(boxes.Seen()[1].kind, onscreen::BoxKind::Warning);
  EXPECT_EQ(boxes.Seen()[1].text, "The device could not be saved to My Database.");
  EXPECT_FALSE(question.met);
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 0);
  ASSERT_TRUE(FunctionsWindowShows().has_value()) << "the device functions window was hidden";
  EXPECT_EQ(Sorted(FunctionsWindowShows()->models), models);
}

// A device without a link asks for the model first (Cancel ends the save);
// the chosen link is one undoable entry, shown in the properties window's
// device settings, and the device is saved under it.
TEST_F(TreeOnScreen, SavingADeviceWithoutALinkAsksForTheModelAndLinksItFirst) {
  // A brand of its own: the models of "Veltrin" that other tests list stay
  // as they are.
  SeedMyDatabase("A0", "Ambrel");
  ShowProperties();
  Select(Root(dvd));
  ASSERT_TRUE(Shows(SHEET_DEVICE)) << ShownSheetKind();
  ClickTab(PAGEKIND_DEVICE_SETTINGS);
  auto linkShown = [] {
    std::vector<std::string> texts;
    for (int l = 0; l < 3; ++l) {
      auto* list = SheetControl<wxChoice>(std::string(settingsctl::DB_LIST) + std::to_string(l));
      texts.push_back(list && list->GetSelection() > 0 ? list->GetStringSelection().utf8_string()
                                                       : std::string());
    }
    return texts;
  };
  EXPECT_EQ(linkShown(), (std::vector<std::string>{"", "", ""}));

  // Cancel: nothing is saved, nothing recorded.
  {
    CWhenShown<CSetDeviceModelDlg> question(
        "Device Model", [](CSetDeviceModelDlg* d) { ClickOn(d->FindWindow(wxID_CANCEL)); });
    Select(Root(dvd));
    EXPECT_TRUE(ContextCommand(Root(dvd), ID_SAVE_TO_MYDB));
    ASSERT_TRUE(PumpUntil([&] { return question.met; }, 10s)) << "the model was not asked for";
    EXPECT_FALSE(question.leftOpen);
    Pump(300ms);
  }
  EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen()[0].Whole();
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 0);
  EXPECT_EQ(dvd->GetDatabaseModel(), "");

  // A brand and a device type of My Database chosen, the model typed, OK.
  {
    CWhenShown<CSetDeviceModelDlg> question("Device Model", [](CSetDeviceModelDlg* d) {
      auto* brands = dynamic_cast<wxChoice*>(d->FindWindow(IDC_IR_BRAND));
      auto* types = dynamic_cast<wxChoice*>(d->FindWindow(IDC_IR_DEVICE));
      ASSERT_TRUE(brands && types);
      ASSERT_GT(brands->FindString("Ambrel"), 0);
      ASSERT_GT(types->FindString("TV"), 0);
      ChooseEntry(brands, brands->FindString("Ambrel"));
      ChooseEntry(types, types->FindString("TV"));
      TypeInto(d->FindWindow(IDC_MODEL_EDIT), "D1");
      ClickOn(d->FindWindow(wxID_OK));
    });
    boxes.Then(onscreen::Return());
    Select(Root(dvd));
    EXPECT_TRUE(ContextCommand(Root(dvd), ID_SAVE_TO_MYDB));
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_TRUE(question.met);
    EXPECT_FALSE(question.leftOpen);
  }
  EXPECT_EQ(boxes.Seen()[0].kind, onscreen::BoxKind::Information) << boxes.Seen()[0].Whole();
  EXPECT_EQ(boxes.Seen()[0].text, "The device was saved to My Database.");
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 1);
  EXPECT_EQ(dvd->GetDatabaseBrand(), "Ambrel");
  EXPECT_EQ(dvd->GetDatabaseDeviceType(), "TV");
  EXPECT_EQ(dvd->GetDatabaseModel(), "D1");
  EXPECT_TRUE(PumpUntil([&] { return linkShown()[2] == "D1"; }, 3s));
  EXPECT_EQ(linkShown(), (std::vector<std::string>{"Ambrel", "TV", "D1"}));
  // Undo takes the link away again.
  Undo();
  EXPECT_EQ(dvd->GetDatabaseModel(), "");
  EXPECT_TRUE(PumpUntil([&] { return linkShown()[0].empty(); }, 3s));
  EXPECT_EQ(linkShown(), (std::vector<std::string>{"", "", ""}));
}

// Labels hold code-page bytes; the five that Windows-1252 leaves undefined
// are characters too, and a label holding one still shows whole in the
// control (and reads back byte for byte).
TEST_F(TreeWindow, LabelsWithEveryCodePageByteShowInTheControl) {
  tagLabels labels;
  labels.tv = "TV \x81\x9D \x80";
  labels.tvMain = "Men\xFC \x8D\x8F\x90";
  OpenTreeProject("labels.jvf", labels, other, otherDoc);
  ASSERT_NE(other, nullptr);
  auto* shown = dynamic_cast<CDeviceTreeWindow*>(other->GetDeviceTreePane());
  ASSERT_NE(shown, nullptr);
  CDataManager& m = *otherDoc->GetDataManager();
  CDeviceElement* device = nullptr;
  for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
    if (m.GetDeviceAt(d, false)->GetLabel() == labels.tv) device = m.GetDeviceAt(d, false);
  ASSERT_NE(device, nullptr);
  CDeviceView& view = shown->GetView();
  const TreeItem deviceItem = view.FindDeviceItem(device);
  const TreeItem pageItem = view.FindPageItem(device->GetPage(0, true), deviceItem);
  ASSERT_TRUE(deviceItem);
  ASSERT_TRUE(pageItem);
  EXPECT_EQ(shown->GetItemText(CWxTreeAdapter::ToId(deviceItem)),
            wxString(L"TV \u0081\u009D \u20AC"));
  EXPECT_EQ(shown->GetItemText(CWxTreeAdapter::ToId(pageItem)),
            wxString(L"Men\u00FC \u008D\u008F\u0090"));
  EXPECT_EQ(shown->GetAdapter().GetItemText(deviceItem), labels.tv);
  EXPECT_EQ(shown->GetAdapter().GetItemText(pageItem), labels.tvMain);
  // The device's keys item is named after the device.
  const TreeItem keys = shown->GetAdapter().GetFirstChild(deviceItem);
  EXPECT_EQ(shown->GetItemText(CWxTreeAdapter::ToId(keys)),
            wxString(L"TV \u0081\u009D \u20AC Keys"));
}

// Puts a text on the clipboard, as copying it in another program does, and
// pastes it into a text field in place of what it holds (the virtual
// display's keyboard has no keys for letters outside plain ASCII).
void PasteInto(wxWindow* field, const wxString& text) {
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
  ClickOn(field);
  Key('A', wxMOD_CONTROL);
  Key('V', wxMOD_CONTROL);
  Pump(100ms);
}

// The device model a user enters is stored as code-page bytes; a name
// holding a character the code page cannot hold is refused with a message
// naming it, and the dialog stays instead of storing a damaged text.
TEST_F(TreeWindow, DeviceModelEntryIsRefusedForCharactersOutsideTheCodePage) {
  Select(Root(tv));
  std::vector<std::string> refusals;
  std::vector<bool> stayed;
  // Presses OK; keeps the message a refusal shows and whether the dialog
  // stayed open.
  auto pressOk = [&](wxDialog* d) {
    const std::size_t messages = BoxMark();
    Answer(onscreen::Return());
    ClickOn(d->FindWindow(wxID_OK));
    WaitForBoxes(messages, 1, 3s);
    if (BoxesSince(messages).size() > 0) refusals.push_back(BoxesSince(messages).back().Whole());
    Pump(200ms);
    stayed.push_back(d->IsModal());
  };
  // A new brand or device type in its own dialog: first a name that is
  // refused, then `name`.
  auto typeNew = [&](const wchar_t* refused, const wchar_t* name) {
    return [&, refused, name](wxDialog* add) {
      wxWindow* edit = add->FindWindow(IDC_DB_NEW_ITEM_NAME);
      if (refused) {
        PasteInto(edit, refused);
        pressOk(add);
        if (!add->IsModal()) return;
      }
      PasteInto(edit, name);
      ClickOn(add->FindWindow(wxID_OK));
    };
  };
  // The device model dialog of My Database: a new brand and a new device
  // type, the model typed, OK.
  Meet("Device Model", [&](wxDialog* d) {
    Meet("Add New Brand", typeNew(L"Br\u0101nd", L"Caf\u00E9 \u0081"));
    ClickOn(d->FindWindow(IDC_NEW_BRAND));
    Pump(300ms);
    Meet("Add New Device", typeNew(nullptr, L"Set\u2013top box"));
    ClickOn(d->FindWindow(IDC_NEW_DEVICE_TYPE));
    Pump(300ms);
    PasteInto(d->FindWindow(IDC_MODEL_EDIT), L"X\u01011");
    pressOk(d);
    if (!d->IsModal()) return;
    TypeInto(d->FindWindow(IDC_MODEL_EDIT), "X1");
    ClickOn(d->FindWindow(wxID_OK));
  });
  // The box that says it was saved.
  const std::size_t boxes = BoxMark();
  Answer(onscreen::Return());
  EXPECT_TRUE(ContextCommand(Root(tv), ID_SAVE_TO_MYDB));
  ASSERT_TRUE(PumpUntil([&] { return !tv->GetDatabaseModel().empty(); }, 10s));
  ASSERT_TRUE(WaitForBoxes(boxes, 3));
  EXPECT_EQ(BoxesSince(boxes).back().Whole(), "The device was saved to My Database.");
  // The brand and the model, each refused once.
  EXPECT_EQ(stayed, (std::vector<bool>{true, true}));
  ASSERT_EQ(refusals.size(), 2u);
  for (const std::string& refusal : refusals) {
    EXPECT_NE(refusal.find("\xC4\x81"), std::string::npos) << refusal;  // U+0101 itself
    EXPECT_NE(refusal.find("U+0101"), std::string::npos) << refusal;
  }
  EXPECT_EQ(tv->GetDatabaseBrand(), "Caf\xE9 \x81");
  EXPECT_EQ(tv->GetDatabaseDeviceType(), "Set\x96top box");
  EXPECT_EQ(tv->GetDatabaseModel(), "X1");
  ExpectAllMet();
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_devicetree_gui";
  program.home = "/tmp/test_devicetree_gui";
  return editorgui::Main(argc, argv, program);
}
