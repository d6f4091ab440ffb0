// Dialogs as a person meets them the first time, in a fresh process with a
// fresh home folder, on a virtual display: the product's own start-up, then
// only the pointer and the keyboard. Each dialog that opens must show every
// one of its controls whole inside its client area, at once and after the
// user switches what it shows, without being resized by hand.
//
// The tests run in their order and build on each other; each saves a picture
// of the screen into the artifacts folder.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GuiPump.h"
#include "ModalDriver.h"
#include "database/tools/FactoryGen.h"
#include "database/ui/DatabasePropSheet.h"
#include "database/ui/DbDevicePages.h"
#include "database/ui/DbDevicePropSheet.h"
#include "database/ui/ircode/DbAddFunctionDlg.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/EditorViews.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/tools/OdbcSandbox.h"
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

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path g_root, g_program, g_work, g_config;
CEditorApp* g_app = nullptr;
CModalDriver* g_dialogs = nullptr;
CChildFrame* g_child = nullptr;

using guitest::Key;
using guitest::Pump;
using guitest::PumpUntil;

// A picture of the whole screen into the artifacts folder.
void Shot(const std::string& name) {
  Pump();
  const wxSize size = wxGetDisplaySize();
  wxBitmap shot(size);
  wxScreenDC screen;
  // The screen's surface keeps what it read last unless told of the change.
  if (void* context = screen.GetImpl()->GetCairoContext())
    cairo_surface_mark_dirty(cairo_get_target(static_cast<cairo_t*>(context)));
  {
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  fs::create_directories(KP_FIRSTSHOW_ARTIFACTS);
  shot.SaveFile((fs::path(KP_FIRSTSHOW_ARTIFACTS) / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
}

// ---------------------------------------------------------------- input

void MoveTo(wxWindow* window, wxPoint client) {
  // What a window manager does on a click into another top-level window:
  // it takes the keyboard. The virtual display has no window manager.
  wxWindow* top = wxGetTopLevelParent(window);
  if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(top); tlw && !tlw->IsActive()) {
    tlw->Raise();
    PumpUntil([tlw] { return tlw->IsActive(); }, 2s);
  }
  wxUIActionSimulator sim;
  sim.MouseMove(window->ClientToScreen(client));
  Pump(50ms);
}

void ClickAt(wxWindow* window, wxPoint client, int button = wxMOUSE_BTN_LEFT) {
  MoveTo(window, client);
  wxUIActionSimulator sim;
  sim.MouseClick(button);
  Pump();
}

void DoubleClickAt(wxWindow* window, wxPoint client) {
  MoveTo(window, client);
  wxUIActionSimulator sim;
  sim.MouseDblClick();
  Pump();
}

void ClickOn(wxWindow* window) {
  const wxSize s = window->GetClientSize();
  ClickAt(window, {s.x / 2, s.y / 2});
}

// Keys for a menu once it is on the screen (a menu takes the keyboard only
// when it has opened).
void WhenMenuOpens(wxWindow* window, std::vector<int> keys) {
  auto done = std::make_shared<bool>(false);
  window->Bind(wxEVT_MENU_OPEN, [window, keys, done](wxMenuEvent& event) {
    event.Skip();
    if (*done) return;
    *done = true;
    window->CallAfter([keys] {
      wxUIActionSimulator sim;
      for (int k : keys) sim.Char(k);
    });
  });
}

void ClickTool(wxAuiToolBar* bar, int command) {
  const int id = CommandToMenuId(command) ? CommandToMenuId(command) : command;
  const wxRect rect = bar->GetToolRect(id);
  ASSERT_FALSE(rect.IsEmpty()) << "tool " << command << " is not on the bar";
  ClickAt(bar, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
}

// ------------------------------------------------------------ reading

CPropertiesSheetDialog* ShownSheet() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<CPropertiesSheetDialog*>(w); sheet && sheet->IsShown())
      return sheet;
  return nullptr;
}

int ShownSheetKind() {
  CPropertiesSheetDialog* sheet = ShownSheet();
  return sheet ? sheet->GetSheet().GetKind() : -1;
}

// A click on a notebook's tab: the tab under the pointer, found as the
// toolkit hit-tests it.
void ClickBookTab(wxNotebook* book, int index) {
  for (int y = 4; y < 40; y += 4)
    for (int x = 4; x < book->GetClientSize().x; x += 6)
      if (book->HitTest(wxPoint(x, y)) == index) {
        ClickAt(book, {x + 3, y});
        ASSERT_TRUE(PumpUntil([&] { return book->GetSelection() == index; }, 5s));
        return;
      }
  FAIL() << "no tab " << index;
}

// Brings a page of the shown sheet forward with a click on its tab.
void ClickTab(int pageKind) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  ASSERT_NE(sheet, nullptr);
  int index = -1;
  for (int i = 0; i < sheet->GetSheet().GetPageCount(); ++i)
    if (sheet->GetSheet().GetPage(i)->GetPageKind() == pageKind) index = i;
  ASSERT_GE(index, 0);
  ClickBookTab(sheet->GetNotebook(), index);
  ASSERT_TRUE(PumpUntil([&] { return sheet->GetSheet().GetActivePageKind() == pageKind; }, 5s));
}

