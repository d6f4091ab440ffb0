// For GUI test programs that start the real editor: the installed program's
// start-up in a fresh home folder with a staged, read-only program folder,
// its message boxes, file choosers and dialogs met on the screen, then the
// tests, then Exit from its key. The tests work with the pointer and the
// keyboard only (X input events, so focus, activation and hit-testing
// happen as for a user) and save pictures of the screen.
//
// A test program includes this, defines its tests and calls editorgui::Main
// from its own main with what sets it apart (its name, home, artifacts
// folder, where the properties window was left, its own set-up).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/notebook.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "TestDatabase.h"
#include "framework/shell/core/EditorDoc.h"
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/EditorViews.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/tools/OdbcSandbox.h"
#include "propertypages/ui/PageWindows.h"
#include "propertypages/ui/SheetWindow.h"

namespace editorgui {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
// The input kit's pointer, keyboard and pump, as the editor's tests use
// them (the editor's tool bars are clicked by command, below).
using guikit::Centre;
using guikit::ChooseEntry;
using guikit::ClickAt;
using guikit::ClickBookTab;
using guikit::ClickBox;
using guikit::ClickOn;
using guikit::ClickRow;
using guikit::DoubleClickAt;
using guikit::ItemPoint;
using guikit::Key;
using guikit::MoveTo;
using guikit::Pump;
using guikit::PumpUntil;
using guikit::Type;
using guikit::TypeInto;
using guikit::WhenMenuOpens;

inline fs::path g_root, g_program, g_work, g_config;
// Where the pictures of the screen go.
inline fs::path g_artifacts;
inline CEditorApp* g_app = nullptr;
// The program's message boxes, file choosers and dialogs, met on the
// screen. A box no test waits for fails the test that made it and is
// closed with Escape.
inline onscreen::CBoxAnswerer* g_boxes = nullptr;
inline onscreen::CChooserAnswerer* g_choosers = nullptr;
inline onscreen::CDialogWatch* g_watch = nullptr;

// ---------------------------------------------------------------- input

// A click on a tool bar's tool for a command (or for its menu id).
inline void ClickTool(wxAuiToolBar* bar, int command) {
  guikit::ClickTool(bar, CommandToMenuId(command) ? CommandToMenuId(command) : command);
}

// ------------------------------------------------ boxes and dialogs

// The next message box that shows is answered with `key`.
inline void Answer(onscreen::tagBoxKey key) { g_boxes->Then(key); }

// How many boxes have shown so far, and what the ones since then said.
inline size_t BoxMark() { return g_boxes->Seen().size(); }
inline std::vector<onscreen::tagBoxSeen> BoxesSince(size_t mark) {
  const auto& seen = g_boxes->Seen();
  return {seen.begin() + static_cast<long>(std::min(mark, seen.size())), seen.end()};
}

// Pumps until `count` more boxes than `mark` have shown and been answered.
inline bool WaitForBoxes(size_t mark, size_t count, std::chrono::milliseconds limit = 20s) {
  return g_boxes->WaitFor(mark + count, limit);
}

// A dialog of the program running modally, met on the screen by its title
// and worked by `steps` with the pointer and the keys. One the steps left
// open (a failed check) is closed with Escape, its own Cancel, and fails
// the test.
inline void Meet(const std::string& title, std::function<void(wxDialog*)> steps) {
  onscreen::Meet(*g_watch, title, std::move(steps), true);
}

// Everything queued for the boxes, choosers and dialogs was met.
inline void ExpectAllMet() {
  EXPECT_EQ(g_boxes->Waiting(), 0u) << "a message box did not show";
  EXPECT_EQ(g_choosers->Waiting(), 0u) << "a file chooser did not show";
  EXPECT_EQ(g_watch->Waiting(), 0u) << "a dialog did not show";
}

// ------------------------------------------------------------ reading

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
  ClickBookTab(book, index);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(PumpUntil([&] { return sheet->GetSheet().GetActivePageKind() == pageKind; }, 5s))
      << "page kind " << pageKind;
}

