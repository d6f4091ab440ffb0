// The properties window tests drive the running editor: the program's own
// start-up in a fresh home folder with an installed, read-only program
// folder; each test opens a project of its own (written by the program's
// save) and works with the pointer and the keyboard only (X input events, so
// focus, activation and hit-testing happen as for a user) through the real
// device tree, page canvas and properties window, reading what they show.
// A test program that includes this defines its tests and calls
// editorgui::Main from its own main.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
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

#include "FailOnWxAssert.h"
#include "GuiPump.h"
#include "ModalDriver.h"
#include "database/tools/FactoryGen.h"
#include "framework/shell/core/EditorDoc.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/EditorViews.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/tools/OdbcSandbox.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/ui/PageWindows.h"
#include "propertypages/ui/SheetWindow.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"

namespace editorgui {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using guitest::Key;
using guitest::Pump;
using guitest::PumpUntil;
using guitest::Type;

inline fs::path g_root, g_program, g_work, g_config;
inline CEditorApp* g_app = nullptr;
inline CModalDriver* g_dialogs = nullptr;

// ---------------------------------------------------------------- input

// Puts the pointer over a client point of a window. A click into another
// top-level window takes the keyboard, which a window manager would see to;
// the virtual display has none.
inline void MoveTo(wxWindow* window, wxPoint client) {
  wxWindow* top = wxGetTopLevelParent(window);
  if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(top); tlw && !tlw->IsActive()) {
    tlw->Raise();
    PumpUntil([tlw] { return tlw->IsActive(); }, 2s);
  }
  wxUIActionSimulator sim;
  sim.MouseMove(window->ClientToScreen(client));
  Pump(50ms);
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

inline wxPoint Centre(wxWindow* window) {
  const wxSize s = window->GetClientSize();
  return {s.x / 2, s.y / 2};
}

inline void ClickOn(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ClickAt(window, Centre(window));
}

// A click near the left edge of a control: a check box's box, a radio
// button's circle.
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

// Keys for a menu once it is on the screen (a menu takes the keyboard only
// when it has opened).
inline void WhenMenuOpens(wxWindow* window, std::vector<int> keys) {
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

// A command of the main window's menu bar, chosen with its keys: Alt and
// the menu's letter, then the item's letter (and Return where two items
// share the letter).
inline void MenuCommand(int menuLetter, std::vector<int> itemKeys) {
  CMainFrame* frame = g_app->GetMainFrame();
  WhenMenuOpens(frame, std::move(itemKeys));
  Key(menuLetter, wxMOD_ALT);
  Pump();
}

// ------------------------------------------------------------ the project

inline CMainFrame* Frame() { return g_app->GetMainFrame(); }

// The properties window as the screen shows it.
inline CPropertiesSheetDialog* ShownSheet() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<CPropertiesSheetDialog*>(w); sheet && sheet->IsShown())
      return sheet;
  return nullptr;
}

inline int ShownSheetKind() {
  CPropertiesSheetDialog* sheet = ShownSheet();
  return sheet ? sheet->GetSheet().GetKind() : -1;
}

// Brings a page of the shown sheet forward with a click on its tab.
inline void ClickTab(int pageKind) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  ASSERT_NE(sheet, nullptr);
  wxNotebook* book = sheet->GetNotebook();
  ASSERT_NE(book, nullptr);
  int index = -1;
  for (int i = 0; i < sheet->GetSheet().GetPageCount(); ++i)
    if (sheet->GetSheet().GetPage(i)->GetPageKind() == pageKind) index = i;
  ASSERT_GE(index, 0) << "no page of kind " << pageKind;
  if (book->GetSelection() == index) return;
  // The tab under the pointer, found as the toolkit hit-tests it.
  for (int y = 4; y < 40; y += 4)
    for (int x = 4; x < book->GetClientSize().x; x += 6)
      if (book->HitTest(wxPoint(x, y)) == index) {
        ClickAt(book, {x + 3, y});
        ASSERT_TRUE(
            PumpUntil([&] { return sheet->GetSheet().GetActivePageKind() == pageKind; }, 5s));
        return;
      }
  FAIL() << "no tab of page kind " << pageKind;
}

// A control of the shown sheet by its name.
template <class T = wxWindow>
T* SheetControl(const std::string& name) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  if (!sheet) return nullptr;
  return dynamic_cast<T*>(wxWindow::FindWindowByName(name, sheet));
}

