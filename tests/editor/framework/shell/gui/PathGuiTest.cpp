// The editor's main path as a person walks it, on a virtual display: the
// product's own start-up in a fresh home folder, then only the pointer and
// the keyboard (X input events, so focus, activation and hit-testing happen
// as for a user) and what the windows show. A new project, a device inserted
// from the tree's context menu and labelled in the properties window, a page,
// a button from the object toolbox that the properties window follows when
// it is clicked, its label, size and a released image from the gallery; an
// action list built on the actions page (a code from the RC5 sheet, a delay,
// a code learnt from the remote, a jump to a second page), played in the
// simulator; Save As through the file chooser, close and reopen from the
// recent files; a download to the (virtual) remote whose binary is read
// back; and undo in a fresh project down to an empty page.
//
// The tests run in their order and build on each other; each saves a picture
// of the screen into the artifacts folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/radiobut.h>
#include <wx/toolbar.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>

#include <cctype>
#include <chrono>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef KP_HAVE_BINFORGE
#include "BinaryCheck.h"
#endif
#include "EditorGuiKit.h"
#include "GuiKit.h"
#include "WindowRules.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "dialogs/ircode/AliasDlg.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "dialogs/ircode/ProtocolSheet.h"
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/MainFrame.h"
#include "linkwell/BasicIrCode.h"
#include "linkwell/Conversions.h"
#include "linkwell/VirtualRemote.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/core/ActionListEditor.h"
#include "propertypages/ui/ActionPageWindows.h"
#include "propertypages/ui/PageWindows.h"
#include "propertypages/ui/SheetWindow.h"
#include "services/CommandIds.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"
#ifdef KP_HAVE_BINFORGE
#include "raycode/RayCode.h"
#endif
#ifdef KP_WITH_SIMULATOR
#include "simulator/ui/SimView.h"
#include "simulator/ui/SimulatorDlg.h"
#endif

using namespace editorgui;

namespace {

// What the steps share: the project window and what the user made in it.
CChildFrame* g_child = nullptr;
CDeviceElement* g_device = nullptr;
CPageElement* g_page = nullptr;
CButtonElement* g_button = nullptr;
wxTreeItemId g_deviceItem, g_pageItem;

// ---------------------------------------------------------------- input

// Keys for a chain of menus: each one is sent when the next menu has opened
// (a menu, then its submenu).
void WhenMenusOpen(wxWindow* window, std::vector<int> keys) {
  auto left = std::make_shared<std::vector<int>>(std::move(keys));
  window->Bind(wxEVT_MENU_OPEN, [window, left](wxMenuEvent& event) {
    event.Skip();
    if (left->empty()) return;
    const int key = left->front();
    left->erase(left->begin());
    window->CallAfter([key] {
      wxUIActionSimulator sim;
      sim.Char(key);
    });
  });
}

// ------------------------------------------------------------ reading

// How many properties windows are on the screen (one at most).
int ShownSheetCount() {
  int shown = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<CPropertiesSheetDialog*>(w); sheet && sheet->IsShown()) ++shown;
  return shown;
}

template <class T = wxWindow>
T* SheetControl(const char* name) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  if (!sheet) return nullptr;
  wxWindow* page = sheet->FindPageWindow(sheet->GetSheet().GetActivePageKind());
  return page ? dynamic_cast<T*>(wxWindow::FindWindowByName(name, page)) : nullptr;
}

CDeviceTreeWindow* Tree() { return dynamic_cast<CDeviceTreeWindow*>(g_child->GetDeviceTreePane()); }
CPageView* Canvas() { return dynamic_cast<CPageView*>(g_child->GetCanvasPane()); }

// What the properties window shows: the selection it read last.
void Shown(CDeviceElement*& device, CPageElement*& page, CDataElement*& element) {
  CPropSheetMgr::GetInstance()->GetSelection(device, page, element);
}

// The client point of an element's widget centre on the canvas.
wxPoint WidgetPoint(CDataElement* element) {
  CPageWidget* page = Canvas()->GetCurrentPageWidget();
  EXPECT_NE(page, nullptr);
  if (!page) return {};
  CWidget* widget = page->FindWidget(element);
  EXPECT_NE(widget, nullptr);
  if (!widget) return {};
  const tagCanvasRect w = widget->GetRect();
  const canvas::tagCanvasRect r =
      Canvas()->LogicalRectToClient({w.x, w.y, w.width, w.height});
  return {r.x + r.width / 2, r.y + r.height / 2};
}

CDataManager* Model() { return g_child->GetDocument()->GetDataManager(); }

// The properties window shows what the canvas has selected.
bool ShowsCanvasSelection() {
  CDeviceElement* d = nullptr;
  CPageElement* p = nullptr;
  CDataElement* selected = nullptr;
  Canvas()->GetSelection(d, p, selected);
  CDeviceElement* sd = nullptr;
  CPageElement* sp = nullptr;
  CDataElement* shown = nullptr;
  Shown(sd, sp, shown);
  const int kind = ChooseCanvasSheet(Canvas()->GetPropertySelectionKind(), p, selected).kind;
  return sp == p && shown == selected && ShownSheetKind() == kind;
}

// ------------------------------------------------------------------ steps

// After every step the properties window shows the selection of the active
// view, and no window stands past the screen's edge or over the menus.
class EditorPath : public ::testing::Test {
 protected:
  void TearDown() override {
    const std::string fault = WindowRulesFault();
    if (!fault.empty())
      Shot(std::string("fail-rules-") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    EXPECT_EQ(fault, "");
  }
};

TEST_F(EditorPath, NewProjectFromTheToolBar) {
  CMainFrame* frame = g_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->GetChildFrames().empty());
  // The main tool bar as the program starts: no project tools yet.
  wxAuiToolBar* bar = frame->GetMainToolBar();
  const int download = CommandToMenuId(ID_FILE_DOWNLOAD);
  EXPECT_EQ(bar->GetToolIndex(download), wxNOT_FOUND);
  EXPECT_EQ(bar->GetToolIndex(wxID_SAVE), wxNOT_FOUND);
  ClickTool(bar, wxID_NEW);  // the toolkit's id for New
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == 1; }));
  g_child = frame->GetChildFrames()[0];
  ASSERT_NE(Tree(), nullptr);
  ASSERT_NE(Canvas(), nullptr);
  // The project window brought the project tool bar, every tool of it on
  // the screen.
  EXPECT_NE(bar->GetToolIndex(download), wxNOT_FOUND);
  EXPECT_NE(bar->GetToolIndex(wxID_SAVE), wxNOT_FOUND);
  const wxRect last = bar->GetToolRect(bar->FindToolByIndex(bar->GetToolCount() - 1)->GetId());
  EXPECT_FALSE(last.IsEmpty());
  EXPECT_LE(last.GetRight(), bar->GetClientSize().x) << "the bar cuts its last tool";
  Shot("01-new-project");
}

