// The properties window follows the view the user works in, through the
// ways that used to leave it behind: inserts from the device tree's menu
// while a button is selected on the canvas, the gallery, undo and redo, a
// status field, a new project and File > Close. The user never placed the
// window (a fresh settings file): it takes its default place, never the
// screen's corner over the main window's menus, and no sheet runs past the
// screen's edge. After every step the window shows the selection of the
// active view (WindowRules.h). Only the pointer and the keyboard are used;
// message boxes are met on the screen.
//
// The tests run in their order and build on each other.
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditorGuiKit.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "WindowRules.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "gallery/ui/GalleryWindow.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "services/SelectionKinds.h"
#include "viewmodel/widgets/PageWidget.h"

using namespace editorgui;

namespace {

CChildFrame* g_child = nullptr;
CDeviceElement* g_device = nullptr;
CPageElement* g_page = nullptr;
CButtonElement* g_button = nullptr;

CDeviceTreeWindow* Tree() { return dynamic_cast<CDeviceTreeWindow*>(g_child->GetDeviceTreePane()); }
CPageView* Canvas() { return dynamic_cast<CPageView*>(g_child->GetCanvasPane()); }
CDataManager* Model() { return g_child->GetDocument()->GetDataManager(); }

void Shown(CDeviceElement*& device, CPageElement*& page, CDataElement*& element) {
  CPropSheetMgr::GetInstance()->GetSelection(device, page, element);
}

// The sheet on the screen, by the toolkit's own state.
int MappedSheetKind() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<CPropertiesSheetDialog*>(w); sheet && MappedOnScreen(sheet))
      return sheet->GetSheet().GetKind();
  return -1;
}

// The tree item of a model element.
wxTreeItemId ItemOf(const void* element) {
  CDeviceTreeWindow* tree = Tree();
  std::vector<wxTreeItemId> open{tree->GetRootItem()};
  while (!open.empty()) {
    const wxTreeItemId item = open.back();
    open.pop_back();
    if (!item.IsOk()) continue;
    if (item != tree->GetRootItem() &&
        tree->GetAdapter().GetItemData(CWxTreeAdapter::ToItem(item)) == element)
      return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie))
      open.push_back(c);
  }
  return {};
}

// A tree item brought into view and clicked.
void ClickItem(const void* element, int button = wxMOUSE_BTN_LEFT) {
  const wxTreeItemId item = ItemOf(element);
  ASSERT_TRUE(item.IsOk());
  Tree()->EnsureVisible(item);
  Pump();
  ClickAt(Tree(), ItemPoint(Tree(), item), button);
}

// The client point of an element's widget centre on the canvas.
wxPoint WidgetPoint(CDataElement* element) {
  CPageWidget* page = Canvas()->GetCurrentPageWidget();
  CWidget* widget = page ? page->FindWidget(element) : nullptr;
  EXPECT_NE(widget, nullptr);
  if (!widget) return {};
  const tagCanvasRect w = widget->GetRect();
  const canvas::tagCanvasRect r = Canvas()->LogicalRectToClient({w.x, w.y, w.width, w.height});
  return {r.x + r.width / 2, r.y + r.height / 2};
}

void ClickButtonOnCanvas() {
  ClickAt(Canvas(), WidgetPoint(g_button));
  ASSERT_TRUE(PumpUntil(
      [] {
        CDeviceElement* d = nullptr;
        CPageElement* p = nullptr;
        CDataElement* e = nullptr;
        Shown(d, p, e);
        return e == g_button && MappedSheetKind() == SHEET_BUTTON;
      },
      5s))
      << WindowRulesFault();
}