CDeviceTreeWindow* Tree() { return dynamic_cast<CDeviceTreeWindow*>(g_child->GetDeviceTreePane()); }
CPageView* Canvas() { return dynamic_cast<CPageView*>(g_child->GetCanvasPane()); }

wxPoint ItemPoint(wxTreeCtrl* tree, wxTreeItemId item) {
  wxRect rect;
  EXPECT_TRUE(tree->GetBoundingRect(item, rect, true));
  return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
}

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

// ------------------------------------------------------------------ steps

// A project with a device, a page and a button on it, made as the user makes
// them; the properties window shows the button.
TEST(FirstShow, AButtonToGiveActions) {
  CMainFrame* frame = g_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  g_dialogs->action = [](wxDialog*) { Key(WXK_RETURN); };
  ClickTool(frame->GetMainToolBar(), wxID_NEW);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == 1; }));
  g_dialogs->action = nullptr;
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
  g_dialogs->queue.push_back([&seen](wxDialog* dialog) {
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
}

// My Database from the Tools menu: both its pages, the factory page with
// its search options and its "?", the first time each is shown.
TEST(FirstShow, MyDatabaseShowsEveryControlOnBothPages) {
  CMainFrame* frame = g_app->GetMainFrame();
  bool seen = false;
  g_dialogs->queue.push_back([&seen](wxDialog* dialog) {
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
    g_dialogs->queue.push_back([&](wxDialog* d) {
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
      g_dialogs->queue.push_back([&](wxDialog* a) {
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
  ClickOn(frame->GetStatusBar());  // the main window takes the keyboard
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
}

// The device functions window from the Tools menu, with its "?".
TEST(FirstShow, TheDeviceFunctionsWindowShowsEveryControl) {
  CMainFrame* frame = g_app->GetMainFrame();
  ClickOn(frame->GetStatusBar());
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
  ClickOn(frame->GetStatusBar());
  WhenMenuOpens(frame, {'f'});
  Key('T', wxMOD_ALT);
  EXPECT_TRUE(PumpUntil([&] { return !window->IsShown(); }, 10s));
}

// ------------------------------------------------------------------ set-up

void MakeDatabase(const fs::path& file) {
  std::ostringstream sql;
  irdb::tagFactoryGenOptions options;
  irdb::WriteDatabaseSql(sql, options);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A fresh home and an installed, read-only program folder.
void PrepareFolders() {
  const char* home = std::getenv("KP_TEST_HOME");
  g_root = fs::path(home ? home : "/tmp/kp-firstshow-gui");
  for (const char* sub : {"program", "data", "config", "odbc"}) {
    if (fs::exists(g_root / sub)) ::chmod((g_root / sub).c_str(), 0755);
    fs::remove_all(g_root / sub);
  }
  fs::create_directories(g_root);
  g_program = g_root / "program";
  g_config = g_root / "config";
  g_work = g_root / "data" / "Veltrin" / "Veltrin Kelvora Plus";
  ::setenv("XDG_CONFIG_HOME", g_config.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
  ::setenv("HOME", g_root.c_str(), 1);
  ::unsetenv("KP_WORKING_FOLDER");
  fs::copy(KP_STAGED_PROGRAM_FOLDER, g_program, fs::copy_options::recursive);
  fs::create_directories(g_program / "Database");
  MakeDatabase(g_program / "Database" / "ComponentDatabase.db");
  // The settings of a user who moved the properties window below the
  // canvas, beside the device tree, last time (a virtual display has no
  // window manager to move it with); everything else as installed.
  {
    std::ifstream in(g_program / "registry-defaults.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    const std::pair<std::string, std::string> places[] = {{"Property Position X=", "200"},
                                                          {"Property Position Y=", "600"}};
    for (const auto& [name, value] : places) {
      const std::size_t at = settings.find(name + "dword:0");
      ASSERT_NE(at, std::string::npos) << name;
      settings.replace(at, name.size() + 7, name + "dword:" + value);
    }
    fs::create_directories(g_config / "Veltrin");
    std::ofstream(g_config / "Veltrin" / "registry.ini") << settings;
  }
  ::chmod(g_program.c_str(), 0555);
  ::setenv("KP_PROGRAM_FOLDER", g_program.c_str(), 1);
  galgen::SetUpPrivateOdbc(g_root / "odbc", g_work);
}

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ::testing::InitGoogleTest(&argc, argv);
  // A window left waiting for input ends the run instead of hanging it.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::minutes(4));
    std::fprintf(stderr, "test_first_show_gui: stopped, a window waited for input\n");
    std::_Exit(3);
  }).detach();
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "test_first_show_gui needs a display\n");
    return 1;
  }
  wxSetAssertHandler(&FailOnAssert);
  PrepareFolders();
  if (::testing::Test::HasFatalFailure()) return 1;

  // The installed program's start: the views it shows, its own application
  // object and start-up.
  RegisterEditorViews();
  char name[] = "kelvora-plus";
  char splash[] = "--no-splash";
  char* args[] = {name, splash, nullptr};
  int count = 2;
  g_app = new CEditorApp();
  wxApp::SetInstance(g_app);
  if (!wxEntryStart(count, args)) {
    std::fprintf(stderr, "cannot start the windowing toolkit\n");
    return 1;
  }
  wxGUIEventLoop loop;
  wxEventLoopBase::SetActive(&loop);
  int result = 1;
  {
    CModalDriver dialogs;
    g_dialogs = &dialogs;
    if (!g_app->CallOnInit()) {
      std::fprintf(stderr, "the editor did not start: %s\n", g_app->GetStartError().c_str());
    } else {
      g_app->GetMainFrame()->Raise();
      PumpUntil(
          [] {
            return !g_app->GetLoaders().IsGalleryLoaderRunning() &&
                   !g_app->GetLoaders().IsDatabaseLoaderRunning();
          },
          60s);
      Pump(300ms);
      result = RUN_ALL_TESTS();
    }
    // The rest closes without questions.
    dialogs.answer = wxID_NO;
    dialogs.action = [](wxDialog*) { Key(WXK_ESCAPE); };
    if (CMainFrame* frame = g_app->GetMainFrame()) {
      for (CChildFrame* c : frame->GetChildFrames()) c->GetDocument()->SetModifiedFlag(false);
      frame->Raise();
      Pump();
      Key('Q', wxMOD_CONTROL);
      PumpUntil([] { return g_app->GetMainFrame() == nullptr; }, 30s);
      g_app->OnExit();
    }
    wxTheApp->ProcessPendingEvents();
    g_dialogs = nullptr;
  }
  wxEventLoopBase::SetActive(nullptr);
  ::chmod(g_program.c_str(), 0755);
  wxEntryCleanup();
  return result;
}