TEST_F(EditorPath, InsertADeviceFromTheTreeMenuAndLabelItInThePropertiesWindow) {
  ASSERT_NE(g_child, nullptr);
  CDeviceTreeWindow* tree = Tree();
  // The properties window, from its key in the tree.
  ClickAt(tree, ItemPoint(tree, tree->GetFirstVisibleItem()));
  Key(WXK_F7);
  ASSERT_TRUE(PumpUntil([] { return ShownSheet() != nullptr; }, 5s));
  // The system device's sheet, the tallest, whole on the screen.
  EXPECT_EQ(WindowRulesFault(), "");

  const int devices = Model()->GetDeviceCountEx(false);
  WhenMenuOpens(tree, {'v'});  // Insert De&vice
  ClickAt(tree, ItemPoint(tree, tree->GetFirstVisibleItem()), wxMOUSE_BTN_RIGHT);
  Shot("02a-device-menu");
  ASSERT_TRUE(PumpUntil([&] { return Model()->GetDeviceCountEx(false) == devices + 1; }, 5s));
  // The new device is selected and the window shows it.
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_DEVICE; }, 5s)) << ShownSheetKind();
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  Shown(g_device, page, element);
  ASSERT_NE(g_device, nullptr);
  g_deviceItem = tree->GetSelection();
  ASSERT_TRUE(g_deviceItem.IsOk());

  ClickTab(PAGEKIND_LABEL);
  auto* label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(label, nullptr);
  TypeInto(label, "Living room TV");
  Shot("02-device-label-typed");

  // A page for it, from the device's menu; the typed label is submitted
  // when the selection moves on.
  const int pages = g_device->GetPageCount(false);
  WhenMenuOpens(tree, {'g'});  // Insert Pa&ge
  ClickAt(tree, ItemPoint(tree, g_deviceItem), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return g_device->GetPageCount(false) == pages + 1; }, 5s));
  EXPECT_EQ(g_device->GetLabel(), "Living room TV");
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_PAGE; }, 5s)) << ShownSheetKind();
  CDeviceElement* device = nullptr;
  Shown(device, g_page, element);
  ASSERT_NE(g_page, nullptr);
  EXPECT_EQ(device, g_device);
  g_pageItem = tree->GetSelection();
  Shot("03-page-inserted");
}

TEST_F(EditorPath, AButtonFromTheToolboxAndThePropertiesWindowFollowsTheCanvas) {
  ASSERT_NE(g_page, nullptr);
  CDeviceTreeWindow* tree = Tree();
  // The page opens on the canvas with a double-click on its tree item.
  DoubleClickAt(tree, ItemPoint(tree, g_pageItem));
  ASSERT_TRUE(PumpUntil([] { return Canvas()->IsPageShown(g_page); }, 5s));

  // The object toolbox from the View menu, then its button tool.
  CMainFrame* frame = g_app->GetMainFrame();
  if (!frame->IsBarShown(frame->GetObjectToolbox())) {
    WhenMenuOpens(frame, {'o'});  // &Object toolbox
    Key('V', wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return frame->IsBarShown(frame->GetObjectToolbox()); }, 5s));
  }
  const int items = g_page->GetItemCount(false);
  ClickTool(frame->GetObjectToolbox(), ID_INSERT_BUTTON);
  ASSERT_TRUE(PumpUntil([&] { return g_page->GetItemCount(false) == items + 1; }, 5s));
  g_button = dynamic_cast<CButtonElement*>(g_page->GetItem(items, false));
  ASSERT_NE(g_button, nullptr);
  // The inserted button is selected: the window shows the button's sheet.
  EXPECT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_BUTTON; }, 5s)) << ShownSheetKind();
  Shot("04-button-inserted");

  // The tree again, then a click on the button on the canvas.
  ClickAt(tree, ItemPoint(tree, g_pageItem));
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_PAGE; }, 5s)) << ShownSheetKind();
  ClickAt(Canvas(), WidgetPoint(g_button));
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_BUTTON; }, 5s)) << ShownSheetKind();
  Shot("05-button-clicked");
}

TEST_F(EditorPath, TheButtonsLabelSizeAndGalleryImage) {
  ASSERT_NE(g_button, nullptr);
  ASSERT_EQ(ShownSheetKind(), SHEET_BUTTON);
  ClickTab(PAGEKIND_LABEL);
  auto* label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(label, nullptr);
  TypeInto(label, "Play");
  // Another tab submits what was typed.
  ClickTab(PAGEKIND_DIMENSIONS);
  EXPECT_EQ(g_button->GetLabel(), "Play");
  // The new button wears the gallery's default pictures: its size follows
  // them, and the size fields say so.
  ASSERT_NE(g_button->GetImageSource(), nullptr);
  auto* width = SheetControl<wxTextCtrl>("dimension_width");
  auto* height = SheetControl<wxTextCtrl>("dimension_height");
  ASSERT_TRUE(width && height);
  const tagDimension pictured = g_button->GetItemDimension();
  TypeInto(height, "48");
  Key(WXK_TAB);
  EXPECT_EQ(g_button->GetItemDimension().height, pictured.height);
  EXPECT_FALSE(height->IsEditable());
  EXPECT_FALSE(width->IsEditable());
  // A field that takes no typing does not look like one that does.
  auto* x = SheetControl<wxTextCtrl>("dimension_x");
  ASSERT_NE(x, nullptr);
  EXPECT_NE(height->GetBackgroundColour(), x->GetBackgroundColour());
  EXPECT_NE(width->GetBackgroundColour(), x->GetBackgroundColour());
  EXPECT_FALSE(height->GetToolTipText().empty());
  Shot("06a-size-follows-the-picture");

  // Without its pictures the button takes a typed width and height.
  ClickTab(PAGEKIND_APPEARANCE);
  ClickOn(SheetControl<wxButton>(pagectl::REMOVE_RELEASED));
  ClickOn(SheetControl<wxButton>("remove_pressed"));
  ASSERT_TRUE(PumpUntil([] { return !g_button->GetImageSource() && !g_button->GetImagePressedSource(); }, 5s));
  ClickTab(PAGEKIND_DIMENSIONS);
  width = SheetControl<wxTextCtrl>("dimension_width");
  height = SheetControl<wxTextCtrl>("dimension_height");
  ASSERT_TRUE(width && height);
  EXPECT_TRUE(height->IsEditable());
  EXPECT_EQ(height->GetBackgroundColour(), SheetControl<wxTextCtrl>("dimension_x")->GetBackgroundColour());
  TypeInto(width, "150");
  Key(WXK_TAB);  // leaving the field submits it
  EXPECT_TRUE(PumpUntil([] { return g_button->GetItemDimension().width == 150; }, 5s))
      << g_button->GetItemDimension().ToString();
  TypeInto(height, "48");
  Key(WXK_TAB);
  EXPECT_TRUE(PumpUntil([] { return g_button->GetItemDimension().height == 48; }, 5s))
      << g_button->GetItemDimension().ToString();
  EXPECT_EQ(g_button->GetItemDimension().width, 150);
  EXPECT_EQ(height->GetValue(), wxString("48"));
  Shot("06-label-and-size");

  // The released image from the gallery's picker: its first picture.
  ClickTab(PAGEKIND_APPEARANCE);
  auto* gallery = SheetControl<wxButton>(pagectl::GALLERY_RELEASED);
  ASSERT_NE(gallery, nullptr);
  ASSERT_TRUE(gallery->IsEnabled());
  bool picked = false;
  Meet("Gallery", [&picked](wxDialog* picker) {
    wxVListBox* list = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        if (!list) list = dynamic_cast<wxVListBox*>(c);
        find(c);
      }
    };
    find(picker);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() > 0; }, 10s));
    ClickAt(list, {20, 10});
    ASSERT_TRUE(PumpUntil([&] { return list->GetSelection() == 0; }, 5s));
    Shot("07-gallery-picker");
    ClickOn(picker->FindWindow(wxID_OK));
    picked = true;
  });
  ClickOn(gallery);
  ASSERT_TRUE(PumpUntil([&] { return picked; }, 20s));
  ASSERT_TRUE(PumpUntil([] { return g_button->GetImageSource() != nullptr; }, 5s));
  Shot("08-gallery-image");
}