// A row's check box in a list with check boxes, where the list hit-tests
// it; the row is scrolled into view with the wheel first.
inline void ClickListCheck(wxListCtrl* list, int row) {
  ASSERT_NE(list, nullptr);
  MoveTo(list, Centre(list));  // its window active and laid out first
  wxRect rect;
  ASSERT_TRUE(list->GetItemRect(row, rect, wxLIST_RECT_BOUNDS));
  auto inView = [&] { return rect.y >= 0 && rect.GetBottom() <= list->GetClientSize().y; };
  if (!inView()) {
    // Brought into view from the keyboard: a visible row clicked, then the
    // arrow keys.
    const long top = list->GetTopItem();
    wxRect first;
    ASSERT_TRUE(list->GetItemRect(top, first, wxLIST_RECT_LABEL));
    ClickAt(list, first.GetPosition() + wxPoint(first.width / 2, first.height / 2));
    for (long at = top; at != row && !inView(); at += row > at ? 1 : -1) {
      wxUIActionSimulator().Char(row > at ? WXK_DOWN : WXK_UP);
      Pump(50ms);
      list->GetItemRect(row, rect, wxLIST_RECT_BOUNDS);
    }
    ASSERT_TRUE(inView()) << "row " << row << " out of view";
  }
  // The box is drawn first in the row, a small margin from its left edge.
  const wxSize box = wxRendererNative::Get().GetCheckBoxSize(list);
  ClickAt(list, {rect.x + 5 + box.x / 2, rect.y + rect.height / 2});
}

// A click on a row's text.
inline void ClickListRow(wxListCtrl* list, int row) {
  ASSERT_NE(list, nullptr);
  MoveTo(list, Centre(list));  // its window active and laid out first
  wxRect rect;
  ASSERT_TRUE(list->GetItemRect(row, rect, wxLIST_RECT_LABEL));
  ClickAt(list, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
}

// A choice list's entry as a user picks it: a click opens the list, the
// arrow keys move to the entry, Return takes it.
inline void ChooseEntry(wxChoice* choice, int index) {
  ASSERT_NE(choice, nullptr);
  ASSERT_LT(index, static_cast<int>(choice->GetCount()));
  const int current = choice->GetSelection();
  if (current == index) return;
  ClickOn(choice);
  Pump(300ms);
  wxUIActionSimulator sim;
  const int steps = current < 0 ? index + 1 : index - current;
  for (int i = 0; i < std::abs(steps); ++i) {
    sim.Char(steps > 0 ? WXK_DOWN : WXK_UP);
    Pump(20ms);
  }
  Key(WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return choice->GetSelection() == index; }, 3s))
      << "chose " << choice->GetSelection() << " instead of " << index;
}

// A picture of the shown sheet into the artifacts folder.
inline void Screenshot(const std::string& name) {
  CPropertiesSheetDialog* d = ShownSheet();
  ASSERT_NE(d, nullptr);
  d->Refresh();
  d->Update();
  Pump(100ms);
  const wxSize size = d->GetClientSize();
  wxBitmap bitmap(size);
  {
    wxMemoryDC memory(bitmap);
    wxClientDC client(d);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
  }
  const fs::path out = g_root / "artifacts";
  fs::create_directories(out);
  EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((out / name).string(), wxBITMAP_TYPE_PNG));
}