// A picture of the whole screen into the artifacts folder.
inline void Shot(const std::string& name) {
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
  fs::create_directories(g_artifacts);
  shot.SaveFile((g_artifacts / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
}

// ------------------------------------------------------------------ set-up

// What sets a test program apart.
struct tagProgram {
  // In the program's messages.
  const char* name = "";
  // The home folder when the test run gives none (KP_TEST_HOME).
  const char* home = "";
  // Where the pictures go; empty for "artifacts" in the home folder.
  fs::path artifacts;
  // Where the user left the properties window last time: below the
  // canvas, beside the device tree (a virtual display has no window
  // manager to move it with).
  int propertiesX = 200;
  int propertiesY = 400;
  // A window left waiting for input ends the run after this.
  std::chrono::minutes stopAfter{9};
  // Run once the folders are ready, before the program starts.
  std::function<void()> setUp;
  // A project the program opens from its command line, as when the user
  // opens the file from the desktop; none by default.
  fs::path project;
};

// A fresh home and an installed, read-only program folder; the settings of
// a user who moved the properties window, everything else as installed.
inline void PrepareFolders(const tagProgram& program) {
  const char* home = std::getenv("KP_TEST_HOME");
  g_root = fs::path(home ? home : program.home);
  for (const char* sub : {"program", "data", "config", "odbc", "projects", "artifacts"}) {
    if (fs::exists(g_root / sub)) ::chmod((g_root / sub).c_str(), 0755);
    fs::remove_all(g_root / sub);
  }
  fs::create_directories(g_root);
  g_program = g_root / "program";
  g_config = g_root / "config";
  g_work = g_root / "data" / "Veltrin" / "Veltrin Kelvora Plus";
  g_artifacts = program.artifacts.empty() ? g_root / "artifacts" : program.artifacts;
  ::setenv("XDG_CONFIG_HOME", g_config.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
  ::setenv("HOME", g_root.c_str(), 1);
  ::unsetenv("KP_WORKING_FOLDER");
  fs::copy(KP_STAGED_PROGRAM_FOLDER, g_program, fs::copy_options::recursive);
  fs::create_directories(g_program / "Database");
  testdb::MakeDatabase(g_program / "Database", testdb::ShippedDatabase());
  {
    std::ifstream in(g_program / "registry-defaults.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    const std::pair<std::string, std::string> places[] = {
        {"Property Position X=", std::to_string(program.propertiesX)},
        {"Property Position Y=", std::to_string(program.propertiesY)}};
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

// The installed program's start (the views it shows, its own application
// object and start-up), the tests once its loaders are done, then Exit from
// its key.
inline int Main(int argc, char** argv, const tagProgram& program) {
  // What ran is kept even when the run is stopped.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ::testing::InitGoogleTest(&argc, argv);
  // A window left waiting for input ends the run instead of hanging it.
  std::thread([name = program.name, after = program.stopAfter] {
    std::this_thread::sleep_for(after);
    std::fprintf(stderr, "%s: stopped, a window waited for input\n", name);
    std::_Exit(3);
  }).detach();
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "%s needs a display\n", program.name);
    return 1;
  }
  wxtest::FailOnToolkitAssertions();
  PrepareFolders(program);
  if (program.setUp) program.setUp();
  if (::testing::Test::HasFatalFailure()) return 1;

  RegisterEditorViews();
  char name[] = "kelvora-plus";
  char splash[] = "--no-splash";
  std::string projectArg = program.project.string();
  char* args[] = {name, splash, projectArg.empty() ? nullptr : projectArg.data(), nullptr};
  int count = projectArg.empty() ? 2 : 3;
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
    onscreen::CBoxAnswerer boxes;
    onscreen::CChooserAnswerer choosers;
    onscreen::CDialogWatch watch;
    boxes.otherwise = onscreen::Escape();
    boxes.onShow = [&boxes](const onscreen::tagBoxSeen& seen) {
      if (boxes.Waiting() == 0) ADD_FAILURE() << "a box nobody expected: " << seen.Whole();
    };
    g_boxes = &boxes;
    g_choosers = &choosers;
    g_watch = &watch;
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
    // The rest closes without saving: each changed project's question is
    // answered No.
    boxes.onShow = nullptr;
    if (CMainFrame* frame = g_app->GetMainFrame()) {
      for (CChildFrame* c : frame->GetChildFrames())
        if (c->GetDocument()->IsModified()) boxes.Then(onscreen::Mnemonic('N'));
      // Closed as the user closes it: Exit from its key.
      frame->Raise();
      Pump();
      Key('Q', wxMOD_CONTROL);
      PumpUntil([] { return g_app->GetMainFrame() == nullptr; }, 30s);
      g_app->OnExit();
    }
    wxTheApp->ProcessPendingEvents();
    g_boxes = nullptr;
    g_choosers = nullptr;
    g_watch = nullptr;
  }
  wxEventLoopBase::SetActive(nullptr);
  ::chmod(g_program.c_str(), 0755);
  wxEntryCleanup();
  return result;
}

}  // namespace editorgui