// The invariant behind every row: the properties window shows what the
// canvas has selected, whichever way the selection changed. Each row starts
// with the tree as the view the window follows (its page item clicked).
TEST_F(EditorPath, EveryWayTheCanvasSelectionChangesReachesThePropertiesWindow) {
  ASSERT_NE(g_button, nullptr);
  CDeviceTreeWindow* tree = Tree();
  CPageView* canvas = Canvas();
  auto showsCanvasSelection = [&] {
    CDeviceElement* d = nullptr;
    CPageElement* p = nullptr;
    CDataElement* selected = nullptr;
    canvas->GetSelection(d, p, selected);
    CDeviceElement* sd = nullptr;
    CPageElement* sp = nullptr;
    CDataElement* shown = nullptr;
    Shown(sd, sp, shown);
    const int kind = ChooseCanvasSheet(canvas->GetPropertySelectionKind(), p, selected).kind;
    return sp == p && shown == selected && ShownSheetKind() == kind;
  };
  auto press = [](int code, int modifiers) { return [=] { Key(code, modifiers); }; };
  struct Row {
    const char* name;
    std::vector<std::function<void()>> steps;  // each ends with the window checked
  };
  auto clickButton = [] { ClickAt(Canvas(), WidgetPoint(g_button)); };
  const Row rows[] = {
      {"a click on the button", {clickButton}},
      {"Select None from its key, then a click", {clickButton, press('A', wxMOD_CONTROL | wxMOD_SHIFT), clickButton}},
      {"a double-click on the button", {[] { DoubleClickAt(Canvas(), WidgetPoint(g_button)); }}},
      {"F7 hides the window and F7 shows it again",
       {clickButton, [] {
          Key(WXK_F7);
          Key(WXK_F7);
        }}},
      {"Select All, then Select Next and Previous from their keys",
       {clickButton, press('A', wxMOD_CONTROL), press('.', wxMOD_CONTROL),
        press(',', wxMOD_CONTROL)}},
      {"Copy and Paste, Undo and Redo from their keys",
       {clickButton, press('C', wxMOD_CONTROL), press('V', wxMOD_CONTROL),
        press('Z', wxMOD_CONTROL), press('Y', wxMOD_CONTROL)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClickAt(tree, ItemPoint(tree, g_pageItem));
    ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_PAGE; }, 5s)) << ShownSheetKind();
    int step = 0;
    for (const auto& act : row.steps) {
      act();
      if (!PumpUntil(showsCanvasSelection, 5s)) Shot(std::string("fail-") + row.name);
      EXPECT_TRUE(showsCanvasSelection())
          << "after step " << step << ": canvas kind " << canvas->GetPropertySelectionKind()
          << ", sheet " << ShownSheetKind();
      ++step;
    }
  }
  Shot("09-selection-ways");
  // F7 in the properties window: the canvas selects its next item and the
  // window shows it.
  clickButton();
  ASSERT_TRUE(PumpUntil(showsCanvasSelection, 5s));
  CDeviceElement* d = nullptr;
  CPageElement* p = nullptr;
  CDataElement* before = nullptr;
  Shown(d, p, before);
  ClickTab(PAGEKIND_LABEL);
  ClickOn(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT));
  Key(WXK_F7);
  EXPECT_TRUE(PumpUntil([&] {
    CDeviceElement* sd = nullptr;
    CPageElement* sp = nullptr;
    CDataElement* shown = nullptr;
    Shown(sd, sp, shown);
    return shown != before && showsCanvasSelection();
  }, 5s));
}

// ------------------------------------------------------- the action list

// The tree item whose text starts with the given text.
wxTreeItemId FindTreeItem(wxTreeCtrl* tree, wxTreeItemId from, const wxString& text) {
  if (!from.IsOk()) return {};
  if (from != tree->GetRootItem() && tree->GetItemText(from).StartsWith(text)) return from;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
       c = tree->GetNextChild(from, cookie))
    if (wxTreeItemId f = FindTreeItem(tree, c, text); f.IsOk()) return f;
  return {};
}


wxToolBar* ActionToolBar() { return SheetControl<wxToolBar>(actionctl::TOOLBAR); }
wxTreeCtrl* ActionTree() { return SheetControl<wxTreeCtrl>(actionctl::TREE); }

int ActionTreeCount() {
  wxTreeCtrl* tree = ActionTree();
  return tree ? static_cast<int>(tree->GetChildrenCount(tree->GetRootItem(), false)) : -1;
}