// The toolkit's and the display's view of two windows (their headers stay
// out of the tests): whether `dialog` is transient for `window` (every
// window manager keeps it above that window), and whether the display
// stacks it above.
template <class F>
F Native(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
bool TransientFor(wxWindow* dialog, wxWindow* window) {
  auto transient = Native<void* (*)(void*)>("gtk_window_get_transient_for");
  return transient && dialog->GetHandle() && transient(dialog->GetHandle()) == window->GetHandle();
}
bool StackedAbove(wxWindow* upper, wxWindow* lower) {
  auto gdkWindow = Native<void* (*)(void*)>("gtk_widget_get_window");
  auto xid = Native<unsigned long (*)(void*)>("gdk_x11_window_get_xid");
  auto display = Native<void* (*)()>("gdk_display_get_default");
  auto xdisplay = Native<void* (*)(void*)>("gdk_x11_display_get_xdisplay");
  auto root = Native<unsigned long (*)(void*)>("XDefaultRootWindow");
  auto query = Native<int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**,
                              unsigned*)>("XQueryTree");
  auto release = Native<int (*)(void*)>("XFree");
  if (!gdkWindow || !xid || !display || !xdisplay || !root || !query || !release) return false;
  const unsigned long up = xid(gdkWindow(upper->GetHandle()));
  const unsigned long down = xid(gdkWindow(lower->GetHandle()));
  void* d = xdisplay(display());
  unsigned long r = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!query(d, root(d), &r, &parent, &children, &count)) return false;
  int upAt = -1, downAt = -1;  // bottom to top
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == up) upAt = static_cast<int>(i);
    if (children[i] == down) downAt = static_cast<int>(i);
  }
  if (children) release(children);
  return upAt >= 0 && downAt >= 0 && upAt > downAt;
}

// A modal window the program opens (not a message box) answered with
// Return once it has the keyboard, from the toolkit's main context while
// its modal loop runs.
class CReturnToModal {
 public:
  CReturnToModal() : m_source(g_timeout_add(50, &CReturnToModal::Tick, this)) {}
  ~CReturnToModal() { g_source_remove(m_source); }
  int answered = 0;

 private:
  static gboolean Tick(gpointer self) {
    auto* me = static_cast<CReturnToModal*>(self);
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<wxDialog*>(w);
          dialog && dialog->IsModal() && MappedOnScreen(dialog)) {
        if (!dialog->IsActive()) {
          dialog->Raise();
          return G_SOURCE_CONTINUE;
        }
        if (me->m_pressed == dialog) return G_SOURCE_CONTINUE;
        me->m_pressed = dialog;
        ++me->answered;
        wxUIActionSimulator().Char(WXK_RETURN);
        return G_SOURCE_CONTINUE;
      }
    me->m_pressed = nullptr;
    return G_SOURCE_CONTINUE;
  }
  guint m_source;
  wxDialog* m_pressed = nullptr;
};

// A project from the main tool bar's New.
CChildFrame* NewProject() {
  CMainFrame* frame = g_app->GetMainFrame();
  const std::size_t open = frame->GetChildFrames().size();
  CReturnToModal chooser;
  frame->Raise();
  ClickTool(frame->GetMainToolBar(), wxID_NEW);
  EXPECT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == open + 1; }, 10s));
  return frame->GetActiveChildFrame();
}

// After every step both window rules hold.
class FollowTheView : public ::testing::Test {
 protected:
  void TearDown() override {
    const std::string fault = WindowRulesFault();
    if (!fault.empty())
      Shot(std::string("fail-rules-") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    EXPECT_EQ(fault, "");
  }
};

#define EXPECT_WINDOW_RULES() EXPECT_EQ(WindowRulesFault(), "")

TEST_F(FollowTheView, TheWindowFirstShownTakesItsPlaceBesideTheMenus) {
  g_child = NewProject();
  ASSERT_NE(g_child, nullptr);
  // The system device, the tallest sheet, from its item and F7.
  ClickAt(Tree(), ItemPoint(Tree(), Tree()->GetFirstVisibleItem()));
  Key(WXK_F7);
  ASSERT_TRUE(PumpUntil([] { return MappedSheetKind() == SHEET_SYSTEM; }, 5s)) << MappedSheetKind();
  Shot("follow-01-first-shown");
  EXPECT_WINDOW_RULES();
  // Never placed by the user, it comes up clear of the menus, the tool bars
  // and the device tree the user picks from.
  CMainFrame* frame = g_app->GetMainFrame();
  wxRect sheet;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<CPropertiesSheetDialog*>(w) && MappedOnScreen(w)) sheet = w->GetScreenRect();
  const wxRect main = frame->GetScreenRect();
  const int workTop = frame->GetClientWindow()->GetScreenRect().y;
  EXPECT_FALSE(sheet.Intersects(wxRect(main.x, main.y, main.width, workTop - main.y)))
      << "over the menus or tool bars: " << Where(sheet);
  const wxRect tree = Tree()->GetScreenRect();
  EXPECT_FALSE(sheet.Contains(tree.GetPosition() + wxPoint(tree.width / 2, tree.height / 2)))
      << "over the device tree: " << Where(sheet);
}

