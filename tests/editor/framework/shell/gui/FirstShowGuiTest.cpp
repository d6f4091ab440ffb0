// Dialogs as a person meets them the first time, in a fresh process with a
// fresh home folder, on a virtual display: the product's own start-up, then
// only the pointer and the keyboard. Each dialog that opens must show every
// one of its controls whole inside its client area, at once and after the
// user switches what it shows, without being resized by hand.
//
// The tests run in their order and build on each other; each saves a picture
// of the screen into the artifacts folder.
#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorGuiKit.h"
#include "database/ui/DatabasePropSheet.h"
#include "database/ui/DbDevicePages.h"
#include "database/ui/DbDevicePropSheet.h"
#include "database/ui/ircode/DbAddFunctionDlg.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/MainFrame.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/core/ActionListEditor.h"
#include "propertypages/ui/ActionPageWindows.h"
#include "propertypages/ui/SheetWindow.h"
#include "services/CommandIds.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"

using namespace editorgui;

namespace {

CChildFrame* g_child = nullptr;

// ------------------------------------------------------------ reading

CDeviceTreeWindow* Tree() { return dynamic_cast<CDeviceTreeWindow*>(g_child->GetDeviceTreePane()); }
CPageView* Canvas() { return dynamic_cast<CPageView*>(g_child->GetCanvasPane()); }

std::string Describe(wxWindow* w) {
  std::string text = wxString(w->GetClassInfo()->GetClassName()).utf8_string();
  if (!w->GetLabel().empty()) text += " \"" + w->GetLabel().utf8_string() + "\"";
  return text + " (id " + std::to_string(w->GetId()) + ")";
}

// Every control the dialog shows lies whole inside its client area: none is
// cut at an edge or pushed out of sight.
void ExpectEveryControlInside(wxTopLevelWindow* dialog, const std::string& when) {
  SCOPED_TRACE(dialog->GetTitle().utf8_string() + ", " + when);
  const wxRect client(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize());
  int checked = 0;
  std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
    for (wxWindow* w : parent->GetChildren()) {
      if (w->IsTopLevel() || !w->IsShown()) continue;
      const wxRect rect = w->GetScreenRect();
      EXPECT_TRUE(client.Contains(rect))
          << Describe(w) << " at " << rect.x << "," << rect.y << " " << rect.width << "x"
          << rect.height << " outside the client area " << client.x << "," << client.y << " "
          << client.width << "x" << client.height;
      ++checked;
      walk(w);
    }
  };
  walk(dialog);
  EXPECT_GT(checked, 0);
}

// Waits until the window has settled (its size unchanged for a while), as
// a person sees it.
void Settle(wxWindow* window) {
  wxSize last = window->GetSize();
  auto since = std::chrono::steady_clock::now();
  PumpUntil(
      [&] {
        if (window->GetSize() != last) {
          last = window->GetSize();
          since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since > 400ms;
      },
      5s);
}

CDataManager* Model() { return g_child->GetDocument()->GetDataManager(); }

// A click on the main window's status bar at its left end ("Ready"), so
// the main window takes the keyboard: the properties window, kept inside
// the screen, may cover the bar's middle.
void ClickStatusBar(CMainFrame* frame) {
  wxWindow* bar = frame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  ClickAt(bar, {20, bar->GetClientSize().y / 2});
}

// ------------------------------------------------------------------ steps

// A project with a device, a page and a button on it, made as the user makes
// them; the properties window shows the button.
TEST(FirstShow, AButtonToGiveActions) {
  CMainFrame* frame = g_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  ClickTool(frame->GetMainToolBar(), wxID_NEW);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == 1; }));
  g_child = frame->GetChildFrames()[0];
  CDeviceTreeWindow* tree = Tree();
  ASSERT_NE(tree, nullptr);
  ClickAt(tree, ItemPoint(tree, tree->GetFirstVisibleItem()));
  Key(WXK_F7);
  ASSERT_TRUE(PumpUntil([] { return ShownSheet() != nullptr; }, 5s));

  const int devices = Model()->GetDeviceCountEx(false);
  WhenMenuOpens(tree, {'v'});  // Insert De&vice
  ClickAt(tree, ItemPoint(tree, tree->GetFirstVisibleItem()), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return Model()->GetDeviceCountEx(false) == devices + 1; }, 5s));
  const wxTreeItemId deviceItem = tree->GetSelection();
  CDeviceElement* device = Model()->GetDeviceAt(devices, false);
  ASSERT_NE(device, nullptr);
  const int pages = device->GetPageCount(false);
  WhenMenuOpens(tree, {'g'});  // Insert Pa&ge
  ClickAt(tree, ItemPoint(tree, deviceItem), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return device->GetPageCount(false) == pages + 1; }, 5s));
  CPageElement* page = device->GetPage(pages, false);
  ASSERT_NE(page, nullptr);
  DoubleClickAt(tree, ItemPoint(tree, tree->GetSelection()));
  ASSERT_TRUE(PumpUntil([&] { return Canvas()->IsPageShown(page); }, 5s));

  if (!frame->IsBarShown(frame->GetObjectToolbox())) {
    WhenMenuOpens(frame, {'o'});  // &Object toolbox
    Key('V', wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return frame->IsBarShown(frame->GetObjectToolbox()); }, 5s));
  }
  const int items = page->GetItemCount(false);
  ClickTool(frame->GetObjectToolbox(), ID_INSERT_BUTTON);
  ASSERT_TRUE(PumpUntil([&] { return page->GetItemCount(false) == items + 1; }, 5s));
  ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_BUTTON; }, 5s)) << ShownSheetKind();
  ClickTab(PAGEKIND_ACTIONS);
}