// A click on a tool of the actions page's bar, with Shift held when asked
// (a dialog it opens lets Shift go first).
void ClickActionTool(int id, bool shift = false) {
  wxToolBar* bar = ActionToolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->GetToolEnabled(id)) << id;
  const wxPoint at = guikit::Tools().Find(bar, id);
  ASSERT_GE(at.x, 0) << "tool " << id << " not found on the bar";
  MoveTo(bar, at);
  wxUIActionSimulator sim;
  if (shift) {
    sim.KeyDown(WXK_SHIFT);
    Pump(50ms);
  }
  sim.MouseClick();
  // The key stays down until the click has been handled.
  Pump();
  if (shift) {
    sim.KeyUp(WXK_SHIFT);
    Pump();
  }
}

template <class T>
T* DialogControl(wxWindow* dialog, int id) {
  return dynamic_cast<T*>(dialog->FindWindow(id));
}

// The IR code dialog on its own-code side.
void ChooseOwnCode(wxDialog* d) {
  auto* own = DialogControl<wxRadioButton>(d, IDC_IR_MODE_OWN);
  ASSERT_NE(own, nullptr);
  if (!own->GetValue()) ClickOn(own);
  ASSERT_TRUE(PumpUntil([&] { return own->GetValue() && d->FindWindow(IDC_IR_LEARN)->IsShownOnScreen(); }, 5s));
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr const char* kLearnt = "0000 0073 0000 0001 0020 0abc";
constexpr const char* kRc5 = "5000 0000 0000 0001 0005 000C";
constexpr int kDelayMs = 1500;

CPageElement* g_page2 = nullptr;
fs::path g_saved;

// The canvas's page widget that shows an element.
CPageWidget* PageWidgetOf(CDataElement* element) {
  for (int i = 0; i < Canvas()->GetPageCount(); ++i)
    if (CPageWidget* page = Canvas()->GetPageWidget(i); page && page->FindWidget(element))
      return page;
  return nullptr;
}

// A point of the element where nothing above it covers it, in canvas units.
tagPosition OwnPoint(CDataElement* element) {
  CPageWidget* page = PageWidgetOf(element);
  if (!page) return {-1, -1};
  CWidget* widget = page->FindWidget(element);
  const int index = page->IndexOfChild(widget);
  if (index < 0) return {-1, -1};
  auto covered = [&](const tagPosition& p) {
    for (int j = index + 1; j < page->GetChildCount(); ++j) {
      CWidget* above = page->GetChild(j);
      if (above->GetWidgetType() != WIDGET_MULSEL && above->HitTest(p)) return true;
    }
    return false;
  };
  const tagCanvasRect r = widget->GetRect();
  for (int dy = r.height / 2; dy < r.height; dy += 3)
    for (int dx = r.width / 2; dx < r.width; dx += 3)
      for (tagPosition p : {tagPosition{r.x + dx, r.y + dy}, tagPosition{r.x + r.width - dx, r.y + r.height - dy}})
        if (widget->HitTest(p) && !covered(p)) return p;
  return {-1, -1};
}

wxPoint CanvasPoint(tagPosition p) {
  const canvas::tagCanvasRect r = Canvas()->LogicalRectToClient({p.x, p.y, 1, 1});
  return {r.x, r.y};
}

// A point of the shown page where no item lies.
wxPoint FreeCanvasPoint(CPageWidget* page = nullptr) {
  if (!page) page = Canvas()->GetCurrentPageWidget();
  const wxSize client = Canvas()->GetClientSize();
  if (page) {
    const tagCanvasRect r = page->GetRect();
    for (int y = r.y + r.height - 10; y > r.y; y -= 10)
      for (int x = r.x + r.width - 10; x > r.x; x -= 10) {
        if (page->GetWidgetAt(tagPosition{x, y})) continue;
        const wxPoint c = CanvasPoint({x, y});
        if (c.x > 2 && c.y > 2 && c.x < client.x - 2 && c.y < client.y - 2) return c;
      }
  }
  ADD_FAILURE() << "no free point on the page";
  return {};
}

void ClickButtonOnCanvas() {
  const tagPosition at = OwnPoint(g_button);
  ASSERT_GE(at.x, 0);
  // Nothing selected first: a click on a member of a multiple selection
  // keeps the whole selection.
  ClickAt(Canvas(), FreeCanvasPoint(PageWidgetOf(g_button)));
  ClickAt(Canvas(), CanvasPoint(at));
  ASSERT_TRUE(PumpUntil([] {
    CDeviceElement* d = nullptr;
    CPageElement* p = nullptr;
    CDataElement* e = nullptr;
    Shown(d, p, e);
    return ShownSheetKind() == SHEET_BUTTON && e == g_button;
  }, 5s)) << [] {
    CDeviceElement* d = nullptr;
    CPageElement* p = nullptr;
    CDataElement* e = nullptr;
    Canvas()->GetSelection(d, p, e);
    Shot("fail-button-click");
    std::string shown;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* sheet = dynamic_cast<CPropertiesSheetDialog*>(w)) {
        const int k = sheet->GetSheet().GetKind();
        shown += std::to_string(k) + (sheet->IsShown() ? "s" : "h") +
                 (CPropSheetMgr::GetInstance()->GetSheet(k) && CPropSheetMgr::GetInstance()->GetSheet(k)->GetWindow() == static_cast<ISheetWindow*>(sheet) ? "m " : "o ");
      }
    CPropertiesPropSheet* current = CPropSheetMgr::GetInstance()->GetCurrentSheet();
    return "shown sheets " + shown + ", current " + std::to_string(current ? current->GetKind() : -1) +
           ", sheet " + std::to_string(ShownSheetKind()) + ", canvas kind " +
           std::to_string(Canvas()->GetPropertySelectionKind()) + ", canvas has the button " +
           std::to_string(e == g_button);
  }();
}