// A picture of the whole screen into the artifacts folder.
inline void ScreenShot(const std::string& name) {
  Pump(100ms);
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
  const fs::path out = g_root / "artifacts";
  fs::create_directories(out);
  shot.SaveFile((out / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
}

// The element a tree item stands for.
inline CDataElement* TreeElement(CDeviceTreeWindow* tree, wxTreeItemId id) {
  return tree->GetAdapter().GetItemData(CWxTreeAdapter::ToItem(id));
}

inline wxTreeItemId FindTreeItem(CDeviceTreeWindow* tree, wxTreeItemId from,
                                 const CDataElement* element) {
  if (!from.IsOk()) return {};
  if (from != tree->GetRootItem() && TreeElement(tree, from) == element) return from;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
       c = tree->GetNextChild(from, cookie))
    if (wxTreeItemId f = FindTreeItem(tree, c, element); f.IsOk()) return f;
  return {};
}

// Selects by real input and reads back what the project window shows.
class EditorGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_app, nullptr);
    ASSERT_NE(Frame(), nullptr);
    g_dialogs->queue.clear();
    g_dialogs->action = nullptr;
    g_dialogs->messages.clear();
    g_dialogs->styles.clear();
    g_dialogs->answer = wxID_YES;
    g_dialogs->shown = 0;
    dir = g_root / "projects" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { CloseProject(); }

  // Writes a project through the program's own save (a new project with
  // what `build` adds: a device "TV" with page "Main", a button "Play" and
  // a panel, unless `build` does otherwise) and opens it as a dropped file
  // or a file named on the command line opens.
  void OpenProject(const std::function<void(CDataManager&)>& build = {}) {
    const fs::path file = dir / "project.jvf";
    {
      CEditorDoc made(*g_app);
      ASSERT_TRUE(made.OnNewDocument());
      CDataManager& m = *made.GetDataManager();
      CDeviceElement* device = m.CreateDevice(false);
      device->SetLabel("TV");
      m.AppendDevice(device);
      CPageElement* page = m.CreatePage();
      page->SetLabel("Main");
      device->AddPage(page);
      CButtonElement* button = m.CreateButton();
      button->SetLabel("Play");
      button->SetPosition(tagPosition{10, 20});
      button->SetDimension(tagDimension{60, 40});
      page->AddItem(button);
      CPanelElement* panel = m.CreatePanel();
      panel->SetLabel("Panel");
      panel->SetPosition(tagPosition{300, 300});
      panel->SetDimension(tagDimension{100, 50});
      page->AddItem(panel);
      if (build) build(m);
      ASSERT_EQ(made.DoSave(file.string()), 0) << made.GetErrorText();
    }
    const std::size_t before = Frame()->GetChildFrames().size();
    doc = g_app->OpenDocumentFile(file.string());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Frame()->GetChildFrames().size(), before + 1);
    for (CChildFrame* c : Frame()->GetChildFrames())
      if (c->GetDocument() == doc) child = c;
    ASSERT_NE(child, nullptr);
    ASSERT_NE(Tree(), nullptr);
    ASSERT_NE(Canvas(), nullptr);
    Pump(300ms);
    CDataManager& m = Model();
    system = m.GetSystemDevicePtr();
    for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
      if (m.GetDeviceAt(d, false)->GetLabel() == "TV") device = m.GetDeviceAt(d, false);
    ASSERT_NE(device, nullptr);
    page = device->GetPage(0, false);
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < page->GetItemCount(false); ++i) {
      if (auto* b = dynamic_cast<CButtonElement*>(page->GetItem(i, false))) button = b;
      if (auto* p = dynamic_cast<CPanelElement*>(page->GetItem(i, false))) panel = p;
    }
    // The whole device tree in view, from the View menu.
    ClickAt(Tree(), {4, 4});
    MenuCommand('V', {'e'});
  }

  // Closes the project from its key; nothing is saved.
  void CloseProject() {
    if (!child) return;
    g_dialogs->queue.clear();
    g_dialogs->answer = wxID_NO;
    g_dialogs->action = [](wxDialog*) { Key(WXK_ESCAPE); };
    const std::size_t before = Frame()->GetChildFrames().size();
    ClickAt(Tree(), {4, 4});
    Key('W', wxMOD_CONTROL);
    if (!PumpUntil([&] { return Frame()->GetChildFrames().size() < before; }, 5s)) {
      ADD_FAILURE() << "Ctrl+W did not close the project";
      child->CloseNow();
      Pump();
    }
    g_dialogs->action = nullptr;
    child = nullptr;
    doc = nullptr;
  }

  CDeviceTreeWindow* Tree() const {
    return dynamic_cast<CDeviceTreeWindow*>(child->GetDeviceTreePane());
  }
  CPageView* Canvas() const { return dynamic_cast<CPageView*>(child->GetCanvasPane()); }
  CDataManager& Model() const { return *doc->GetDataManager(); }
  int HistoryCount() const { return doc->GetCommandHistory()->GetCount(); }

  // ---- the tree ----
  wxPoint TreePoint(const CDataElement* element) {
    wxTreeItemId item = FindTreeItem(Tree(), Tree()->GetRootItem(), element);
    EXPECT_TRUE(item.IsOk()) << "no tree item";
    wxRect rect;
    EXPECT_TRUE(Tree()->GetBoundingRect(item, rect, true)) << "tree item out of view";
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
  }
  void ClickInTree(const CDataElement* element) { ClickAt(Tree(), TreePoint(element)); }
  // A page opens on the canvas with a double-click on its tree item.
  void OpenOnCanvas(CPageElement* shown) {
    DoubleClickAt(Tree(), TreePoint(shown));
    ASSERT_TRUE(PumpUntil([&] { return Canvas()->IsPageShown(shown); }, 5s));
  }

  // ---- the canvas ----
  // The client point of a pixel of a shown page.
  wxPoint PagePoint(CPageElement* shown, tagPosition pixel) {
    CPageWidget* w = Canvas()->GetPageWidget(Canvas()->FindPageIndex(shown));
    EXPECT_NE(w, nullptr);
    if (!w) return {};
    const tagCanvasRect inner = w->GetFrameRect();
    const float f = Canvas()->GetZoomFactor();
    const canvas::tagCanvasPoint c = Canvas()->LogicalToClient(
        {inner.x + static_cast<int>(pixel.x * f), inner.y + static_cast<int>(pixel.y * f)});
    return {c.x, c.y};
  }
  // The client point of an element's widget centre.
  wxPoint WidgetPoint(CDataElement* element) {
    CPageWidget* shown = Canvas()->GetCurrentPageWidget();
    EXPECT_NE(shown, nullptr);
    if (!shown) return {};
    CWidget* widget = shown->FindWidget(element);
    EXPECT_NE(widget, nullptr);
    if (!widget) return {};
    const tagCanvasRect w = widget->GetRect();
    const canvas::tagCanvasRect r = Canvas()->LogicalRectToClient({w.x, w.y, w.width, w.height});
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void ClickOnCanvas(CDataElement* element) { ClickAt(Canvas(), WidgetPoint(element)); }

  // ---- the properties window ----
  // Shown or hidden with the View menu's command.
  void ToggleProperties() { MenuCommand('V', {'p'}); }
  void ShowProperties() {
    if (CPropSheetMgr::GetInstance()->IsVisible() && ShownSheet()) return;
    ToggleProperties();
    ASSERT_TRUE(PumpUntil([] { return ShownSheet() != nullptr; }, 5s));
  }
  // Waits for the window to show a sheet kind.
  bool Shows(int sheetKind) {
    return PumpUntil([sheetKind] { return ShownSheetKind() == sheetKind; }, 5s);
  }
  // Undo and Redo from their keys, with the keyboard in the project window:
  // a click on the element first (a device or page in the tree, an item on
  // the canvas), so the selection stays.
  void UndoKey(CDataElement* focusOn) { EditKey(focusOn, 'Z'); }
  void RedoKey(CDataElement* focusOn) { EditKey(focusOn, 'Y'); }
  void EditKey(CDataElement* focusOn, int letter) {
    if (dynamic_cast<CDeviceElement*>(focusOn) || dynamic_cast<CPageElement*>(focusOn))
      ClickInTree(focusOn);
    else
      ClickOnCanvas(focusOn);
    const int before = HistoryCount();
    const int done = doc->GetCommandHistory()->GetDoneCount();
    Key(letter, wxMOD_CONTROL);
    PumpUntil([&] { return doc->GetCommandHistory()->GetDoneCount() != done; }, 3s);
    EXPECT_EQ(HistoryCount(), before);
    EXPECT_NE(doc->GetCommandHistory()->GetDoneCount(), done) << "Ctrl+" << char(letter);
    Pump();
  }

  fs::path dir;
  CChildFrame* child = nullptr;
  CEditorDoc* doc = nullptr;
  CDeviceElement* system = nullptr;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CButtonElement* button = nullptr;
  CPanelElement* panel = nullptr;
};