// The IR code dialog from the action page's first tool: it opens on the
// database side (a fresh home chose nothing yet); the user switches to an
// own code, which shows the code controls with "Learn raw" and its "?".
TEST(FirstShow, TheIrCodeDialogShowsEveryControlInBothModes) {
  ASSERT_EQ(ShownSheetKind(), SHEET_BUTTON);
  CPropertiesSheetDialog* sheet = ShownSheet();
  auto* bar = dynamic_cast<wxToolBar*>(wxWindow::FindWindowByName(actionctl::TOOLBAR, sheet));
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsShownOnScreen());
  ASSERT_TRUE(bar->GetToolEnabled(ID_ACTION_INSERT_IRCODE));
  ASSERT_EQ(bar->GetToolPos(ID_ACTION_INSERT_IRCODE), 0);
  bool seen = false;
  Meet("IR Code", [&seen](wxDialog* dialog) {
    auto* ir = dynamic_cast<CAddIRCodeDBDlg*>(dialog);
    ASSERT_NE(ir, nullptr) << dialog->GetTitle();
    seen = true;
    Settle(ir);
    auto* own = dynamic_cast<wxRadioButton*>(ir->FindWindow(IDC_IR_MODE_OWN));
    ASSERT_NE(own, nullptr);
    ASSERT_FALSE(own->GetValue()) << "a fresh home opens on the database side";
    ExpectEveryControlInside(ir, "first shown");
    Shot("01-ir-code-dialog-database");
    ClickOn(own);
    ASSERT_TRUE(PumpUntil([&] { return own->GetValue(); }, 5s));
    Settle(ir);
    wxWindow* learnRaw = ir->FindWindow(IDC_IR_LEARN_OPTION);
    ASSERT_NE(learnRaw, nullptr);
    ASSERT_TRUE(learnRaw->IsShownOnScreen());
    ASSERT_NE(ir->FindWindow(IDC_IR_INFO), nullptr);
    ExpectEveryControlInside(ir, "own code chosen");
    Shot("02-ir-code-dialog-own-code");
    ClickOn(ir->FindWindow(wxID_CANCEL));
  });
  // The first tool of the bar: the toolkit's bar has no tool rectangles,
  // its first tool starts at its left edge.
  ClickAt(bar, {bar->GetToolBitmapSize().x / 2 + 6, bar->GetClientSize().y / 2});
  ASSERT_TRUE(PumpUntil([&] { return seen; }, 20s));
  ASSERT_TRUE(PumpUntil(
      [] {
        for (wxWindow* w : wxTopLevelWindows)
          if (dynamic_cast<CAddIRCodeDBDlg*>(w)) return false;
        return true;
      },
      10s));
  ExpectAllMet();
}