TEST_F(EditorPath, AnActionListFromTheActionsPage) {
  ASSERT_NE(g_button, nullptr);
  CDeviceTreeWindow* tree = Tree();
  // The page the jump goes to, from the device's menu.
  const int pages = g_device->GetPageCount(false);
  WhenMenuOpens(tree, {'g'});  // Insert Pa&ge
  ClickAt(tree, ItemPoint(tree, g_deviceItem), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return g_device->GetPageCount(false) == pages + 1; }, 5s));
  g_page2 = g_device->GetPage(pages, false);
  ASSERT_NE(g_page2, nullptr);
  ASSERT_NE(g_page2, g_page);

  // The button again: its page on the canvas, then a click on it.
  DoubleClickAt(tree, ItemPoint(tree, g_pageItem));
  ASSERT_TRUE(PumpUntil([] { return Canvas()->IsPageShown(g_page); }, 5s));
  // The copy pasted earlier lies exactly over it: clicked and deleted.
  for (int round = 0; round < 3 && OwnPoint(g_button).x < 0; ++round) {
    const int items = g_page->GetItemCount(false);
    ClickAt(Canvas(), WidgetPoint(g_button));
    CDeviceElement* d = nullptr;
    CPageElement* p = nullptr;
    CDataElement* top = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      Canvas()->GetSelection(d, p, top);
      return top != nullptr;
    }, 5s));
    ASSERT_NE(top, g_button);
    Key(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return g_page->GetItemCount(false) == items - 1; }, 5s));
  }
  ClickButtonOnCanvas();
  // The sheet shown when the copy went is gone from the screen.
  EXPECT_EQ(ShownSheetCount(), 1);
  ClickTab(PAGEKIND_ACTIONS);
  ASSERT_NE(ActionTree(), nullptr);
  const int before = ActionTreeCount();
  ASSERT_EQ(before, 0);

  // 1. An IR code from the RC5 sheet of the IR code dialog.
  bool done = false;
  Meet("IR Code", [&done](wxDialog* d) {
    ChooseOwnCode(d);
    Meet("IR Code from Protocol Values", [](wxDialog* sheet) {
      ASSERT_NE(dynamic_cast<CRcCodePropSheet*>(sheet), nullptr);
      ClickOn(sheet->FindWindow(IDC_RC5));
      TypeInto(sheet->FindWindow(IDC_RC_SYSTEM), "5");
      TypeInto(sheet->FindWindow(IDC_RC_COMMAND), "12");
      Shot("10-rc5-sheet");
      ClickOn(sheet->FindWindow(wxID_OK));
    });
    ClickOn(d->FindWindow(IDC_IR_PROTOCOL));
    auto* code = DialogControl<wxTextCtrl>(d, IDC_IR_CODE);
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return code->GetValue() == kRc5; }, 5s)) << code->GetValue();
    Shot("11-ir-code-dialog");
    ClickOn(d->FindWindow(wxID_OK));
    done = true;
  });
  ClickActionTool(ID_ACTION_INSERT_IRCODE);
  ASSERT_TRUE(PumpUntil([&] { return done && ActionTreeCount() == 1; }, 20s)) << ActionTreeCount();

  // 2. A delay: with Shift held the delay dialog asks for its length.
  done = false;
  Meet("Delay", [&done](wxDialog* d) {
    wxUIActionSimulator().KeyUp(WXK_SHIFT);
    auto* edit = DialogControl<wxTextCtrl>(d, IDC_DELAY_EDIT);
    ASSERT_NE(edit, nullptr);
    TypeInto(edit, "1.5");
    ClickOn(d->FindWindow(wxID_OK));
    done = true;
  });
  ClickActionTool(ID_ACTION_INSERT_DELAY, true);
  ASSERT_TRUE(PumpUntil([&] { return done && ActionTreeCount() == 2; }, 20s)) << ActionTreeCount();

  // 3. A code learnt from the remote: the remote has one waiting.
  const fs::path remote = g_work / "Remote";
  fs::create_directories(remote);
  std::ofstream(remote / linkwell::LW_LEARN_QUEUE_FILE) << kLearnt << "\n";
  CBasicIrCode learnt;
  ASSERT_TRUE(learnt.FromString(kLearnt));
  done = false;
  Meet("IR Code", [&](wxDialog* d) {
    ChooseOwnCode(d);
    ClickOn(d->FindWindow(IDC_IR_LEARN));
    auto* code = DialogControl<wxTextCtrl>(d, IDC_IR_CODE);
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return code->GetValue() == Upper(learnt.ToString()); }, 20s))
        << code->GetValue();
    ClickOn(d->FindWindow(wxID_OK));
    done = true;
  });
  ClickActionTool(ID_ACTION_INSERT_IRCODE);
  ASSERT_TRUE(PumpUntil([&] { return done && ActionTreeCount() == 3; }, 30s)) << ActionTreeCount();

  // 4. A jump to the second page, chosen in the target tree.
  done = false;
  Meet("Jump", [&done](wxDialog* d) {
    auto* targets = DialogControl<wxTreeCtrl>(d, IDC_ALIAS_TREE);
    ASSERT_NE(targets, nullptr);
    // Under the device, the last of its pages (both are "New Page").
    const wxTreeItemId device =
        FindTreeItem(targets, targets->GetRootItem(), wxString::FromUTF8(g_device->GetLabel()));
    ASSERT_TRUE(device.IsOk());
    if (!targets->IsExpanded(device)) {
      ClickAt(targets, ItemPoint(targets, device));
      Key(WXK_RIGHT);
      PumpUntil([&] { return targets->IsExpanded(device); }, 2s);
    }
    wxTreeItemId item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = targets->GetFirstChild(device, cookie); c.IsOk();
         c = targets->GetNextChild(device, cookie))
      if (targets->GetItemText(c).StartsWith(wxString::FromUTF8(g_page2->GetLabel()))) item = c;
    ASSERT_TRUE(item.IsOk()) << g_page2->GetLabel();
    ClickAt(targets, ItemPoint(targets, item));
    ASSERT_TRUE(PumpUntil([&] { return targets->GetSelection() == item; }, 5s));
    Shot("12-jump-target");
    ClickOn(d->FindWindow(wxID_OK));
    done = true;
  });
  ClickActionTool(ID_ACTION_INSERT_JUMP);
  ASSERT_TRUE(PumpUntil([&] { return done && ActionTreeCount() == 4; }, 20s)) << ActionTreeCount();
  Shot("13-action-list");

  // Another tab commits the list.
  ClickTab(PAGEKIND_LABEL);
  CActionListProperty* list = g_button->GetActionList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetActionCount(), 4);
  auto* first = dynamic_cast<CIrAction*>(list->GetAction(0));
  auto* delay = dynamic_cast<CDelayAction*>(list->GetAction(1));
  auto* second = dynamic_cast<CIrAction*>(list->GetAction(2));
  auto* jump = dynamic_cast<CAliasAction*>(list->GetAction(3));
  ASSERT_TRUE(first && delay && second && jump);
  CBasicIrCode rc5;
  ASSERT_TRUE(rc5.FromString(kRc5));
  EXPECT_EQ(first->GetIrCode(), rc5);
  EXPECT_EQ(delay->GetDelay(), kDelayMs);
  EXPECT_EQ(second->GetIrCode(), learnt);
  EXPECT_EQ(jump->GetTargetPage(), g_page2);
}