TEST_F(FollowTheView, ADeviceAPageAndAButton) {
  ASSERT_NE(g_child, nullptr);
  const int devices = Model()->GetDeviceCountEx(false);
  WhenMenuOpens(Tree(), {'v'});  // Insert De&vice
  ClickAt(Tree(), ItemPoint(Tree(), Tree()->GetFirstVisibleItem()), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return Model()->GetDeviceCountEx(false) == devices + 1; }, 5s));
  g_device = Model()->GetDeviceAt(devices, false);
  ASSERT_NE(g_device, nullptr);
  WhenMenuOpens(Tree(), {'g'});  // Insert Pa&ge
  ClickItem(g_device, wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return g_device->GetPageCount(false) == 1; }, 5s));
  g_page = g_device->GetPage(0, false);
  DoubleClickAt(Tree(), ItemPoint(Tree(), ItemOf(g_page)));
  ASSERT_TRUE(PumpUntil([] { return Canvas()->IsPageShown(g_page); }, 5s));
  CMainFrame* frame = g_app->GetMainFrame();
  if (!frame->IsBarShown(frame->GetObjectToolbox())) {
    WhenMenuOpens(frame, {'o'});  // &Object toolbox
    Key('V', wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return frame->IsBarShown(frame->GetObjectToolbox()); }, 5s));
  }
  ClickTool(frame->GetObjectToolbox(), ID_INSERT_BUTTON);
  ASSERT_TRUE(PumpUntil([] { return g_page->GetItemCount(false) == 1; }, 5s));
  g_button = dynamic_cast<CButtonElement*>(g_page->GetItem(0, false));
  ASSERT_NE(g_button, nullptr);
  ClickButtonOnCanvas();
}

// With a button selected on the canvas, an insert from the tree's menu
// selects the new item in the tree, and the window shows that item; a
// click on it afterwards keeps it on the screen.
TEST_F(FollowTheView, TreeMenuInsertsWhileACanvasButtonIsSelected) {
  ASSERT_NE(g_button, nullptr);
  struct Row {
    const char* name;
    int key;  // the menu item's letter
    int sheet;
    bool page;  // a page of g_device, else a device
  };
  const Row rows[] = {
      {"Insert Device", 'v', SHEET_DEVICE, false},
      {"Insert Lutron Device", 'l', SHEET_LUTRON, false},
      {"Insert Page", 'g', SHEET_PAGE, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClickButtonOnCanvas();
    auto children = [&] {
      std::vector<const void*> all;
      if (row.page)
        for (int i = 0; i < g_device->GetPageCount(false); ++i)
          all.push_back(g_device->GetPage(i, false));
      else
        for (int i = 0; i < Model()->GetDeviceCountEx(false); ++i)
          all.push_back(Model()->GetDeviceAt(i, false));
      return all;
    };
    const std::vector<const void*> before = children();
    WhenMenuOpens(Tree(), {row.key});
    ClickItem(g_device, wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return children().size() == before.size() + 1; }, 5s));
    const void* inserted = nullptr;
    for (const void* c : children())
      if (std::find(before.begin(), before.end(), c) == before.end()) inserted = c;
    ASSERT_NE(inserted, nullptr);
    auto shows = [&] {
      CDeviceElement* d = nullptr;
      CPageElement* p = nullptr;
      CDataElement* e = nullptr;
      Shown(d, p, e);
      return (row.page ? static_cast<const void*>(p) : static_cast<const void*>(d)) == inserted &&
             MappedSheetKind() == row.sheet;
    };
    EXPECT_TRUE(PumpUntil(shows, 5s))
        << "sheet " << MappedSheetKind() << "; " << WindowRulesFault();
    EXPECT_WINDOW_RULES();
    ClickItem(inserted);
    EXPECT_TRUE(PumpUntil(shows, 5s))
        << "sheet " << MappedSheetKind() << "; " << WindowRulesFault();
    EXPECT_WINDOW_RULES();
  }
  Shot("follow-02-tree-inserts");
}

// Back from the canvas to the tree with a click on another kind of item:
// the window turns to the tree's old selection, then at once to the
// clicked item. Each sheet it showed on the way comes up again when asked.
TEST_F(FollowTheView, ClicksBetweenTheCanvasAndTheTree) {
  ASSERT_NE(g_button, nullptr);
  struct Step {
    const char* name;
    std::function<void()> act;
    int sheet;
  };
  const Step steps[] = {
      {"the device in the tree", [] { ClickItem(g_device); }, SHEET_DEVICE},
      {"the button on the canvas", [] { ClickAt(Canvas(), WidgetPoint(g_button)); }, SHEET_BUTTON},
      {"its page in the tree", [] { ClickItem(g_page); }, SHEET_PAGE},
      {"the device again", [] { ClickItem(g_device); }, SHEET_DEVICE},
      {"the button again", [] { ClickAt(Canvas(), WidgetPoint(g_button)); }, SHEET_BUTTON},
      {"the device from the canvas", [] { ClickItem(g_device); }, SHEET_DEVICE},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_TRUE(PumpUntil([&] { return MappedSheetKind() == step.sheet; }, 5s))
        << "sheet " << MappedSheetKind() << "; " << WindowRulesFault();
    EXPECT_WINDOW_RULES();
  }
}

