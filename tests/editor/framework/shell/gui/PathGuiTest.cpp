// The editor's main path as a person walks it, on a virtual display: the
// product's own start-up in a fresh home folder, then only the pointer and
// the keyboard (X input events, so focus, activation and hit-testing happen
// as for a user) and what the windows show. A new project, a device inserted
// from the tree's context menu and labelled in the properties window, a page,
// a button from the object toolbox that the properties window follows when
// it is clicked, its label, size and a released image from the gallery.
//
// The tests run in their order and build on each other; each saves a picture
// of the screen into the artifacts folder.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>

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
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/EditorViews.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/tools/OdbcSandbox.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamanager/DataManager.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/ui/PageWindows.h"
#include "propertypages/ui/SheetWindow.h"
#include "services/CommandIds.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path g_root, g_program, g_work, g_config;
CEditorApp* g_app = nullptr;
CModalDriver* g_dialogs = nullptr;

// What the steps share: the project window and what the user made in it.
CChildFrame* g_child = nullptr;
CDeviceElement* g_device = nullptr;
CPageElement* g_page = nullptr;
CButtonElement* g_button = nullptr;
wxTreeItemId g_deviceItem, g_pageItem;

using guitest::PumpUntil;
using guitest::Pump;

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
  fs::create_directories(KP_PATH_ARTIFACTS);
  shot.SaveFile((fs::path(KP_PATH_ARTIFACTS) / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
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

wxPoint Centre(wxWindow* window) {
  const wxSize s = window->GetClientSize();
  return {s.x / 2, s.y / 2};
}

void ClickOn(wxWindow* window) { ClickAt(window, Centre(window)); }

using guitest::Key;

using guitest::Type;

// Replaces what a text field holds by typing, as a user does.
void TypeInto(wxWindow* field, const char* text) {
  ClickOn(field);
  Key('A', wxMOD_CONTROL);
  Type(text);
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

wxNotebook* SheetBook(CPropertiesSheetDialog* sheet) {
  for (wxWindow* w : sheet->GetChildren())
    if (auto* book = dynamic_cast<wxNotebook*>(w)) return book;
  return nullptr;
}

// Brings a page of the shown sheet forward with a click on its tab.
void ClickTab(int pageKind) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  ASSERT_NE(sheet, nullptr);
  wxNotebook* book = SheetBook(sheet);
  ASSERT_NE(book, nullptr);
  int index = -1;
  for (int i = 0; i < sheet->GetSheet().GetPageCount(); ++i)
    if (sheet->GetSheet().GetPage(i)->GetPageKind() == pageKind) index = i;
  ASSERT_GE(index, 0);
  // The tab under the pointer, found as the toolkit hit-tests it.
  for (int y = 4; y < 40; y += 4)
    for (int x = 4; x < book->GetClientSize().x; x += 6)
      if (book->HitTest(wxPoint(x, y)) == index) {
        ClickAt(book, {x + 3, y});
        ASSERT_TRUE(PumpUntil([&] { return sheet->GetSheet().GetActivePageKind() == pageKind; }, 5s));
        return;
      }
  FAIL() << "no tab of page kind " << pageKind;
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

wxPoint ItemPoint(wxTreeCtrl* tree, wxTreeItemId item) {
  wxRect rect;
  EXPECT_TRUE(tree->GetBoundingRect(item, rect, true));
  return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
}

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

// ------------------------------------------------------------------ steps

TEST(EditorPath, NewProjectFromTheToolBar) {
  CMainFrame* frame = g_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->GetChildFrames().empty());
  // A choice of remote models, when there is one, takes its default.
  g_dialogs->action = [](wxDialog*) { Key(WXK_RETURN); };
  ClickTool(frame->GetMainToolBar(), wxID_NEW);  // the toolkit's id for New
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == 1; }));
  g_dialogs->action = nullptr;
  g_child = frame->GetChildFrames()[0];
  ASSERT_NE(Tree(), nullptr);
  ASSERT_NE(Canvas(), nullptr);
  Shot("01-new-project");
}

TEST(EditorPath, InsertADeviceFromTheTreeMenuAndLabelItInThePropertiesWindow) {
  ASSERT_NE(g_child, nullptr);
  CDeviceTreeWindow* tree = Tree();
  // The properties window, from its key in the tree.
  ClickAt(tree, ItemPoint(tree, tree->GetFirstVisibleItem()));
  Key(WXK_F7);
  ASSERT_TRUE(PumpUntil([] { return ShownSheet() != nullptr; }, 5s));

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

TEST(EditorPath, AButtonFromTheToolboxAndThePropertiesWindowFollowsTheCanvas) {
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

TEST(EditorPath, TheButtonsLabelSizeAndGalleryImage) {
  ASSERT_NE(g_button, nullptr);
  ASSERT_EQ(ShownSheetKind(), SHEET_BUTTON);
  ClickTab(PAGEKIND_LABEL);
  auto* label = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(label, nullptr);
  TypeInto(label, "Play");
  // Another tab submits what was typed.
  ClickTab(PAGEKIND_DIMENSIONS);
  EXPECT_EQ(g_button->GetLabel(), "Play");
  auto* width = SheetControl<wxTextCtrl>("dimension_width");
  ASSERT_NE(width, nullptr);
  TypeInto(width, "120");
  Key(WXK_TAB);  // leaving the field submits it
  // The height follows the button's picture (the gallery's default button).
  ASSERT_TRUE(PumpUntil([] { return g_button->GetItemDimension().width == 120; }, 5s))
      << g_button->GetItemDimension().ToString();
  Shot("06-label-and-size");

  // The released image from the gallery's picker: its first picture.
  ClickTab(PAGEKIND_APPEARANCE);
  auto* gallery = SheetControl<wxButton>(pagectl::GALLERY_RELEASED);
  ASSERT_NE(gallery, nullptr);
  ASSERT_TRUE(gallery->IsEnabled());
  bool picked = false;
  g_dialogs->queue.push_back([&picked](wxDialog* picker) {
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
TEST(EditorPath, EveryWayTheCanvasSelectionChangesReachesThePropertiesWindow) {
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
  g_root = fs::path(home ? home : "/tmp/kp-path-gui");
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
  // window manager to move it with).
  {
    std::ifstream in(g_program / "registry-defaults.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"Property Position X=", "200"},
                                      {"Property Position Y=", "600"}}) {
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
  // What ran is kept even when the run is stopped.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ::testing::InitGoogleTest(&argc, argv);
  // A window left waiting for input ends the run instead of hanging it.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::minutes(4));
    std::fprintf(stderr, "test_editor_path_gui: stopped, a window waited for input\n");
    std::_Exit(3);
  }).detach();
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "test_editor_path_gui needs a display\n");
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
      // The window the user works in takes the keyboard.
      g_app->GetMainFrame()->Raise();
      PumpUntil([] {
        return !g_app->GetLoaders().IsGalleryLoaderRunning() &&
               !g_app->GetLoaders().IsDatabaseLoaderRunning();
      }, 60s);
      Pump(300ms);
      result = RUN_ALL_TESTS();
    }
    // The rest closes without questions.
    dialogs.answer = wxID_NO;
    dialogs.action = [](wxDialog*) { Key(WXK_ESCAPE); };
    if (CMainFrame* frame = g_app->GetMainFrame()) {
      for (CChildFrame* c : frame->GetChildFrames()) c->GetDocument()->SetModifiedFlag(false);
      // Closed as the user closes it: Exit from its key.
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