#ifdef KP_WITH_SIMULATOR
// The simulator from the canvas's menu, on the button's page: a press
// plays the list, and the page changes once the delay has passed.
TEST_F(EditorPath, TheSimulatorPlaysTheButton) {
  ASSERT_NE(g_page2, nullptr);
  ASSERT_TRUE(Canvas()->IsPageShown(g_page));
  // Where the button shows on the remote's screen: the same point of the
  // page, without the page's place on the canvas.
  tagPosition press = OwnPoint(g_button);
  ASSERT_GE(press.x, 0);
  const tagCanvasRect pageRect = PageWidgetOf(g_button)->GetRect();
  press.x -= pageRect.x;
  press.y -= pageRect.y;
  ASSERT_TRUE(press.x >= 0 && press.y >= 0 && press.x < 640 && press.y < 480)
      << press.x << "," << press.y;
  bool played = false;
  std::chrono::milliseconds took{};
  Meet("Simulator", [&](wxDialog* d) {
    auto* simulator = dynamic_cast<CSimulatorDlg*>(d);
    ASSERT_NE(simulator, nullptr);
    CSimView* view = simulator->GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCurrentPage(), g_page);
    Pump(300ms);
    Shot("14-simulator");
    const wxSize size = view->GetClientSize();
    MoveTo(view, {press.x * size.x / 640, press.y * size.y / 480});
    const auto start = std::chrono::steady_clock::now();
    wxUIActionSimulator().MouseClick();
    Pump(100ms);
    // Still the button's page while the delay runs.
    Pump(std::chrono::milliseconds(kDelayMs / 2));
    EXPECT_EQ(view->GetCurrentPage(), g_page);
    ASSERT_TRUE(PumpUntil([&] { return view->GetCurrentPage() == g_page2; }, 10s));
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    Pump(300ms);
    Shot("15-simulator-jumped");
    Key(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !d->IsModal(); }, 5s));
    played = true;
  });
  WhenMenuOpens(Canvas(), {'s'});  // &Simulator
  ClickAt(Canvas(), FreeCanvasPoint(PageWidgetOf(g_button)), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return played; }, 30s));
  EXPECT_GE(took.count(), kDelayMs);
}
#endif

// What the project holds, to compare after a reopen and in the binary.
struct tagButtonFacts {
  int device = -1, page = -1, item = -1, target = -1;
  std::string label;
  tagDimension size{};
  std::vector<std::uint8_t> image;
  std::vector<int> kinds;
  std::vector<std::string> codes;
  int delay = 0;
};
tagButtonFacts g_facts;

int IndexOf(CDataManager* model, CDeviceElement* device) {
  for (int i = 0; i < model->GetDeviceCountEx(false); ++i)
    if (model->GetDeviceAt(i, false) == device) return i;
  return -1;
}

tagButtonFacts FactsOf(CDataManager* model, CDeviceElement* device, CPageElement* page,
                       CButtonElement* button, CPageElement* target) {
  tagButtonFacts f;
  f.device = IndexOf(model, device);
  for (int i = 0; i < device->GetPageCount(false); ++i) {
    if (device->GetPage(i, false) == page) f.page = i;
    if (device->GetPage(i, false) == target) f.target = i;
  }
  for (int i = 0; i < page->GetItemCount(false); ++i)
    if (page->GetItem(i, false) == button) f.item = i;
  f.label = button->GetLabel();
  f.size = button->GetItemDimension();
  if (button->GetImageSource()) f.image = button->GetImageSource()->GetBytes();
  if (CActionListProperty* list = button->GetActionList())
    for (int i = 0; i < list->GetActionCount(); ++i) {
      CActionProperty* a = list->GetAction(i);
      f.kinds.push_back(a->GetKind());
      if (auto* ir = dynamic_cast<CIrAction*>(a)) f.codes.push_back(ir->GetIrCode().ToString());
      if (auto* d = dynamic_cast<CDelayAction*>(a)) f.delay = d->GetDelay();
    }
  return f;
}

TEST_F(EditorPath, SaveAsCloseAndReopenKeepTheButton) {
  ASSERT_NE(g_page2, nullptr);
  CEditorDoc* doc = g_child->GetDocument();
  g_facts = FactsOf(Model(), g_device, g_page, g_button, g_page2);
  ASSERT_EQ(g_facts.kinds.size(), 4u);
  // The main window takes the keyboard with a click on the page.
  ClickAt(Canvas(), FreeCanvasPoint());
  // The name typed into the save chooser, in the folder it shows.
  const std::size_t choosers = g_choosers->Seen().size();
  g_choosers->Then(onscreen::TypePath("livingroom"));
  Key('S', wxMOD_CONTROL | wxMOD_SHIFT);
  ASSERT_TRUE(g_choosers->WaitFor(choosers + 1)) << "no file chooser was answered";
  EXPECT_TRUE(g_choosers->Seen().back().save);
  const bool chose = g_choosers->Seen().back().closed;
  ASSERT_TRUE(PumpUntil([&] { return chose && !doc->NeedsSaveAs() && !doc->GetPathName().empty(); }, 20s));
  g_saved = doc->GetPathName();
  EXPECT_EQ(g_saved.filename(), "livingroom.jvf");
  ASSERT_TRUE(fs::exists(g_saved));
  EXPECT_FALSE(doc->IsModified());

  // Closed from its key, opened again from the recent files.
  CMainFrame* frame = g_app->GetMainFrame();
  Key('W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().empty(); }, 10s));
  g_child = nullptr;
  g_button = nullptr;
  g_page = g_page2 = nullptr;
  g_device = nullptr;
  frame->Raise();
  Pump();
  WhenMenusOpen(frame, {'f', '1'});  // Recent &files, the first
  Key('F', wxMOD_ALT);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == 1; }, 10s));
  g_child = frame->GetChildFrames()[0];
  EXPECT_EQ(g_child->GetDocument()->GetPathName(), g_saved.string());
  CDataManager* model = Model();
  ASSERT_GE(g_facts.device, 0);
  ASSERT_LT(g_facts.device, model->GetDeviceCountEx(false));
  g_device = model->GetDeviceAt(g_facts.device, false);
  EXPECT_EQ(g_device->GetLabel(), "Living room TV");
  g_page = g_device->GetPage(g_facts.page, false);
  g_page2 = g_device->GetPage(g_facts.target, false);
  ASSERT_TRUE(g_page && g_page2);
  g_button = dynamic_cast<CButtonElement*>(g_page->GetItem(g_facts.item, false));
  ASSERT_NE(g_button, nullptr);
  const tagButtonFacts again = FactsOf(model, g_device, g_page, g_button, g_page2);
  EXPECT_EQ(again.label, "Play");
  EXPECT_EQ(again.label, g_facts.label);
  EXPECT_EQ(again.size.width, g_facts.size.width);
  EXPECT_EQ(again.size.height, g_facts.size.height);
  EXPECT_FALSE(again.image.empty());
  EXPECT_TRUE(again.image == g_facts.image);
  EXPECT_EQ(again.kinds, g_facts.kinds);
  EXPECT_EQ(again.codes, g_facts.codes);
  EXPECT_EQ(again.delay, kDelayMs);
  auto* jump = dynamic_cast<CAliasAction*>(g_button->GetActionList()->GetAction(3));
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->GetTargetPage(), g_page2);
  Shot("17-reopened");
}