// Opening the gallery from the Tools menu leaves the window on the button
// the canvas has selected.
TEST_F(FollowTheView, TheGalleryLeavesTheSelectedButtonShown) {
  ASSERT_NE(g_button, nullptr);
  ClickButtonOnCanvas();
  CMainFrame* frame = g_app->GetMainFrame();
  WhenMenuOpens(frame, {'g'});  // &Gallery
  Key('T', wxMOD_ALT);
  ASSERT_TRUE(PumpUntil([] { return gallery::GetGalleryBrowser() != nullptr; }, 20s));
  Pump(500ms);
  Shot("follow-03-gallery");
  CDeviceElement* d = nullptr;
  CPageElement* p = nullptr;
  CDataElement* e = nullptr;
  Shown(d, p, e);
  EXPECT_EQ(e, g_button);
  EXPECT_EQ(MappedSheetKind(), SHEET_BUTTON);
  EXPECT_WINDOW_RULES();
  // Closed again from the same menu item.
  frame->Raise();
  PumpUntil([frame] { return frame->IsActive(); }, 2s);
  WhenMenuOpens(frame, {'g'});
  Key('T', wxMOD_ALT);
  EXPECT_TRUE(PumpUntil([] { return gallery::GetGalleryBrowser() == nullptr; }, 5s));
}