// My Database from the Tools menu: both its pages, the factory page with
// its search options and its "?", the first time each is shown.
TEST(FirstShow, MyDatabaseShowsEveryControlOnBothPages) {
  CMainFrame* frame = g_app->GetMainFrame();
  bool seen = false;
  Meet("My Database", [&seen](wxDialog* dialog) {
    auto* sheet = dynamic_cast<CDatabasePropSheet*>(dialog);
    ASSERT_NE(sheet, nullptr) << dialog->GetTitle();
    seen = true;
    Settle(sheet);
    ExpectEveryControlInside(sheet, "first shown");
    Shot("03-my-database");
    auto* book = dynamic_cast<wxNotebook*>(sheet->GetBookCtrl());
    ASSERT_NE(book, nullptr);
    ClickBookTab(book, 1);
    Settle(sheet);
    ASSERT_NE(sheet->GetFactoryPage()->FindWindow(IDC_DB_INFO), nullptr);
    ExpectEveryControlInside(sheet, "factory page");
    Shot("04-factory-database");

    // A factory device into My Database (its row, then the page's first
    // tool), then its own sheet from the row's menu, with the functions
    // page's "Learn raw" and "?"; from there the Add Function dialog.
    CFactoryDatabasePropPage* factory = sheet->GetFactoryPage();
    wxListCtrl* factoryList = factory->ListCtrl();
    ASSERT_TRUE(PumpUntil([&] { return factoryList->GetItemCount() > 0; }, 10s));
    wxRect row;
    ASSERT_TRUE(factoryList->GetItemRect(0, row));
    ClickAt(factoryList, {row.x + 20, row.y + row.height / 2});
    wxToolBar* tools = factory->ToolBar();
    ClickAt(tools, {30, tools->GetClientSize().y / 2});
    ClickBookTab(book, 0);
    wxListCtrl* mine = sheet->GetMyDatabasePage()->ListCtrl();
    ASSERT_TRUE(PumpUntil([&] { return mine->GetItemCount() > 0; }, 10s));
    bool deviceSheetSeen = false, addSeen = false;
    Meet("Configure Device", [&](wxDialog* d) {
      auto* device = dynamic_cast<CDbDevicePropSheet*>(d);
      ASSERT_NE(device, nullptr) << d->GetTitle();
      deviceSheetSeen = true;
      Settle(device);
      wxWindow* functions = device->GetFunctionsPage();
      ASSERT_TRUE(functions->IsShownOnScreen());
      ASSERT_NE(functions->FindWindow(IDC_DBF_LEARN_OPTION), nullptr);
      ASSERT_NE(functions->FindWindow(IDC_DBF_INFO), nullptr);
      ExpectEveryControlInside(device, "first shown");
      Shot("05-configure-device");
      Meet("Add Function", [&](wxDialog* a) {
        auto* add = dynamic_cast<CDbAddFunctionDlg*>(a);
        ASSERT_NE(add, nullptr) << a->GetTitle();
        addSeen = true;
        Settle(add);
        ASSERT_TRUE(add->FindWindow(IDC_IR_LEARN_OPTION)->IsShownOnScreen());
        ExpectEveryControlInside(add, "first shown");
        Shot("06-add-function");
        ClickOn(add->FindWindow(wxID_CANCEL));
      });
      ClickOn(functions->FindWindow(IDC_DBF_ADD));
      ASSERT_TRUE(PumpUntil([&] { return addSeen; }, 10s));
      ClickOn(device->FindWindow(wxID_CLOSE));
    });
    wxRect mineRow;
    ASSERT_TRUE(mine->GetItemRect(0, mineRow));
    WhenMenuOpens(sheet->GetMyDatabasePage(), {'p'});  // &Properties...
    ClickAt(mine, {mineRow.x + 20, mineRow.y + mineRow.height / 2}, wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return deviceSheetSeen; }, 10s));
    ClickOn(sheet->FindWindow(wxID_CLOSE));
  });
  ClickStatusBar(frame);
  WhenMenuOpens(frame, {'d'});     // My &Database...
  Key('T', wxMOD_ALT);
  ASSERT_TRUE(PumpUntil([&] { return seen; }, 20s));
  ASSERT_TRUE(PumpUntil(
      [] {
        for (wxWindow* w : wxTopLevelWindows)
          if (dynamic_cast<CDatabasePropSheet*>(w) && w->IsShown()) return false;
        return true;
      },
      10s));
  ExpectAllMet();
}

// The device functions window from the Tools menu, with its "?".
TEST(FirstShow, TheDeviceFunctionsWindowShowsEveryControl) {
  CMainFrame* frame = g_app->GetMainFrame();
  ClickStatusBar(frame);
  WhenMenuOpens(frame, {'f'});  // Device &functions
  Key('T', wxMOD_ALT);
  CDeviceFunctionsDlg* window = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* d = dynamic_cast<CDeviceFunctionsDlg*>(w); d && d->IsShown()) window = d;
        return window != nullptr;
      },
      10s));
  Settle(window);
  ASSERT_NE(window->FindWindow(IDC_IR_INFO), nullptr);
  ExpectEveryControlInside(window, "first shown");
  Shot("07-device-functions");
  ClickStatusBar(frame);
  WhenMenuOpens(frame, {'f'});
  Key('T', wxMOD_ALT);
  EXPECT_TRUE(PumpUntil([&] { return !window->IsShown(); }, 10s));
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_first_show_gui";
  program.home = "/tmp/kp-firstshow-gui";
  program.artifacts = KP_FIRSTSHOW_ARTIFACTS;
  program.propertiesY = 600;
  program.stopAfter = std::chrono::minutes(4);
  return editorgui::Main(argc, argv, program);
}