#ifdef KP_HAVE_BINFORGE
std::vector<std::uint8_t> EcfOf(const std::string& text) {
  std::vector<std::uint8_t> inBuf(RAYCODE_OUTPUT_ROOM), outBuf(RAYCODE_OUTPUT_ROOM);
  IrData in{0, 0, inBuf.data()}, out{0, 0, outBuf.data()};
  if (ConvertFromString(text.c_str(), &in) != RAYCODE_OK) return {};
  if (ConvertToECF(&in, &out) != RAYCODE_OK) return {};
  return std::vector<std::uint8_t>(outBuf.begin(), outBuf.begin() + out.len);
}

std::string TextRecord(const std::vector<std::uint8_t>& image, std::uint32_t at) {
  if (at == 0 || bftest::Get16(image, at) != 100) return "<no text>";
  const std::uint32_t length = bftest::Get16(image, at + 4);
  if (length == 0 || at + 12 + length > image.size()) return "";
  return std::string(image.begin() + at + 12, image.begin() + at + 12 + length - 1);
}

TEST_F(EditorPath, DownloadToTheRemoteCarriesTheButton) {
  ASSERT_NE(g_button, nullptr);
  ASSERT_EQ(g_facts.kinds.size(), 4u);
  const fs::path binary = g_work / "Remote" / linkwell::LW_REMOTE_BINARY;
  fs::remove(binary);
  const std::size_t messages = BoxMark();
  Answer(onscreen::Return());
  ClickTool(g_app->GetMainFrame()->GetMainToolBar(), CommandToMenuId(ID_FILE_DOWNLOAD));
  ASSERT_TRUE(WaitForBoxes(messages, 1, 60s));
  ASSERT_TRUE(fs::exists(binary)) << BoxesSince(messages).back().Whole();
  Shot("18-downloaded");
  const std::vector<std::uint8_t> image = bftest::ReadFile(binary.string());
  const bftest::CheckReport report = bftest::CheckImage(image, nullptr);
  EXPECT_TRUE(report.ok()) << report.text();
  // The button with the list: the one labelled as typed.
  std::uint32_t button = 0;
  for (std::uint32_t at : bftest::RecordsOfType(report, 501))
    if (bftest::ReadActions(image, at).size() == 4) button = at;
  ASSERT_NE(button, 0u);
  EXPECT_EQ(TextRecord(image, bftest::Get32(image, button + 4)), "Play");
  EXPECT_EQ(bftest::Get16(image, button + 26), g_facts.size.width);
  EXPECT_EQ(bftest::Get16(image, button + 24), g_facts.size.height);
  // Its released picture: a PNG of the gallery image's size.
  const std::uint32_t images = bftest::Get32(image, button + 28);
  ASSERT_NE(images, 0u);
  ASSERT_EQ(bftest::Get16(image, images), 101);
  const std::uint32_t released = bftest::Get32(image, images + 8);
  ASSERT_NE(released, 0u);
  ASSERT_EQ(bftest::Get16(image, released), 202);
  const std::uint32_t bytes = bftest::Get32(image, released + 4);
  ASSERT_LE(released + 24 + bytes, image.size());
  wxMemoryInputStream png(image.data() + released + 24, bytes);
  wxImage picture;
  ASSERT_TRUE(picture.LoadFile(png, wxBITMAP_TYPE_PNG));
  ASSERT_NE(g_button->GetImageSource(), nullptr);
  EXPECT_EQ(picture.GetWidth(), g_button->GetImageSource()->GetWidth());
  EXPECT_EQ(picture.GetHeight(), g_button->GetImageSource()->GetHeight());

  // Its actions in order: the RC5 code, the delay, the learnt code, the jump.
  const std::vector<bftest::ActionEntry> actions = bftest::ReadActions(image, button);
  ASSERT_EQ(actions.size(), 4u);
  EXPECT_EQ(actions[0].type, 351);
  EXPECT_EQ(bftest::ReadIrCode(image, actions[0]), EcfOf(kRc5));
  EXPECT_EQ(actions[1].type, 306);
  EXPECT_EQ(actions[1].value, static_cast<std::uint32_t>(kDelayMs));
  EXPECT_EQ(actions[2].type, 351);
  EXPECT_EQ(bftest::ReadIrCode(image, actions[2]), EcfOf(kLearnt));
  EXPECT_EQ(actions[3].type, 305);
  ASSERT_NE(actions[3].value, 0u);
  EXPECT_EQ(bftest::Get16(image, actions[3].value), 403);
}

// The bells the display rings: its keyboard extension reports each one to
// every client that asks. The calls go to the X library the toolkit has
// loaded; its headers stay out (their macros would clash with the rest).
class CBellCounter {
 public:
  CBellCounter() {
    auto open = Fn<void* (*)(const char*)>("XOpenDisplay");
    auto query = Fn<int (*)(void*, int*, int*, int*, int*, int*)>("XkbQueryExtension");
    auto select = Fn<int (*)(void*, unsigned, unsigned long, unsigned long)>("XkbSelectEvents");
    auto sync = Fn<int (*)(void*, int)>("XSync");
    m_pending = Fn<int (*)(void*)>("XPending");
    m_next = Fn<int (*)(void*, Event*)>("XNextEvent");
    m_close = Fn<int (*)(void*)>("XCloseDisplay");
    if (!open || !query || !select || !sync || !m_pending || !m_next || !m_close) return;
    m_display = open(nullptr);
    if (!m_display) return;
    int opcode = 0, error = 0, major = 1, minor = 0;
    if (!query(m_display, &opcode, &m_eventBase, &error, &major, &minor) ||
        !select(m_display, kUseCoreKeyboard, kBellNotifyMask, kBellNotifyMask)) {
      m_close(m_display);
      m_display = nullptr;
      return;
    }
    sync(m_display, 0);
  }
  ~CBellCounter() {
    if (m_display) m_close(m_display);
  }
  bool IsListening() const { return m_display != nullptr; }
  int Count() {
    while (m_display && m_pending(m_display) > 0) {
      Event event{};
      m_next(m_display, &event);
      if (event.any.type == m_eventBase && event.any.xkbType == kBellNotify) ++m_bells;
    }
    return m_bells;
  }