// Undo and redo from the keys, in the tree and on the canvas: after each
// the window shows what the view that has the keyboard selects.
TEST_F(FollowTheView, UndoAndRedoFollowTheView) {
  ASSERT_NE(g_button, nullptr);
  CCommandList* history = g_child->GetDocument()->GetCommandHistory();
  struct Row {
    const char* name;
    std::function<void()> focus;
  };
  const Row rows[] = {
      {"tree", [] { ClickItem(g_page); }},
      {"tree, on the page the undo removes",
       [] { ClickItem(g_device->GetPage(g_device->GetPageCount(false) - 1, false)); }},
      {"tree, on the device", [] { ClickItem(g_device); }},
      {"canvas", [] { ClickButtonOnCanvas(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.focus();
    const int done = history->GetDoneCount();
    for (int i = 0; i < 3 && history->GetDoneCount() > 0; ++i) {
      const int before = history->GetDoneCount();
      Key('Z', wxMOD_CONTROL);
      ASSERT_TRUE(PumpUntil([&] { return history->GetDoneCount() == before - 1; }, 5s))
          << "undo " << i;
      EXPECT_EQ(PropertiesWindowFault(), "") << "after undo " << i;
      EXPECT_WINDOW_RULES();
    }
    while (history->GetDoneCount() < done) {
      const int before = history->GetDoneCount();
      Key('Y', wxMOD_CONTROL);
      ASSERT_TRUE(PumpUntil([&] { return history->GetDoneCount() == before + 1; }, 5s)) << "redo";
      EXPECT_EQ(PropertiesWindowFault(), "") << "after redo to " << before + 1;
      EXPECT_WINDOW_RULES();
    }
  }
  Shot("follow-04-undo-redo");
}

// "Save Device to My Database" for a device without a model asks for it in
// the Device Model dialog; with the Device Functions window open, the
// dialog comes up above that window, not hidden under it.
TEST_F(FollowTheView, TheDeviceModelDialogComesUpAboveTheDeviceFunctionsWindow) {
  ASSERT_NE(g_device, nullptr);
  ASSERT_TRUE(g_device->GetDatabaseModel().empty());
  CMainFrame* frame = g_app->GetMainFrame();
  frame->Raise();
  PumpUntil([frame] { return frame->IsActive(); }, 2s);
  WhenMenuOpens(frame, {'f'});  // Device &functions
  Key('T', wxMOD_ALT);
  ASSERT_TRUE(PumpUntil(
      [] {
        return CDeviceFunctionsDlg::HasInstance() &&
               CDeviceFunctionsDlg::GetInstance()->IsVisible();
      },
      10s));
  CDeviceFunctionsDlg* functions = CDeviceFunctionsDlg::GetInstance();
  onscreen::CDialogWatch windows;
  bool asked = false;
  windows.Then<CSetDeviceModelDlg>([&](CSetDeviceModelDlg* dialog) {
    asked = true;
    Shot("follow-06-device-model");
    EXPECT_TRUE(TransientFor(dialog, functions)) << "not tied to the Device Functions window";
    EXPECT_TRUE(StackedAbove(dialog, functions)) << "under the Device Functions window";
    Key(WXK_ESCAPE);
  });
  // Save Device to My Data&base.
  WhenMenuOpens(Tree(), {'b'});
  ClickItem(g_device, wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(PumpUntil([&] { return asked && !windows.Waiting(); }, 20s));
  Pump(300ms);
  // The Device Functions window closed again from its menu item.
  frame->Raise();
  PumpUntil([frame] { return frame->IsActive(); }, 2s);
  WhenMenuOpens(frame, {'f'});
  Key('T', wxMOD_ALT);
  EXPECT_TRUE(PumpUntil([] { return !CDeviceFunctionsDlg::GetInstance()->IsVisible(); }, 10s));
}

// A status field selected on the system page, a new project from Ctrl+N
// and File > Close: the window shows the empty sheet where it stood.
TEST_F(FollowTheView, AStatusFieldANewProjectAndClose) {
  ASSERT_NE(g_child, nullptr);
  CDeviceElement* system = Model()->GetSystemDevicePtr();
  ASSERT_NE(system, nullptr);
  CPageElement* systemPage = nullptr;
  for (int i = 0; i < system->GetPageCount(false) && !systemPage; ++i)
    if (system->GetPage(i, false)->GetPageType() == PAGETYPE_SYSTEM)
      systemPage = system->GetPage(i, false);
  ASSERT_NE(systemPage, nullptr);
  const wxTreeItemId item = ItemOf(systemPage);
  ASSERT_TRUE(item.IsOk());
  Tree()->EnsureVisible(item);
  Pump();
  DoubleClickAt(Tree(), ItemPoint(Tree(), item));
  ASSERT_TRUE(PumpUntil([&] { return Canvas()->IsPageShown(systemPage); }, 5s));
  const int items = systemPage->GetItemCount(false);
  ClickTool(g_app->GetMainFrame()->GetObjectToolbox(), ID_TOOLBOX_ITEM_5);  // a time status field
  ASSERT_TRUE(PumpUntil([&] { return systemPage->GetItemCount(false) == items + 1; }, 5s));
  EXPECT_TRUE(
      PumpUntil([] { return Canvas()->GetPropertySelectionKind() == CANVASKIND_STATUSFIELD; }, 5s));
  EXPECT_TRUE(PumpUntil([] { return MappedSheetKind() == SHEET_EMPTY; }, 5s)) << MappedSheetKind();
  EXPECT_WINDOW_RULES();
  Shot("follow-05-status-field");

  // Ctrl+N, then the new project closed again with Ctrl+W.
  CMainFrame* frame = g_app->GetMainFrame();
  const std::size_t open = frame->GetChildFrames().size();
  {
    CReturnToModal chooser;
    Key('N', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == open + 1; }, 10s));
  }
  EXPECT_WINDOW_RULES();
  Shot("follow-06-new-project");
  Key('W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == open; }, 10s));
  EXPECT_WINDOW_RULES();

  // File > Close of the first project: its save question answered No.
  onscreen::CBoxAnswerer boxes;
  boxes.Then(onscreen::Mnemonic('N'));
  frame->Raise();
  PumpUntil([frame] { return frame->IsActive(); }, 2s);
  WhenMenuOpens(frame, {'c'});  // &Close
  Key('F', wxMOD_ALT);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().empty(); }, 20s));
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_TRUE(boxes.Seen()[0].closed) << boxes.Seen()[0].Whole();
  g_child = nullptr;
  g_button = nullptr;
  g_page = nullptr;
  g_device = nullptr;
  EXPECT_WINDOW_RULES();
  Shot("follow-07-closed");
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_follow_the_view_gui";
  program.home = "/tmp/kp-follow-gui";
  // A user who never moved the properties window.
  program.propertiesX = 0;
  program.propertiesY = 0;
  program.artifacts = KP_FOLLOW_ARTIFACTS;
  return editorgui::Main(argc, argv, program);
}