// ------------------------------------------------------------------ set-up

inline void MakeDatabase(const fs::path& file) {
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

// A fresh home and an installed, read-only program folder; the properties
// window placed below the canvas beside the device tree, where a user
// moved it last time (a virtual display has no window manager to move it
// with).
inline void PrepareFolders(const char* fallback) {
  const char* home = std::getenv("KP_TEST_HOME");
  g_root = fs::path(home ? home : fallback);
  for (const char* sub : {"program", "data", "config", "odbc", "projects", "artifacts"}) {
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
  {
    std::ifstream in(g_program / "registry-defaults.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"Property Position X=", "200"},
          {"Property Position Y=", "400"}}) {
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

// The installed program's start (its views, its application object and
// start-up), the tests, then Exit from its key.
inline int Main(int argc, char** argv, const char* name) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ::testing::InitGoogleTest(&argc, argv);
  // A window left waiting for input ends the run instead of hanging it.
  std::thread([name] {
    std::this_thread::sleep_for(std::chrono::minutes(9));
    std::fprintf(stderr, "%s: stopped, a window waited for input\n", name);
    std::_Exit(3);
  }).detach();
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "%s needs a display\n", name);
    return 1;
  }
  wxtest::FailOnToolkitAssertions();
  PrepareFolders((std::string("/tmp/") + name).c_str());
  if (::testing::Test::HasFatalFailure()) return 1;

  RegisterEditorViews();
  char program[] = "kelvora-plus";
  char splash[] = "--no-splash";
  char* args[] = {program, splash, nullptr};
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
      PumpUntil([] {
        return !g_app->GetLoaders().IsGalleryLoaderRunning() &&
               !g_app->GetLoaders().IsDatabaseLoaderRunning();
      }, 60s);
      Pump(300ms);
      result = RUN_ALL_TESTS();
    }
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

}  // namespace editorgui