 private:
  // The start of every keyboard-extension event, in an event's room.
  union Event {
    struct {
      int type;
      unsigned long serial;
      int sendEvent;
      void* display;
      unsigned long time;
      int xkbType;
    } any;
    long room[24];
  };
  static constexpr unsigned kUseCoreKeyboard = 0x0100;
  static constexpr unsigned long kBellNotifyMask = 1UL << 8;
  static constexpr int kBellNotify = 8;
  template <class F>
  static F Fn(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
  }
  void* m_display = nullptr;
  int m_eventBase = 0;
  int m_bells = 0;
  int (*m_pending)(void*) = nullptr;
  int (*m_next)(void*, Event*) = nullptr;
  int (*m_close)(void*) = nullptr;
};

// A download that the remote takes, then one whose transfer breaks off: the
// bell rings once with each message, the second time with the error box,
// and the project stays on disk for the next start.
TEST_F(EditorPath, TheDownloadRingsTheBellWithItsMessage) {
  CBellCounter bells;
  ASSERT_TRUE(bells.IsListening()) << "the display has no keyboard extension";
  const fs::path remote = g_work / "Remote";
  ASSERT_TRUE(fs::is_directory(remote));
  const std::size_t messages = BoxMark();
  Answer(onscreen::Return());
  ClickTool(g_app->GetMainFrame()->GetMainToolBar(), CommandToMenuId(ID_FILE_DOWNLOAD));
  ASSERT_TRUE(WaitForBoxes(messages, 1, 60s));
  EXPECT_EQ(BoxesSince(messages).back().kind, onscreen::BoxKind::Information)
      << BoxesSince(messages).back().Whole();
  EXPECT_TRUE(PumpUntil([&] { return bells.Count() >= 1; }, 3s));
  Pump(300ms);
  EXPECT_EQ(bells.Count(), 1);

  std::ofstream(remote / linkwell::LW_FAULT_FILE) << "Transfer=-5,1,The cable came loose\n";
  Answer(onscreen::Return());
  ClickTool(g_app->GetMainFrame()->GetMainToolBar(), CommandToMenuId(ID_FILE_DOWNLOAD));
  ASSERT_TRUE(WaitForBoxes(messages, 2, 60s));
  ASSERT_EQ(BoxesSince(messages).size(), 2u);
  EXPECT_EQ(BoxesSince(messages).back().kind, onscreen::BoxKind::Error)
      << BoxesSince(messages).back().Whole();
  EXPECT_NE(BoxesSince(messages).back().Whole().find("The cable came loose"), std::string::npos)
      << BoxesSince(messages).back().Whole();
  EXPECT_TRUE(PumpUntil([&] { return bells.Count() >= 2; }, 3s));
  Pump(300ms);
  EXPECT_EQ(bells.Count(), 2);
  EXPECT_TRUE(fs::exists(g_work / "RECOVERY" / "Recovery.jvf"));
  fs::remove(remote / linkwell::LW_FAULT_FILE);
  fs::remove(g_work / "RECOVERY" / "Recovery.jvf");
}
#endif

// A fresh project that is never saved: a button inserted and labelled,
// then undone from its key until the page is empty again.
TEST_F(EditorPath, UndoInAFreshProjectBackToAnEmptyPage) {
  CMainFrame* frame = g_app->GetMainFrame();
  const std::size_t open = frame->GetChildFrames().size();
  ClickTool(frame->GetMainToolBar(), wxID_NEW);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == open + 1; }));
  g_child = frame->GetActiveChildFrame();
  ASSERT_NE(g_child, nullptr);
  CDeviceTreeWindow* tree = Tree();
  ClickAt(tree, ItemPoint(tree, tree->GetFirstVisibleItem()));
  const int devices = Model()->GetDeviceCountEx(false);
  WhenMenuOpens(tree, {'v'});  // Insert De&vice
  ClickAt(tree, ItemPoint(tree, tree->GetFirstVisibleItem()), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return Model()->GetDeviceCountEx(false) == devices + 1; }, 5s));
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_DEVICE; }, 5s)) << ShownSheetKind();
  CDeviceElement* device = nullptr;
  {
    CPageElement* p = nullptr;
    CDataElement* e = nullptr;
    Shown(device, p, e);
  }
  ASSERT_NE(device, nullptr);
  const wxTreeItemId deviceItem = tree->GetSelection();
  WhenMenuOpens(tree, {'g'});  // Insert Pa&ge
  ClickAt(tree, ItemPoint(tree, deviceItem), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return device->GetPageCount(false) == 1; }, 5s));
  CPageElement* page = device->GetPage(0, false);
  const wxTreeItemId pageItem = tree->GetSelection();
  DoubleClickAt(tree, ItemPoint(tree, pageItem));
  ASSERT_TRUE(PumpUntil([&] { return Canvas()->IsPageShown(page); }, 5s));
  ClickTool(frame->GetObjectToolbox(), ID_INSERT_BUTTON);
  ASSERT_TRUE(PumpUntil([&] { return page->GetItemCount(false) == 1; }, 5s));
  auto* button = dynamic_cast<CButtonElement*>(page->GetItem(0, false));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_BUTTON; }, 5s));
  ClickTab(PAGEKIND_LABEL);
  TypeInto(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT), "Stop");
  ClickTab(PAGEKIND_DIMENSIONS);
  EXPECT_EQ(button->GetLabel(), "Stop");
  Shot("19-fresh-button");

  // Undo from the key, on the canvas, until the page is empty.
  ClickAt(Canvas(), FreeCanvasPoint());
  CCommandList* history = g_child->GetDocument()->GetCommandHistory();
  int presses = 0;
  while (page->GetItemCount(false) > 0 && presses < 6) {
    const int done = history->GetDoneCount();
    Key('Z', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return history->GetDoneCount() == done - 1; }, 5s))
        << "undo " << presses << " did nothing";
    ++presses;
  }
  EXPECT_EQ(page->GetItemCount(false), 0);
  EXPECT_EQ(presses, 2) << "the label, then the insert";
  EXPECT_TRUE(Canvas()->IsPageShown(page));
  // The window shows what the canvas has selected: the page, not the
  // button that is gone.
  EXPECT_TRUE(PumpUntil([] { return ShowsCanvasSelection(); }, 5s))
      << "canvas kind " << Canvas()->GetPropertySelectionKind() << ", sheet " << ShownSheetKind();
  CDeviceElement* d = nullptr;
  CPageElement* p = nullptr;
  CDataElement* e = nullptr;
  Shown(d, p, e);
  EXPECT_EQ(p, page);
  EXPECT_EQ(e, nullptr);
  Shot("20-undone");
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_editor_path_gui";
  program.home = "/tmp/kp-path-gui";
  program.artifacts = KP_PATH_ARTIFACTS;
  program.propertiesY = 600;
  return editorgui::Main(argc, argv, program);
}
