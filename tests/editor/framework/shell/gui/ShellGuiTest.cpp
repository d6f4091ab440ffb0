// The editor as a user runs it, on a virtual display: a first start in a
// fresh home folder, a project from the command line, a second start that
// hands its file over, New, Save As, Merge, both imports, a download into
// the virtual remote and a failed one, a package made of the installed
// downloader and download library, a screenshot of the main window, and the
// close sequence. Every message box, file chooser and question of the
// editor's is met on the screen and answered with its keys.
//
// One application object lives for the whole program; the tests run in
// their order and build on each other. The starts after a failed download
// or an ended run are the editor started again as a process of its own
// (this program, started with KP_SHELL_RESTART set): the product's own
// start-up, main loop and exit.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/aui/auibar.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "ChildRun.h"
#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "ShellGuiWatch.h"
#include "TestDatabase.h"
#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "dialogs/app/AppDialogs.h"
#include "dialogs/common/SettingsWindows.h"
#include "dialogs/common/SmallDialogs.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "framework/shell/PaneFactories.h"
#include "framework/shell/core/ShellStrings.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/tools/OdbcSandbox.h"
#include "gallery/ui/GalleryWindow.h"
#include "linkwell/Conversions.h"
#include "linkwell/VirtualRemote.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "misc/HelpTopics.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "packrune/Packrune.h"
#include "registry/Registry.h"
#include "services/CommandIds.h"
#ifdef KP_WITH_VIEWS
#include <wx/aui/auibar.h>

#include "framework/shell/core/MainCommands.h"
#include "framework/shell/ui/EditorViews.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ItemElement.h"
#include "model/undoredo/Command.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"
#endif
#ifdef KP_WITH_SIMULATOR
#include "simulator/ui/SimView.h"
#include "simulator/ui/SimulatorDlg.h"
#endif
#include "editor/model/files/FilesTestUtil.h"

// Builds without the compiler or the translator cannot run this test.
#if !defined(KP_HAVE_BINFORGE) || !defined(KP_HAVE_KDXPORT)
#define KP_GUI_MISSING_LIBRARIES 1
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path g_root, g_program, g_work, g_config;
CEditorApp* g_app = nullptr;
// Every message box, file chooser and dialog of the run is met on the
// screen; the tests queue the keys that answer them. A box nobody expected
// gets Escape, a chooser nobody expected is cancelled.
onscreen::CBoxAnswerer* g_boxes = nullptr;
onscreen::CChooserAnswerer* g_choosers = nullptr;
onscreen::CDialogWatch* g_dialogs = nullptr;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using guikit::Pump;
using guikit::PumpUntil;
using onscreen::BoxKind;

}  // namespace

// The screen's drawing surface keeps a copy of what it read last; it must be
// told that the windows have drawn since, or every picture is the first.
namespace {

// What the screen shows in a rectangle now.
wxBitmap GrabScreen(const wxRect& rect) {
  wxBitmap shot(rect.GetSize());
  wxScreenDC screen;
  if (void* context = screen.GetImpl()->GetCairoContext())
    cairo_surface_mark_dirty(cairo_get_target(static_cast<cairo_t*>(context)));
  wxMemoryDC memory(shot);
  memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  return shot;
}

// A command chosen from the main window's menus with the keyboard.
void Command(int id) { EXPECT_TRUE(guikit::ChooseFromMenuBar(g_app->GetMainFrame(), id)); }

std::vector<CChildFrame*> Children() { return g_app->GetMainFrame()->GetChildFrames(); }

CChildFrame* ChildTitled(const std::string& title) {
  for (CChildFrame* c : Children())
    if (c->GetTitle().utf8_string() == title) return c;
  return nullptr;
}

void Activate(CChildFrame* child) {
  child->Activate();
  Pump();
}

// ------------------------------------------------ boxes and file choosers

void Answer(onscreen::tagBoxKey key) { g_boxes->Then(key); }
void Choose(const fs::path& file) { g_choosers->Then(onscreen::TypePath(file.string())); }
size_t BoxMark() { return g_boxes->Seen().size(); }

std::vector<onscreen::tagBoxSeen> BoxesSince(size_t mark) {
  const auto& seen = g_boxes->Seen();
  return {seen.begin() + static_cast<long>(std::min(mark, seen.size())), seen.end()};
}

// Everything the boxes since `mark` said, one box a line (for messages).
std::string BoxTexts(size_t mark) {
  std::string all;
  for (const onscreen::tagBoxSeen& box : BoxesSince(mark)) all += box.Whole() + "\n";
  return all;
}

// The text of the last box since `mark`; empty when none showed.
std::string LastBoxText(size_t mark) {
  const auto boxes = BoxesSince(mark);
  return boxes.empty() ? std::string() : boxes.back().Whole();
}

// Whether a box's text is the string's: the same up to the string's first
// inserted value.
bool SaysLike(const std::string& text, int id) {
  const std::string format = ShellString(id);
  return !format.empty() && text.rfind(format.substr(0, format.find('%')), 0) == 0;
}

// Every answer a test queued was taken by a window it opened.
void ExpectAllAnswered() {
  EXPECT_EQ(g_boxes->Waiting(), 0u) << "a message box did not show";
  EXPECT_EQ(g_choosers->Waiting(), 0u) << "a file chooser did not show";
  EXPECT_EQ(g_dialogs->Waiting(), 0u) << "a dialog did not show";
}

// File > New: the project window it opens; null when none opened.
CChildFrame* NewProject() {
  const size_t before = Children().size();
  Command(wxID_NEW);
  if (Children().size() != before + 1) return nullptr;
  return g_app->GetMainFrame()->GetActiveChildFrame();
}

// The active project closed from File > Close, its save question (if any)
// answered No.
void CloseActiveProjectUnsaved() {
  CEditorDoc* doc = g_app->GetMainFrame()->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  const size_t before = Children().size();
  if (doc->IsModified()) Answer(onscreen::Mnemonic('N'));
  Command(wxID_CLOSE);
  EXPECT_TRUE(PumpUntil([&] { return Children().size() == before - 1; }, 10s));
  EXPECT_EQ(g_app->GetMainFrame()->FindChildFrame(doc), nullptr);
}

// The project changed as a user changes it: File > Merge with a project.
void MergeInto(const fs::path& project) {
  Choose(project);
  Command(CommandToMenuId(ID_FILE_MERGE));
}

// ------------------------------------------------------------------ tests

TEST(EditorShell, FirstStartCopiesTheDefaultsLoadsTheDataAndOpensTheCommandLineProject) {
  CMainFrame* frame = g_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsShown());
  // The working folder is the user's own: the program folder is read-only.
  EXPECT_EQ(g_app->GetFolders().workingFolder, g_work);
  EXPECT_TRUE(fs::exists(g_work / "Message.log"));
  EXPECT_TRUE(fs::exists(g_work / "TEMP"));
  // The installed defaults became the user's settings.
  registry::CRegistry user(g_config / "Veltrin" / "registry.ini");
  std::uint32_t level = 0;
  EXPECT_EQ(user.ReadNumber(CEditorRegistry::GetSettingsKey(), "Log Level", level),
            registry::RegResult::Ok);
  EXPECT_EQ(level, 15u);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Default CF DCT"), 1400u);
  // The installed database is copied: the user changes the copy.
  EXPECT_EQ(CEditorRegistry::GetCommonDBRegistryText("Database Path"),
            (g_work / "Database").string());
  EXPECT_TRUE(fs::exists(g_work / "Database" / "ComponentDatabase.db"));
  EXPECT_FALSE(fs::exists(g_program / "Message.log"));
  ASSERT_NE(g_app->GetSystemDocument(), nullptr);

  ASSERT_EQ(Children().size(), 1u);
  EXPECT_EQ(Children()[0]->GetTitle().utf8_string(), "TX1400 - start.jvf");
  // The device tree placeholder lists the project's devices.
  auto* tree = dynamic_cast<wxTreeCtrl*>(Children()[0]->GetDeviceTreePane());
  ASSERT_NE(tree, nullptr);
  EXPECT_GT(tree->GetCount(), 0u);

  // Both loaders end on their threads: the database object and the gallery.
  ASSERT_TRUE(PumpUntil([] {
    return !g_app->GetLoaders().IsDatabaseLoaderRunning() &&
           !g_app->GetLoaders().IsGalleryLoaderRunning();
  }));
  EXPECT_EQ(irdb::g_dbLoaderState.load(), -1);
  EXPECT_EQ(g_app->GetLoaders().GetGalleryExitCode(), 0);
  gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false, 1s);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->IsAvailable());
  EXPECT_TRUE(g->IsInitialized());
  EXPECT_TRUE(fs::exists(g_work / "Gallery" / "Gallery.dat"));
  const std::string log = ReadAll(g_work / "Message.log");
  EXPECT_NE(log.find("SystemPage.cfg loaded"), std::string::npos);
  EXPECT_EQ(log.find("Database File not Found"), std::string::npos);
}

// The menus as the main window builds them, as the help names them.
std::vector<tagHelpMenu> HelpMenusOf(wxMenu* menu) {
  std::vector<tagHelpMenu> items;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    tagHelpMenu entry{HelpMenuLabel(item->GetItemLabel().utf8_string()), {}};
    if (wxMenu* sub = item->GetSubMenu()) entry.items = HelpMenusOf(sub);
    items.push_back(entry);
  }
  return items;
}

TEST(EditorShell, EveryMenuPathTheHelpAndTheReadmeNameIsInTheMenus) {
  wxMenuBar* bar = g_app->GetMainFrame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  std::vector<tagHelpMenu> menus;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i)
    menus.push_back(
        {HelpMenuLabel(bar->GetMenuLabel(i).utf8_string()), HelpMenusOf(bar->GetMenu(i))});
  // The check sees the menus: a path to nowhere is found.
  EXPECT_EQ(FindUnknownMenuPaths("Tools &gt; Simulator", menus).size(), 1u);
  EXPECT_TRUE(FindUnknownMenuPaths("File &gt; Simulator", menus).empty());
  std::vector<fs::path> texts{KP_SOURCE_README};
  for (const auto& entry : fs::directory_iterator(g_program / "help"))
    if (entry.path().extension() == ".html") texts.push_back(entry.path());
  ASSERT_GT(texts.size(), 10u);
  for (const fs::path& text : texts)
    for (const std::string& path : FindUnknownMenuPaths(ReadAll(text), menus))
      ADD_FAILURE() << text.filename() << " names a menu path the menus do not hold: " << path;
}

TEST(EditorShell, ASecondStartHandsItsFileToTheFirst) {
  const fs::path second = g_root / "second.jvf";
  const size_t before = Children().size();
  int status = -1;
  std::thread starter([second, &status] {
    std::string cmd = std::string("'") + KP_EDITOR_PROGRAM + "' --no-splash '" + second.string() +
                      "' > '" + (g_root / "second-start.txt").string() + "' 2>&1";
    status = std::system(cmd.c_str());
  });
  bool opened = PumpUntil([&] { return Children().size() == before + 1; }, 60s);
  starter.join();
  ASSERT_TRUE(opened) << ReadAll(g_root / "second-start.txt");
  EXPECT_NE(ChildTitled("TX1400 - second.jvf"), nullptr);
  // Handing the file over is the second start's success.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(g_root / "second-start.txt");
}

TEST(EditorShell, DroppedFilesOpenAndDatabaseStatusShowsInTheStatusBar) {
  const size_t before = Children().size();
  fs::copy_file(g_root / "second.jvf", g_root / "dropped.jvf",
                fs::copy_options::overwrite_existing);
  // The file dragged from another program's window (here a small window
  // that offers the file's name to the toolkit's drag, as a file manager
  // does) and dropped on the main window's tool bar.
  struct CFileSource : wxFrame {
    explicit CFileSource(const wxString& file)
        : wxFrame(nullptr, wxID_ANY, "Files", wxPoint(1100, 900), wxSize(140, 90)) {
      Bind(wxEVT_MOTION, [this, file](wxMouseEvent& event) {
        if (!event.LeftIsDown() || dragged) return;
        dragged = true;
        wxFileDataObject data;
        data.AddFile(file);
        wxDropSource source(data, this);
        result = source.DoDragDrop(wxDrag_CopyOnly);
      });
    }
    bool dragged = false;
    wxDragResult result = wxDragNone;
  };
  auto* source = new CFileSource(wxString::FromUTF8((g_root / "dropped.jvf").string()));
  source->Show();
  source->Raise();
  ASSERT_TRUE(PumpUntil([source] { return source->IsShownOnScreen(); }, 5s));
  Pump();
  wxAuiToolBar* bar = g_app->GetMainFrame()->GetMainToolBar();
  ASSERT_NE(bar, nullptr);
  guikit::DragTo(source, guikit::Centre(source), bar,
                 {bar->GetClientSize().x - 6, bar->GetClientSize().y / 2});
  ASSERT_TRUE(PumpUntil([&] { return Children().size() == before + 1; }, 10s))
      << "drag started " << source->dragged << ", result " << source->result;
  EXPECT_EQ(source->result, wxDragCopy);
  source->Destroy();
  Pump();
  ASSERT_EQ(Children().size(), before + 1);
  EXPECT_NE(ChildTitled("TX1400 - dropped.jvf"), nullptr);

  // The database's state in the status bar: a restore of a file that is
  // no database says so in a box, and while the box shows the status bar
  // tells what runs, kept against the menus' prompts; afterwards the idle
  // text is back and My Database is there again. (A database the editor
  // cannot use at all: a start of its own below.)
  CMainFrame* frame = g_app->GetMainFrame();
  const fs::path notes = g_root / "notes.db";
  filestest::WriteText(notes, "not a database\n");
  std::string during;
  bool lockedDuring = false;
  g_boxes->onShow = [&](const onscreen::tagBoxSeen&) {
    during = frame->GetStatusPaneText(0);
    lockedDuring = frame->IsStatusLocked();
  };
  const size_t mark = BoxMark();
  Choose(notes);
  Command(CommandToMenuId(ID_DB_RESTORE));
  g_boxes->onShow = nullptr;
  ASSERT_EQ(BoxesSince(mark).size(), 1u) << BoxTexts(mark);
  EXPECT_EQ(LastBoxText(mark).rfind("Database restore failed!", 0), 0u) << BoxTexts(mark);
  EXPECT_EQ(during, ShellString(IDS_STATUS_DB_RESTORE));
  EXPECT_TRUE(lockedDuring);
  EXPECT_EQ(frame->GetStatusPaneText(0), ShellString(IDS_IDLE));
  EXPECT_FALSE(frame->IsStatusLocked());
  EXPECT_TRUE(frame->IsDatabaseIdle());
  EXPECT_TRUE(g_app->IsDatabaseReady());
  ExpectAllAnswered();

  // Help opens the help book written for the editor.
  Command(CommandToMenuId(ID_HELP_CONTENTS));
  ASSERT_TRUE(PumpUntil([frame] { return frame->GetHelp() && frame->GetHelp()->GetFrame(); }, 10s));
  EXPECT_NE(frame->GetHelp()->GetFrame(), nullptr);
  frame->GetHelp()->Quit();
  Pump();
}

TEST(EditorShell, NewGivesUntitled1) {
  Command(wxID_NEW);
  CChildFrame* child = ChildTitled("TX1400 - Untitled1");
  ASSERT_NE(child, nullptr);
  CEditorDoc* doc = child->GetDocument();
  EXPECT_TRUE(doc->NeedsSaveAs());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(g_app->GetMainFrame()->GetActiveDocument(), doc);
}

TEST(EditorShell, PanesAreReplaceable) {
  // A view registered for a pane takes the place of the placeholder in the
  // next project window (the page shown on the canvas: the views' test).
  CChildFrame* first = ChildTitled("TX1400 - Untitled1");
  ASSERT_NE(first, nullptr);
  IViewDocument* seen = nullptr;
  SetDeviceTreePaneFactory([&](wxWindow* parent, IViewDocument* document) -> wxWindow* {
    seen = document;
    return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                       "device-tree-view");
  });
  CChildFrame* second = NewProject();
  SetDeviceTreePaneFactory({});
  ASSERT_NE(second, nullptr);
  CEditorDoc* made = second->GetDocument();
  EXPECT_EQ(seen, made);
  EXPECT_EQ(second->GetDeviceTreePane()->GetName(), "device-tree-view");
  EXPECT_NE(dynamic_cast<CPlaceholderCanvas*>(second->GetCanvasPane()), nullptr);
  EXPECT_EQ(second->GetTitle().utf8_string(), "TX1400 - Untitled2");
  // The first project window keeps its placeholders.
  EXPECT_NE(dynamic_cast<CPlaceholderCanvas*>(first->GetCanvasPane()), nullptr);
  CloseActiveProjectUnsaved();
  Activate(first);
  ExpectAllAnswered();
}

TEST(EditorShell, AProjectWindowBringsTheProjectToolBar) {
  CMainFrame* frame = g_app->GetMainFrame();
  wxAuiToolBar* bar = frame->GetMainToolBar();
  ASSERT_NE(bar, nullptr);
  const int save = wxID_SAVE, download = CommandToMenuId(ID_FILE_DOWNLOAD), create = wxID_NEW;
  // The bar as the program starts it, before any project window.
  ASSERT_TRUE(frame->LoadMainToolBar(CMainFrame::IDR_MAINFRAME));
  Pump();
  EXPECT_EQ(bar->GetToolIndex(save), wxNOT_FOUND);
  EXPECT_EQ(bar->GetToolIndex(download), wxNOT_FOUND);
  ASSERT_NE(bar->GetToolIndex(create), wxNOT_FOUND);
  EXPECT_FALSE(frame->LoadMainToolBar(130));
  // New from the bar, with the pointer: the project window loads the
  // project tool bar.
  const size_t before = Children().size();
  frame->Raise();
  Pump();
  const wxRect rect = bar->GetToolRect(create);
  ASSERT_FALSE(rect.IsEmpty());
  wxUIActionSimulator sim;
  sim.MouseMove(bar->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
  Pump();
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return Children().size() == before + 1; }));
  CChildFrame* made = ChildTitled("TX1400 - Untitled3");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(bar->GetToolIndex(save), wxNOT_FOUND);
  EXPECT_NE(bar->GetToolIndex(download), wxNOT_FOUND);
  EXPECT_FALSE(bar->GetToolRect(save).IsEmpty());
  // The pane's size follows its tools: every tool is on the screen.
  const wxRect last = bar->GetToolRect(bar->FindToolByIndex(bar->GetToolCount() - 1)->GetId());
  EXPECT_LE(last.GetRight(), bar->GetClientSize().x) << "the bar cuts its last tool";
  made->Close();
  Pump();
  EXPECT_EQ(Children().size(), before);
  if (CChildFrame* first = ChildTitled("TX1400 - Untitled1")) Activate(first);
}

TEST(EditorShell, SaveAsWritesAProjectThatReopensEqual) {
  CChildFrame* child = ChildTitled("TX1400 - Untitled1");
  ASSERT_NE(child, nullptr);
  Activate(child);
  CEditorDoc* doc = child->GetDocument();
  // A change first: another project merged in.
  MergeInto(g_root / "merge.jvf");
  ASSERT_TRUE(doc->IsModified());
  Choose(g_root / "saved");
  Command(wxID_SAVEAS);
  const fs::path saved = g_root / "saved.jvf";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(child->GetTitle().utf8_string(), "TX1400 - saved.jvf");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(g_app->GetMainFrame()->GetFileHistory()->GetHistoryFile(0).utf8_string(),
            saved.string());

  CEditorDoc reopened(*g_app);
  ASSERT_TRUE(reopened.OnOpenDocument(saved.string()));
  EXPECT_EQ(filestest::Dump(*reopened.GetDataManager()), filestest::Dump(*doc->GetDataManager()));
  // Opening the same file again activates the open project.
  const size_t children = Children().size();
  Activate(ChildTitled("TX1400 - start.jvf"));
  Choose(saved);
  Command(wxID_OPEN);
  EXPECT_EQ(Children().size(), children);
  EXPECT_EQ(g_app->GetMainFrame()->GetActiveDocument(), doc);
  ExpectAllAnswered();
}

TEST(EditorShell, MergeMarksTheDocumentModifiedAndKeepsUndo) {
  CChildFrame* child = ChildTitled("TX1400 - saved.jvf");
  ASSERT_NE(child, nullptr);
  Activate(child);
  CEditorDoc* doc = child->GetDocument();
  const int undo = doc->GetCommandHistory()->GetDoneCount();
  const int devices = doc->GetDataManager()->GetDeviceCount();
  MergeInto(g_root / "merge.jvf");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(child->GetTitle().utf8_string(), "TX1400 - saved.jvf*");
  EXPECT_GT(doc->GetDataManager()->GetDeviceCount(), devices);
  EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), undo);
  ExpectAllAnswered();
}

TEST(EditorShell, ImportsMakeDocumentsThatNeedSaveAs) {
  size_t before = Children().size();
  Choose(KP_QVF_SAMPLE);
  Command(CommandToMenuId(ID_FILE_IMPORT_LEGACY));
  ASSERT_EQ(Children().size(), before + 1);
  CEditorDoc* legacy = g_app->GetMainFrame()->GetActiveDocument();
  ASSERT_NE(legacy, nullptr);
  EXPECT_TRUE(legacy->NeedsSaveAs());
  EXPECT_TRUE(legacy->IsModified());
  EXPECT_GT(legacy->GetDataManager()->GetDeviceCount(), 0);

  Choose(g_root / "old.mvf");
  Command(CommandToMenuId(ID_FILE_IMPORT_MVF));
  ASSERT_EQ(Children().size(), before + 2);
  CEditorDoc* previous = g_app->GetMainFrame()->GetActiveDocument();
  EXPECT_NE(previous, legacy);
  EXPECT_TRUE(previous->NeedsSaveAs());
  EXPECT_EQ(previous->GetDCT(), 1400);

  // A file the translator refuses leaves no document and says why.
  const size_t mark = BoxMark();
  Choose(g_root / "broken.qvf");
  Command(CommandToMenuId(ID_FILE_IMPORT_LEGACY));
  EXPECT_EQ(Children().size(), before + 2);
  ASSERT_EQ(BoxesSince(mark).size(), 1u);
  EXPECT_EQ(BoxesSince(mark)[0].kind, onscreen::BoxKind::Error) << BoxTexts(mark);
  ExpectAllAnswered();
}

TEST(EditorShell, DownloadWritesTheBinaryAndAFailedOneKeepsTheRecoveryProject) {
  CChildFrame* child = ChildTitled("TX1400 - saved.jvf*");
  ASSERT_NE(child, nullptr);
  Activate(child);
  // The remote is attached: its folder exists.
  const fs::path folder = g_work / "Remote";
  fs::create_directories(folder);
  size_t mark = BoxMark();
  Command(CommandToMenuId(ID_FILE_DOWNLOAD));
  const fs::path remote = folder / "default.bin";
  ASSERT_TRUE(fs::exists(remote)) << BoxTexts(mark);
  EXPECT_GT(fs::file_size(remote), 0u);
  ASSERT_EQ(BoxesSince(mark).size(), 1u);
  EXPECT_TRUE(SaysLike(LastBoxText(mark), IDS_DOWNLOAD_DONE)) << BoxTexts(mark);

  // The remote's drive goes away half way through the next transfer.
  filestest::WriteText(folder / "Faults.ini", "Transfer=-5,1,The remote's drive went away\n");
  const std::string before = ReadAll(remote);
  mark = BoxMark();
  Command(CommandToMenuId(ID_FILE_DOWNLOAD));
  ASSERT_EQ(BoxesSince(mark).size(), 1u);
  const onscreen::tagBoxSeen failed = BoxesSince(mark)[0];
  EXPECT_TRUE(SaysLike(failed.Whole(), IDS_DOWNLOAD_FAILED_REASON)) << failed.Whole();
  EXPECT_NE(failed.Whole().find("The remote's drive went away"), std::string::npos);
  EXPECT_EQ(failed.kind, onscreen::BoxKind::Error);
  EXPECT_EQ(ReadAll(remote), before);
  // The configuration is kept for the next start (which offers it: below).
  EXPECT_TRUE(fs::exists(g_work / "RECOVERY" / "Recovery.jvf"));
  ExpectAllAnswered();
}

// The download from the project tool bar, with the pointer: its progress
// dialog plays the animation.
TEST(EditorShell, TheDownloadsProgressPlaysItsAnimation) {
  CChildFrame* child = ChildTitled("TX1400 - saved.jvf*");
  ASSERT_NE(child, nullptr);
  Activate(child);
  fs::create_directories(g_work / "Remote");
  struct CWatch : wxEventFilter {
    CWatch() { wxEvtHandler::AddFilter(this); }
    ~CWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
      if (event.GetEventType() == wxEVT_SHOW)
        if (auto* dialog = dynamic_cast<CProgressDlg*>(event.GetEventObject())) {
          ++shown;
          if (CProgressAnimation* a = dialog->GetAnimation()) animated += a->IsShown() ? 1 : 0;
        }
      return Event_Skip;
    }
    int shown = 0, animated = 0;
  } watch;
  // The display's bells, as the X server reports them.
  onscreen::CBellWatch bells;
  ASSERT_TRUE(bells.IsOpen());
  int rungBeforeTheBox = -1;
  g_boxes->onShow = [&](const onscreen::tagBoxSeen&) {
    if (rungBeforeTheBox < 0) rungBeforeTheBox = bells.Take();
  };
  const size_t mark = BoxMark();
  wxAuiToolBar* bar = g_app->GetMainFrame()->GetMainToolBar();
  const wxRect rect = bar->GetToolRect(CommandToMenuId(ID_FILE_DOWNLOAD));
  ASSERT_FALSE(rect.IsEmpty());
  g_app->GetMainFrame()->Raise();
  Pump();
  wxUIActionSimulator sim;
  sim.MouseMove(bar->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
  Pump();
  sim.MouseClick();
  const bool answered = PumpUntil([&] {
    const auto boxes = BoxesSince(mark);
    return !boxes.empty() && boxes.back().closed;
  });
  g_boxes->onShow = nullptr;
  ASSERT_TRUE(answered);
  EXPECT_TRUE(SaysLike(LastBoxText(mark), IDS_DOWNLOAD_DONE)) << BoxTexts(mark);
  EXPECT_GE(watch.shown, 1);
  EXPECT_GE(watch.animated, 1);
  // The beep came before the message. (The toolkit rings the display's one
  // bell for the default and the warning beep alike.)
  EXPECT_GE(rungBeforeTheBox, 1);
}

// The package of a project that was never saved: the editor asks to save
// it first (Save As), then where the downloader goes and its two texts. The
// package is the installed downloader with the configuration and the
// installed download library behind it.
TEST(EditorShell, PackageIsWritten) {
  CChildFrame* child = ChildTitled("TX1400 - old.jvf*");
  ASSERT_NE(child, nullptr);
  Activate(child);
  ASSERT_TRUE(child->GetDocument()->NeedsSaveAs());
  const size_t mark = BoxMark();
  Answer(onscreen::Mnemonic('Y'));  // save it first
  Choose(g_root / "recovered.jvf");
  Choose(g_root / "downloader");
  g_dialogs->Then("Stand-alone downloader", [](wxDialog* texts) {
    guikit::TypeInto(texts->FindWindow(1053), "first");
    guikit::TypeInto(texts->FindWindow(1054), "second");
    guikit::ClickOn(texts->FindWindow(wxID_OK));
  });
  Command(CommandToMenuId(ID_FILE_CARRYALL));
  ExpectAllAnswered();
  ASSERT_EQ(BoxesSince(mark).size(), 2u) << BoxTexts(mark);
  EXPECT_TRUE(SaysLike(BoxesSince(mark)[0].Whole(), IDS_PACKAGE_SAVE_FIRST));
  EXPECT_TRUE(SaysLike(BoxesSince(mark)[1].Whole(), IDS_PACKAGE_DONE)) << BoxTexts(mark);
  EXPECT_TRUE(fs::exists(g_root / "recovered.jvf"));
  EXPECT_EQ(child->GetTitle().utf8_string(), "TX1400 - recovered.jvf");
  const fs::path package = g_root / "downloader";
  ASSERT_TRUE(fs::exists(package));
  const std::string bytes = ReadAll(package);
  ASSERT_GT(bytes.size(), 16u);
  EXPECT_EQ(bytes.substr(bytes.size() - 16), "CYAL_KELVPLUS1.1");
  const std::string downloader = ReadAll(g_program / "carryon");
  const std::string library = ReadAll(g_program / "libcarryall.so");
  ASSERT_GT(downloader.size(), 1000u);
  ASSERT_GT(library.size(), 1000u);
  EXPECT_EQ(bytes.compare(0, downloader.size(), downloader), 0) << "the installed downloader first";
  EXPECT_NE(bytes.find(library, downloader.size()), std::string::npos)
      << "the installed download library inside";
  EXPECT_EQ(fs::status(package).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // The editor stages in a folder of its own, which it leaves empty.
  EXPECT_EQ(g_app->GetStagingFolder(), g_work / "DATA" / std::to_string(::getpid()));
  EXPECT_TRUE(fs::is_empty(g_app->GetStagingFolder()));
}

// Watches for the progress dialog while a command runs behind it.
class CProgressWatch : public wxEventFilter {
 public:
  CProgressWatch() { wxEvtHandler::AddFilter(this); }
  ~CProgressWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_SHOW && dynamic_cast<CProgressDlg*>(event.GetEventObject()))
      shown = true;
    return Event_Skip;
  }
  bool shown = false;
};

TEST(EditorShell, GalleryImportRunsBehindTheProgressDialogAndRefusesAHostileArchive) {
  gallery::CGalleryManager* g = gallery::CGalleryManager::GetInstance(false, 1s);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->IsAvailable());
  const fs::path good = g_root / "gallery-good.gef";
  size_t mark = BoxMark();
  Choose(good);
  Command(CommandToMenuId(ID_GALLERY_EXPORT));
  ASSERT_TRUE(fs::exists(good));
  ASSERT_EQ(BoxesSince(mark).size(), 1u);
  EXPECT_TRUE(SaysLike(LastBoxText(mark), IDS_GALLERY_EXPORTED)) << BoxTexts(mark);
  // The chooser proposed the gallery's own name.
  ASSERT_FALSE(g_choosers->Seen().empty());
  EXPECT_EQ(g_choosers->Seen().back().name, "Gallery.gef");
  EXPECT_EQ(g_choosers->Seen().back().filters, "Gallery Export Files (*.gef)|*.gef|");

  // A gallery whose category table is a view that never ends.
  const fs::path folder = g_root / "gallery-hostile";
  fs::remove_all(folder);
  fs::create_directories(folder / "Bitmaps");
  std::string error;
  ASSERT_TRUE(gallery::CreateGalleryDatabase((folder / "Gallery.dat").string(), error)) << error;
  {
    gallery::CDatabase db;
    ASSERT_TRUE(db.OpenEx("DRIVER=SQLite3;Database=" + (folder / "Gallery.dat").string()));
    db.ExecuteSQL("DROP TABLE CATEGORIES");
    db.ExecuteSQL(
        "CREATE VIEW CATEGORIES AS WITH RECURSIVE r(CAT_ID, CAT_NAME) AS "
        "(SELECT 0, 'x' UNION ALL SELECT CAT_ID + 1, CAT_NAME || 'x' FROM r) SELECT * FROM r");
    db.ExecuteSQL("INSERT INTO GRP_CAT VALUES (0, 0, 0)");
  }
  const fs::path hostile = g_root / "gallery-hostile.gef";
  ASSERT_TRUE(ZOvZip().Zip(folder, hostile, gallery::GEF_COMMENT));
  // Images in the gallery's bitmap categories.
  auto images = [] {
    gallery::CGalleryManager* m = gallery::CGalleryManager::GetInstance(false, 1s);
    std::size_t n = 0;
    if (m && m->GetBitmapManager())
      for (const auto& c : m->GetBitmapManager()->GetCategories())
        n += m->GetBitmapManager()->GetBitmapsOfCategory(c->GetId()).size();
    return n;
  };
  const std::size_t before = images();
  ASSERT_GT(before, 0u);

  // The question merge or replace, answered with its buttons.
  auto answer = [](int button) {
    g_dialogs->Then("Import Gallery", [button](wxDialog* question) {
      guikit::ClickOn(question->FindWindow(button));
    });
  };
  for (int button : {IDC_GALLERY_MERGE, IDC_GALLERY_REPLACE}) {
    SCOPED_TRACE(button == IDC_GALLERY_MERGE ? "merge" : "replace");
    CProgressWatch watch;
    mark = BoxMark();
    Choose(hostile);
    answer(button);
    Command(CommandToMenuId(ID_GALLERY_IMPORT));
    ExpectAllAnswered();
    EXPECT_TRUE(watch.shown);
    ASSERT_EQ(BoxesSince(mark).size(), 1u);
    const std::string shown = LastBoxText(mark);
    EXPECT_TRUE(SaysLike(shown, IDS_GALLERY_IMPORT_FAILED)) << shown;
    EXPECT_NE(shown.find(hostile.string()), std::string::npos) << shown;
    EXPECT_NE(shown.find("CATEGORIES is a view"), std::string::npos) << shown;
    EXPECT_EQ(images(), before);
  }

  // The gallery's own archive merges: every image comes again.
  CProgressWatch watch;
  mark = BoxMark();
  Choose(good);
  answer(IDC_GALLERY_MERGE);
  Command(CommandToMenuId(ID_GALLERY_IMPORT));
  ExpectAllAnswered();
  EXPECT_TRUE(watch.shown);
  EXPECT_TRUE(SaysLike(LastBoxText(mark), IDS_GALLERY_IMPORTED)) << BoxTexts(mark);
  EXPECT_EQ(images(), 2 * before);
}

TEST(EditorShell, SettingsWindowsToggleFromTheViewMenuAndFollowTheGridSwitch) {
  auto menu = [](int id) { Command(id); };
  ASSERT_FALSE(CGridBorderSettingsDlg::IsInstanceVisible());
  menu(CommandToMenuId(ID_GRID_SETTINGS));
  EXPECT_TRUE(CGridBorderSettingsDlg::IsInstanceVisible());
  // The View menu's grid switch shows in the open window at once.
  const bool shown = CEditorRegistry::GetRegistryValue("Show Grid") != 0;
  menu(CommandToMenuId(ID_SHOW_GRID));
  EXPECT_EQ(CGridBorderSettingsDlg::GetInstance()->GetSettings().GetCheck(CHECK_SHOW_GRID), !shown);
  menu(CommandToMenuId(ID_SHOW_GRID));
  menu(CommandToMenuId(ID_GRID_SETTINGS));
  EXPECT_FALSE(CGridBorderSettingsDlg::IsInstanceVisible());

  menu(CommandToMenuId(ID_ICON_SETTINGS));
  EXPECT_TRUE(CActionIconSettingsDlg::IsInstanceVisible());
  menu(CommandToMenuId(ID_ICON_SETTINGS));
  EXPECT_FALSE(CActionIconSettingsDlg::IsInstanceVisible());
}

#ifdef KP_WITH_VIEWS
namespace {

// The program's views in the project windows for one test; later tests see
// the shell's own panes again.
struct ViewsRegistered {
  ViewsRegistered() { RegisterEditorViews(); }
  ~ViewsRegistered() {
    SetDeviceTreePaneFactory({});
    SetCanvasPaneFactory({});
    SetCanvasPageShowFunction({});
    SetCanvasPageShownFunction({});
    SetCanvasActivateFunction({});
    SetViewsExitFunction({});
    SetPaneCommandFunction({});
    SetPaneCheckFunction({});
  }
};

// The screen as it shows the main window now, saved under the artifacts.
void SaveMainWindowShot(const std::string& name) {
  CMainFrame* frame = g_app->GetMainFrame();
  frame->Raise();
  frame->Refresh();
  frame->Update();
  Pump();
  wxRect rect = frame->GetScreenRect();
  wxBitmap shot = GrabScreen(rect);
  fs::create_directories(g_root / "artifacts");
  EXPECT_TRUE(shot.SaveFile((g_root / "artifacts" / name).string(), wxBITMAP_TYPE_PNG));
}

// The device tree takes the focus with a page of the device selected.
void FocusTreeOnPage(CChildFrame& child, CDeviceTreeWindow& tree, CDeviceElement* device,
                     CPageElement* page) {
  CDeviceView& view = tree.GetView();
  const auto item = view.FindPageItem(page, view.FindDeviceItem(device));
  ASSERT_TRUE(item);
  const wxTreeItemId id = CWxTreeAdapter::ToId(item);
  tree.EnsureVisible(id);
  Pump(50ms);
  wxRect rect;
  ASSERT_TRUE(tree.GetBoundingRect(id, rect, true));
  guikit::ClickAt(&tree, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
  ASSERT_TRUE(PumpUntil([&] { return child.GetFocusedPane() == &tree; }, 5s));
  ASSERT_EQ(view.GetSelectedElement(), page);
}

// A double-click on a page in the device tree shows it on the canvas.
void ShowPageFromTree(CDeviceTreeWindow& tree, CDeviceElement* device, CPageElement* page) {
  CDeviceView& view = tree.GetView();
  const auto item = view.FindPageItem(page, view.FindDeviceItem(device));
  ASSERT_TRUE(item);
  const wxTreeItemId id = CWxTreeAdapter::ToId(item);
  tree.EnsureVisible(id);
  Pump(50ms);
  wxRect rect;
  ASSERT_TRUE(tree.GetBoundingRect(id, rect, true));
  guikit::MoveTo(&tree, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
  guikit::Sim().MouseDblClick();
  Pump();
}

// Whether the canvas shows exactly this page.
bool CanvasShows(CPageView* canvas, CPageElement* page) {
  return canvas->GetPageCount() == 1 && canvas->GetPageWidget(0)->GetPage() == page;
}

}  // namespace

TEST(EditorShell, TheProgramsViewsFillAProjectWindow) {
  // What the program's main does before the application starts.
  ViewsRegistered views;
  CChildFrame* child = NewProject();
  ASSERT_NE(child, nullptr);
  CEditorDoc* doc = child->GetDocument();
  auto* tree = dynamic_cast<CDeviceTreeWindow*>(child->GetDeviceTreePane());
  auto* canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(canvas, nullptr);
  // The tree holds the system and home devices with their pages and keys.
  EXPECT_GE(tree->GetCount(), 4u);
  CPageElement* page = doc->GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  ASSERT_NE(page, nullptr);
  ShowPageFromTree(*tree, doc->GetDataManager()->GetHomeDevicePtr(), page);
  ASSERT_TRUE(PumpUntil([&] { return CanvasShows(canvas, page); }, 5s));

  // The main menu's copy and paste reach the pane with the focus.
  CDeviceElement* home = doc->GetDataManager()->GetHomeDevicePtr();
  FocusTreeOnPage(*child, *tree, home, page);
  const int pages = home->GetPageCount(false);
  auto menu = [](int id) { Command(id); };
  menu(wxID_COPY);
  menu(wxID_PASTE);
  EXPECT_EQ(home->GetPageCount(false), pages + 1);
  menu(wxID_UNDO);
  EXPECT_EQ(home->GetPageCount(false), pages);

  // The same Edit menu reaches the canvas when it has the focus: a button
  // inserted from the canvas's context menu (right-click on the page's
  // background, the item chosen), then the menu's Delete and Undo.
  ASSERT_EQ(canvas->GetPageCount(), 1);
  const int items = page->GetItemCount(false);
  {
    const tagCanvasRect inner = canvas->GetPageWidget(0)->GetFrameRect();
    const canvas::tagCanvasPoint corner =
        canvas->LogicalToClient({inner.x + inner.width - 4, inner.y + inner.height - 4});
    EXPECT_TRUE(guikit::ChooseFromMenus(CommandToCanvasMenuId(ID_INSERT_BUTTON), [&] {
      guikit::ClickAt(canvas, wxPoint(corner.x, corner.y), wxMOUSE_BTN_RIGHT);
    }));
  }
  ASSERT_EQ(page->GetItemCount(false), items + 1);
  canvas->SetFocus();
  Pump();
  ASSERT_EQ(child->GetFocusedPane(), canvas);
  menu(wxID_DELETE);
  EXPECT_EQ(page->GetItemCount(false), items);
  menu(wxID_UNDO);
  EXPECT_EQ(page->GetItemCount(false), items + 1);
  menu(wxID_UNDO);
  EXPECT_EQ(page->GetItemCount(false), items);

  SaveMainWindowShot("main-window-views.png");
  // The paste and its undo changed the project: it is closed unsaved.
  Activate(child);
  CloseActiveProjectUnsaved();
  ExpectAllAnswered();
}
#endif

#ifdef KP_WITH_VIEWS
namespace {

// The id of a command's tool on a bar: the bar's tools carry the commands'
// menu ids.
int ToolId(int command) { return CommandToMenuId(command) ? CommandToMenuId(command) : command; }

// A key to the window that has the focus.
using guikit::Key;

std::vector<int> LeftEdges(CPageElement* page) {
  std::vector<int> x;
  for (int i = 0; i < page->GetItemCount(false); ++i)
    x.push_back(page->GetItem(i, false)->GetItemPosition().x);
  return x;
}

}  // namespace

TEST(EditorShell, ToolboxesZoomAndKeysReachTheCanvasAndTheTree) {
  ViewsRegistered views;
  CMainFrame* frame = g_app->GetMainFrame();
  CChildFrame* child = NewProject();
  ASSERT_NE(child, nullptr);
  CEditorDoc* doc = child->GetDocument();
  auto* tree = dynamic_cast<CDeviceTreeWindow*>(child->GetDeviceTreePane());
  auto* canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(canvas, nullptr);

  // The object toolbox starts hidden; the View menu shows it, checked.
  wxAuiToolBar* objects = frame->GetObjectToolbox();
  wxAuiToolBar* layout = frame->GetLayoutToolbox();
  ASSERT_NE(objects, nullptr);
  ASSERT_NE(layout, nullptr);
  EXPECT_FALSE(frame->IsBarShown(objects));
  EXPECT_TRUE(frame->IsBarShown(layout));
  Command(CommandToMenuId(ID_OBJECT_TOOLBOX));
  Pump();
  ASSERT_TRUE(frame->IsBarShown(objects));
  wxMenuBar* menus = frame->GetMenuBar();
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(menus->IsChecked(CommandToMenuId(ID_OBJECT_TOOLBOX)));
  EXPECT_TRUE(menus->IsChecked(CommandToMenuId(ID_LAYOUT_TOOLBOX)));

  // No window is still to come: every command says what it does.
  for (const tagMainCommand& c : GetMainCommands())
    EXPECT_EQ(GetPendingWindowText(c.id), nullptr) << c.id;
  // Message, element kind, position, size and the three lock keys.
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), CMainFrame::STATUS_PANES);
  EXPECT_EQ(CMainFrame::STATUS_PANES, 7);

  // The system page of the project on the canvas: it takes every template.
  CPageElement* page = doc->GetDataManager()->GetSystemDevicePtr()->GetSystemPage();
  ASSERT_NE(page, nullptr);
  ShowPageFromTree(*tree, doc->GetDataManager()->GetSystemDevicePtr(), page);
  ASSERT_TRUE(PumpUntil([&] { return CanvasShows(canvas, page); }, 5s));
  canvas->SetFocus();
  Pump();
  SaveMainWindowShot("main-window-toolboxes.png");

  CCommandList* history = doc->GetCommandHistory();
  const int templates[] = {ID_TOOLBOX_ITEM_1,  ID_TOOLBOX_ITEM_2,  ID_TOOLBOX_ITEM_3,
                           ID_TOOLBOX_ITEM_4,  ID_TOOLBOX_ITEM_5,  ID_TOOLBOX_ITEM_6,
                           ID_TOOLBOX_ITEM_7,  ID_TOOLBOX_ITEM_8,  ID_TOOLBOX_ITEM_9,
                           ID_TOOLBOX_ITEM_10, ID_TOOLBOX_ITEM_11, ID_TOOLBOX_ITEM_12,
                           ID_TOOLBOX_ITEM_13, ID_TOOLBOX_ITEM_14};
  for (int tool : templates) {
    SCOPED_TRACE(tool);
    const int items = page->GetItemCount(false);
    const int done = history->GetDoneCount();
    guikit::ClickTool(objects, ToolId(tool));
    ASSERT_EQ(page->GetItemCount(false), items + 1);
    EXPECT_EQ(history->GetDoneCount(), done + 1);
    Command(wxID_UNDO);
    EXPECT_EQ(page->GetItemCount(false), items);
  }

  // A new button from the toolbox comes with a normal and a pressed picture.
  {
    const int items = page->GetItemCount(false);
    std::set<CItemElement*> old;
    for (int i = 0; i < items; ++i) old.insert(page->GetItem(i, false));
    guikit::ClickTool(objects, ToolId(ID_INSERT_BUTTON));
    ASSERT_EQ(page->GetItemCount(false), items + 1);
    CButtonElement* button = nullptr;
    for (int i = 0; i <= items; ++i)
      if (!old.count(page->GetItem(i, false)))
        button = dynamic_cast<CButtonElement*>(page->GetItem(i, false));
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetImageSource(), nullptr);
    EXPECT_NE(button->GetImagePressedSource(), nullptr);
    Command(wxID_UNDO);
    EXPECT_EQ(page->GetItemCount(false), items);
  }

  // The layout toolbox on a multiple selection: Ctrl+A selects every item,
  // Align left edges lines them up, Undo puts them back.
  canvas->SetFocus();
  Pump();
  Key('A', wxMOD_CONTROL);
  ASSERT_TRUE(canvas->GetCurrentPageWidget()->IsMultiSelection());
  const std::vector<int> before = LeftEdges(page);
  guikit::ClickTool(layout, ToolId(ID_ALIGN_LEFT));
  const std::vector<int> aligned = LeftEdges(page);
  ASSERT_FALSE(aligned.empty());
  EXPECT_EQ(std::count(aligned.begin(), aligned.end(), aligned.front()),
            static_cast<long>(aligned.size()));
  EXPECT_NE(aligned, before);
  // Spread from left to right leaves them evenly apart... from one place:
  // nothing to spread, so only the undo is checked here.
  Command(wxID_UNDO);
  EXPECT_EQ(LeftEdges(page), before);
  // Select none from the bar, then no layout tool is enabled.
  guikit::ClickTool(layout, ToolId(ID_SELECT_NONE));
  EXPECT_EQ(canvas->GetCurrentPageWidget()->GetSelectedWidget(), nullptr);
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_FALSE(menus->IsEnabled(CommandToMenuId(ID_ALIGN_LEFT)));

  // Zoom: the tools, the keys and the five fixed factors of the View menu.
  Command(CommandToMenuId(ID_ZOOM_100));
  EXPECT_EQ(canvas->GetZoomIndex(), 2);
  guikit::ClickTool(frame->GetMainToolBar(), ToolId(ID_ZOOM_IN));
  EXPECT_EQ(canvas->GetZoomIndex(), 3);
  canvas->SetFocus();
  Pump();
  Key('-', wxMOD_CONTROL);
  EXPECT_EQ(canvas->GetZoomIndex(), 2);
  guikit::ClickTool(frame->GetMainToolBar(), ToolId(ID_ZOOM_OUT));
  EXPECT_EQ(canvas->GetZoomIndex(), 1);
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_FALSE(menus->IsEnabled(CommandToMenuId(ID_ZOOM_OUT)));
  EXPECT_TRUE(menus->IsChecked(CommandToMenuId(ID_ZOOM_50)));
  const struct {
    int command;
    int index;
  } zooms[] = {
      {ID_ZOOM_400, 5}, {ID_ZOOM_300, 4}, {ID_ZOOM_200, 3}, {ID_ZOOM_50, 1}, {ID_ZOOM_100, 2}};
  for (const auto& z : zooms) {
    const float factor = canvas->GetZoomFactor();
    Command(CommandToMenuId(z.command));
    EXPECT_EQ(canvas->GetZoomIndex(), z.index);
    EXPECT_NE(canvas->GetZoomFactor(), factor);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(menus->IsChecked(CommandToMenuId(z.command)));
  }

  // Keys on the canvas: select the next item, copy, paste, cut, delete.
  canvas->SetFocus();
  Pump();
  ASSERT_EQ(child->GetFocusedPane(), canvas);
  Key('.', wxMOD_CONTROL);
  ASSERT_NE(canvas->GetCurrentPageWidget()->GetSelectedWidget(), nullptr);
  const int items = page->GetItemCount(false);
  Key('C', wxMOD_CONTROL);
  Key('V', wxMOD_CONTROL);
  EXPECT_EQ(page->GetItemCount(false), items + 1);
  Key('X', wxMOD_CONTROL);
  EXPECT_EQ(page->GetItemCount(false), items);
  Key('.', wxMOD_CONTROL);
  ASSERT_NE(canvas->GetCurrentPageWidget()->GetSelectedWidget(), nullptr);
  Key(WXK_DELETE);
  EXPECT_EQ(page->GetItemCount(false), items - 1);
  Command(wxID_UNDO);
  EXPECT_EQ(page->GetItemCount(false), items);

  // Keys on the tree: copy and paste a page of the home device, delete it.
  CDeviceView& treeView = tree->GetView();
  CDeviceElement* home = doc->GetDataManager()->GetHomeDevicePtr();
  FocusTreeOnPage(*child, *tree, home, home->GetPage(0, false));
  const int pages = home->GetPageCount(false);
  Key('C', wxMOD_CONTROL);
  Key('V', wxMOD_CONTROL);
  EXPECT_EQ(home->GetPageCount(false), pages + 1);
  tree->SetFocus();
  Pump();
  Key(WXK_DELETE);
  EXPECT_EQ(home->GetPageCount(false), pages);
  // Select next (Ctrl+.) moves the tree's selection on: after the last
  // device comes the first.
  tree->SetFocus();
  treeView.SelectItem(treeView.FindDeviceItem(home));
  Pump();
  Key('.', wxMOD_CONTROL);
  EXPECT_EQ(treeView.GetSelectedElement(), doc->GetDataManager()->GetSystemDevicePtr());

  // The toolboxes hidden and moved: the object toolbox floats, the layout
  // toolbox is hidden from the View menu. The close saves that.
  wxAuiPaneInfo& floating = frame->GetDockManager().GetPane(objects);
  floating.Float().FloatingPosition(wxPoint(300, 260));
  frame->GetDockManager().Update();
  Command(CommandToMenuId(ID_LAYOUT_TOOLBOX));
  Pump();
  EXPECT_FALSE(frame->IsBarShown(layout));
  SaveMainWindowShot("main-window-floating-toolbox.png");

  Activate(child);
  CloseActiveProjectUnsaved();
  ExpectAllAnswered();
}
#endif

TEST(EditorShell, ScreenshotOfTheMainWindowWithAProjectOpen) {
  CChildFrame* child = ChildTitled("TX1400 - start.jvf");
  ASSERT_NE(child, nullptr);
  Activate(child);
  CMainFrame* frame = g_app->GetMainFrame();
  frame->Raise();
  frame->Refresh();
  frame->Update();
  Pump();
  // The whole window as the screen shows it: menus, tool bar, projects and
  // status bar.
  wxRect rect = frame->GetScreenRect();
  ASSERT_GT(rect.width, 100);
  ASSERT_GT(rect.height, 100);
  wxBitmap shot = GrabScreen(rect);
  fs::create_directories(g_root / "artifacts");
  const fs::path file = g_root / "artifacts" / "main-window.png";
  ASSERT_TRUE(shot.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
  wxImage image(file.string(), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  // Not a blank picture: the window's controls are in it.
  unsigned char r = image.GetRed(0, 0), g = image.GetGreen(0, 0), b = image.GetBlue(0, 0);
  bool varied = false;
  for (int y = 0; y < image.GetHeight() && !varied; y += 7)
    for (int x = 0; x < image.GetWidth() && !varied; x += 7)
      varied = image.GetRed(x, y) != r || image.GetGreen(x, y) != g || image.GetBlue(x, y) != b;
  EXPECT_TRUE(varied);
}

#if defined(KP_WITH_VIEWS) && defined(KP_WITH_SIMULATOR)
TEST(EditorShell, SimulatorOpensFromTheFileMenuOnTheStartPage) {
  RegisterEditorViews();
  struct Unregister {
    ~Unregister() {
      SetDeviceTreePaneFactory({});
      SetCanvasPaneFactory({});
      SetCanvasPageShowFunction({});
      SetCanvasActivateFunction({});
      SetViewsExitFunction({});
      SetPaneCommandFunction({});
      SetSimulatorFunction({});
    }
  } unregister;
  CChildFrame* child = NewProject();
  ASSERT_NE(child, nullptr);
  CEditorDoc* doc = child->GetDocument();
  const int id = CommandToMenuId(ID_FILE_SIMULATOR);
  g_app->GetMainFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(g_app->GetMainFrame()->GetMenuBar()->IsEnabled(id)) << "the TX1400 can be simulated";

  // The window is modal: it is met on the screen by its title, looked at
  // and closed from inside its loop, through its own context menu
  // (right-click, Close), with no toolkit assertion on the way.
  CPageElement* shown = nullptr;
  bool found = false, closed = false;
  g_dialogs->Then("Simulator", [&](wxDialog* dialog) {
    auto* simulator = dynamic_cast<CSimulatorDlg*>(dialog);
    found = simulator != nullptr;
    if (simulator == nullptr) {
      ADD_FAILURE() << "the window titled \"Simulator\" is not the simulator";
    } else {
      Pump();
      shown = simulator->GetView() ? simulator->GetView()->GetCurrentPage() : nullptr;
      closed = guikit::ChooseFromMenus(CommandToMenuId(ID_SIM_CLOSE), [simulator] {
        guikit::ClickAt(simulator, {12, 12}, wxMOUSE_BTN_RIGHT);
      });
    }
    // The check failed: the window is closed with its key, not left hanging.
    if (!PumpUntil([dialog] { return !dialog->IsModal(); }, 3s)) {
      ADD_FAILURE() << "the simulator was left open";
      dialog->Raise();
      Key(WXK_ESCAPE);
    }
  });
  Command(id);
  Pump();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(found);
  CDeviceElement* home = doc->GetDataManager()->GetHomeDevicePtr();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(shown, home->GetPage(0, false)) << "the document's start page";
  CloseActiveProjectUnsaved();
  ExpectAllAnswered();
}
#endif

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A save into a folder the user may not write names the file and the
// system's reason and changes nothing there. The folder comes from the
// test's runner: a read-only file system where the system allows one.
TEST(EditorShell, SaveIntoAReadOnlyFolderSaysWhy) {
  const char* env = std::getenv("KP_READONLY_FOLDER");
  if (!env || !*env) GTEST_SKIP() << "the runner gave no read-only folder";
  const fs::path folder = env;
  // What the system says to anyone who writes there.
  const fs::path probe = folder / "probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd >= 0) {
    ::close(fd);
    fs::remove(probe);
    GTEST_SKIP() << folder << " is writable for this user";
  }
  const std::string reason = std::strerror(errno);
  const std::vector<std::string> before = FolderEntries(folder);

  CChildFrame* child = NewProject();
  ASSERT_NE(child, nullptr);
  CEditorDoc* doc = child->GetDocument();
  const size_t mark = BoxMark();
  Choose(folder / "blocked");
  Command(wxID_SAVEAS);
  ExpectAllAnswered();
  ASSERT_EQ(BoxesSince(mark).size(), 1u) << BoxTexts(mark);
  const std::string text = LastBoxText(mark);
  EXPECT_EQ(BoxesSince(mark)[0].kind, onscreen::BoxKind::Error);
  EXPECT_NE(text.find((folder / "blocked.jvf").string()), std::string::npos) << text;
  EXPECT_NE(text.find(reason), std::string::npos) << text;
  EXPECT_NE(text.find("Save As"), std::string::npos) << text;
  EXPECT_EQ(FolderEntries(folder), before);
  EXPECT_TRUE(doc->NeedsSaveAs());
  EXPECT_TRUE(fs::is_empty(g_app->GetStagingFolder()));
}

// Save on a read-only project says so and offers the project's own folder
// for the new name; the file stays as it was.
TEST(EditorShell, SaveOnAReadOnlyProjectOpensSaveAsInItsFolder) {
  const fs::path folder = g_root / "locked";
  fs::create_directories(folder);
  const fs::path locked = folder / "locked.jvf";
  fs::copy_file(g_root / "saved.jvf", locked, fs::copy_options::overwrite_existing);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string bytes = ReadAll(locked);
  Choose(locked);
  Command(wxID_OPEN);
  CChildFrame* child = ChildTitled("TX1400 - locked.jvf");
  ASSERT_NE(child, nullptr);
  Activate(child);
  MergeInto(g_root / "merge.jvf");
  ASSERT_TRUE(child->GetDocument()->IsModified());
  const size_t mark = BoxMark();
  const size_t choosers = g_choosers->Seen().size();
  g_choosers->Then(onscreen::CancelChooser());  // the user cancels the chooser
  Command(wxID_SAVE);
  ExpectAllAnswered();
  ASSERT_EQ(BoxesSince(mark).size(), 1u) << BoxTexts(mark);
  const std::string text = LastBoxText(mark);
  EXPECT_TRUE(SaysLike(text, IDS_READ_ONLY_SAVE_AS)) << text;
  EXPECT_NE(text.find(locked.string()), std::string::npos) << text;
  EXPECT_NE(text.find("read-only"), std::string::npos) << text;
  ASSERT_EQ(g_choosers->Seen().size(), choosers + 1);
  EXPECT_TRUE(g_choosers->Seen().back().save);
  EXPECT_EQ(fs::path(g_choosers->Seen().back().folder), folder);
  EXPECT_EQ(ReadAll(locked), bytes);
  CloseActiveProjectUnsaved();
  EXPECT_EQ(ReadAll(locked), bytes);
}

// A cut-off, an overwritten and an escaping project each get their own
// message naming the file; no file changes and the cut-off and overwritten
// ones open no window.
TEST(EditorShell, DamagedProjectsSayWhatIsWrong) {
  const fs::path folder = g_root / "damaged";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string good = ReadAll(g_root / "saved.jvf");
  ASSERT_GT(good.size(), 200u);
  const fs::path truncated = folder / "truncated.jvf";
  std::ofstream(truncated, std::ios::binary) << good.substr(0, good.size() / 2);
  const fs::path overwritten = folder / "overwritten.jvf";
  {
    // The configuration's packed data overwritten; the archive's directory
    // and description stay sound.
    std::string bad = good;
    const size_t name = bad.find("PanelCraft.xml");
    ASSERT_NE(name, std::string::npos);
    ASSERT_GE(name, 30u);
    const size_t header = name - 30;  // the entry's local header
    ASSERT_EQ(bad.compare(header, 4, "PK\x03\x04"), 0);
    const auto le16 = [&](size_t at) {
      return static_cast<size_t>(static_cast<unsigned char>(bad[at])) |
             static_cast<size_t>(static_cast<unsigned char>(bad[at + 1])) << 8;
    };
    const size_t data = name + le16(header + 26) + le16(header + 28);
    ASSERT_LT(data + 48, bad.size());
    for (size_t i = data + 8; i < data + 48; ++i) bad[i] = static_cast<char>(0xA5);
    std::ofstream(overwritten, std::ios::binary) << bad;
  }
  // A project whose picture lies outside it.
  const fs::path escaping = folder / "escaping.jvf";
  {
    const fs::path unpacked = folder / "unpacked";
    std::string comment;
    ZOvZip zip;
    ASSERT_TRUE(zip.Unzip(g_root / "saved.jvf", unpacked, comment));
    std::string xml = ReadAll(unpacked / "PanelCraft.xml");
    const size_t end = xml.rfind("</ConfigurationFile>");
    ASSERT_NE(end, std::string::npos);
    xml.insert(end,
               "<Bitmaps><BITMAP id=\"9001\"><FileName>..\\..\\outside.png</FileName>"
               "</BITMAP></Bitmaps>");
    std::ofstream(unpacked / "PanelCraft.xml", std::ios::binary) << xml;
    ASSERT_TRUE(zip.Zip(unpacked, escaping, comment));
    fs::remove_all(unpacked);
  }
  // (Each reads its own text: the string's words with the file and why.)
  struct Case {
    fs::path file;
    const char* says;
    bool opens;
  } cases[] = {
      {truncated, "the project archive is damaged", false},
      {overwritten, "damaged", false},
      {escaping, "..\\..\\outside.png (outside the project)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const std::string bytes = ReadAll(c.file);
    const size_t children = Children().size();
    const size_t mark = BoxMark();
    Choose(c.file);
    Command(wxID_OPEN);
    Pump();
    ExpectAllAnswered();
    ASSERT_EQ(BoxesSince(mark).size(), 1u) << BoxTexts(mark);
    const std::string text = LastBoxText(mark);
    EXPECT_EQ(BoxesSince(mark)[0].kind, BoxKind::Error) << text;
    EXPECT_NE(text.find(c.file.string()), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("not a project of a supported remote control"), std::string::npos);
    EXPECT_EQ(ReadAll(c.file), bytes);
    EXPECT_EQ(Children().size(), children + (c.opens ? 1 : 0));
    if (c.opens) {
      CChildFrame* child = ChildTitled("TX1400 - " + c.file.filename().string());
      ASSERT_NE(child, nullptr);
      Activate(child);
      CloseActiveProjectUnsaved();
    }
  }
  EXPECT_EQ(FolderEntries(folder),
            (std::vector<std::string>{"escaping.jvf", "overwritten.jvf", "truncated.jvf"}));
}

// F1 opens the help book on the page of the window that has the focus, as
// the user presses it there.
TEST(EditorShell, F1OpensTheHelpPageOfTheFocusedWindow) {
  ASSERT_FALSE(Children().empty());
  CChildFrame* child = Children().front();
  Activate(child);
  struct Case {
    wxWindow* focus;
    const char* page;
    const char* anchor;
  } cases[] = {
      {child->GetDeviceTreePane(), "project-window.html", "tree"},
      {child->GetCanvasPane(), "project-window.html", "canvas"},
  };
  CMainFrame* frame = g_app->GetMainFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    ASSERT_NE(c.focus, nullptr);
    c.focus->SetFocus();
    Pump();
    ASSERT_EQ(wxWindow::FindFocus(), c.focus);
    wxUIActionSimulator keys;
    keys.Char(WXK_F1);
    auto opened = [&]() -> wxString {
      wxHtmlHelpController* help = frame->GetHelp();
      if (!help || !help->GetFrame() || !help->GetHelpWindow()) return {};
      return help->GetHelpWindow()->GetHtmlWindow()->GetOpenedPage();
    };
    const wxString expected = wxString(c.page) + "#" + c.anchor;
    ASSERT_TRUE(PumpUntil([&] { return opened().EndsWith(expected); }, 10s)) << opened();
    // The page is the installed book's.
    EXPECT_TRUE(fs::exists(g_program / "help" / c.page));
    frame->GetHelp()->Quit();
    Pump();
  }

  // A window of its own beside the main window: the properties window.
  child->GetDeviceTreePane()->SetFocus();
  Command(CommandToMenuId(ID_PROPERTIES_WINDOW));
  Pump();
  wxWindow* sheet = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (w->IsShown() &&
        std::string(typeid(*w).name()).find("CPropertiesSheetDialog") != std::string::npos)
      sheet = w;
  ASSERT_NE(sheet, nullptr);
  sheet->Raise();
  sheet->SetFocus();
  Pump();
  wxUIActionSimulator keys;
  keys.Char(WXK_F1);
  auto opened = [&]() -> wxString {
    wxHtmlHelpController* help = frame->GetHelp();
    if (!help || !help->GetFrame() || !help->GetHelpWindow()) return {};
    return help->GetHelpWindow()->GetHtmlWindow()->GetOpenedPage();
  };
  EXPECT_TRUE(PumpUntil([&] { return opened().EndsWith("properties.html"); }, 10s)) << opened();
  if (frame->GetHelp()) frame->GetHelp()->Quit();
  Command(CommandToMenuId(ID_PROPERTIES_WINDOW));
  Pump();
}

// Whether a window lies over the main window: its middle inside it, and
// not at the screen's corner.
::testing::AssertionResult OverTheMainWindow(wxWindow* window) {
  const wxRect main = g_app->GetMainFrame()->GetScreenRect();
  const wxRect r = window->GetScreenRect();
  const wxPoint middle = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
  if (main.Contains(middle) && r.GetPosition() != wxPoint(0, 0))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "window at " << r.x << "," << r.y << " " << r.width << "x"
                                       << r.height << ", main window at " << main.x << "," << main.y
                                       << " " << main.width << "x" << main.height;
}

// Whether a control shows whole inside its top-level window, at least as
// large as it asks to be.
::testing::AssertionResult ShowsWhole(wxWindow* control) {
  if (!control || !control->IsShownOnScreen()) return ::testing::AssertionFailure() << "not shown";
  wxWindow* top = wxGetTopLevelParent(control);
  const wxRect inside(top->GetClientAreaOrigin(), top->GetClientSize());
  const wxRect r(top->ScreenToClient(control->GetScreenPosition()), control->GetSize());
  const wxSize best = control->GetBestSize();
  if (inside.Contains(r) && r.width >= best.x && r.height >= best.y)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << control->GetLabel() << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height
         << " (asks " << best.x << "x" << best.y << ") in " << inside.width << "x" << inside.height;
}

TEST(EditorShell, TheHelpWindowOpensLargeOverTheMainWindowAndKeepsItsSize) {
  CMainFrame* frame = g_app->GetMainFrame();
  ASSERT_FALSE(Children().empty());
  if (frame->GetHelp()) frame->GetHelp()->Quit();
  Pump();
  wxUIActionSimulator keys;
  auto pressF1 = [&] {
    frame->Raise();
    Children()[0]->GetDeviceTreePane()->SetFocus();
    Pump();
    keys.Char(WXK_F1);
    return PumpUntil(
        [&] {
          return frame->GetHelp() && frame->GetHelp()->GetFrame() &&
                 frame->GetHelp()->GetFrame()->IsShown();
        },
        10s);
  };
  ASSERT_TRUE(pressF1());
  wxFrame* help = frame->GetHelp()->GetFrame();
  Pump();
  EXPECT_GE(help->GetSize().x, 760);
  EXPECT_GE(help->GetSize().y, 560);
  EXPECT_TRUE(OverTheMainWindow(help));
  // The user makes it another size and closes it; it opens so again.
  const wxRect left(frame->GetScreenRect().GetPosition() + wxPoint(40, 30), wxSize(820, 610));
  help->SetSize(left);
  Pump();
  help->Close();
  ASSERT_TRUE(PumpUntil([&] { return !frame->GetHelp()->GetFrame(); }, 10s));
  ASSERT_TRUE(pressF1());
  Pump();
  EXPECT_EQ(frame->GetHelp()->GetFrame()->GetSize(), left.GetSize());
  EXPECT_EQ(frame->GetHelp()->GetFrame()->GetPosition(), left.GetPosition());
  frame->GetHelp()->Quit();
  Pump();
}

TEST(EditorShell, TheGalleryAndTheEmptyPropertiesWindowOpenOverTheMainWindow) {
  CMainFrame* frame = g_app->GetMainFrame();
  wxUIActionSimulator keys;
  // Tools > Gallery by the keyboard.
  frame->Raise();
  Children()[0]->GetDeviceTreePane()->SetFocus();
  Pump();
  keys.Char('t', wxMOD_ALT);
  Pump();
  keys.Char('g');
  ASSERT_TRUE(PumpUntil(
      [] { return gallery::GetGalleryBrowser() && gallery::GetGalleryBrowser()->IsShown(); }, 10s));
  EXPECT_TRUE(OverTheMainWindow(gallery::GetGalleryBrowser()));
  gallery::GetGalleryBrowser()->Close();
  Pump();

  // The properties window (F7) with nothing stored: over the main window.
  CEditorRegistry::SetRegistryValue("Property Position X", 0);
  CEditorRegistry::SetRegistryValue("Property Position Y", 0);
  frame->Raise();
  Children()[0]->GetDeviceTreePane()->SetFocus();
  Pump();
  keys.Char(WXK_F7);
  wxWindow* sheet = nullptr;
  PumpUntil(
      [&] {
        for (wxWindow* w : wxTopLevelWindows)
          if (w->IsShown() &&
              std::string(typeid(*w).name()).find("CPropertiesSheetDialog") != std::string::npos)
            sheet = w;
        return sheet != nullptr;
      },
      10s);
  ASSERT_NE(sheet, nullptr);
  Pump();
  EXPECT_TRUE(OverTheMainWindow(sheet));
  Command(CommandToMenuId(ID_PROPERTIES_WINDOW));
  Pump();
}

TEST(EditorShell, TheIrCodeDialogFitsItsOwnCodeControlsTheFirstTime) {
  // The own-code controls are the ones the dialog opens with.
  CEditorRegistry::SetRegistryValue("Last Selected IR Type", 1);
  CAddIRCodeDBDlg dialog(g_app->GetMainFrame());
  bool checked = false;
  // Met on the screen by its title and closed with its Cancel button.
  g_dialogs->ThenModal("IR Code", [&](wxDialog* shown) {
    Pump();
    EXPECT_EQ(shown, &dialog);
    EXPECT_TRUE(OverTheMainWindow(shown));
    EXPECT_TRUE(ShowsWhole(shown->FindWindow(IDC_IR_LEARN_OPTION)));
    EXPECT_TRUE(ShowsWhole(shown->FindWindow(IDC_IR_INFO)));
    checked = true;
    guikit::ClickOn(shown->FindWindow(wxID_CANCEL));
    if (!PumpUntil([shown] { return !shown->IsModal(); }, 3s)) {
      ADD_FAILURE() << "Cancel did not close the dialog";
      shown->Raise();
      Key(WXK_ESCAPE);
    }
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  EXPECT_TRUE(checked);
  EXPECT_EQ(g_dialogs->Waiting(), 0u);
}

// The steps of the close sequence that the log recorded after `offset`.
std::vector<std::string> CloseStepsInLog(std::size_t offset) {
  const std::string log = ReadAll(g_work / "Message.log");
  const std::string mark = "Close sequence: ";
  std::vector<std::string> steps;
  std::istringstream in(log.substr(std::min(offset, log.size())));
  for (std::string line; std::getline(in, line);)
    if (const auto at = line.find(mark); at != std::string::npos)
      steps.push_back(line.substr(at + mark.size()));
  return steps;
}

std::size_t LogSize() {
  std::error_code ec;
  const auto size = fs::file_size(g_work / "Message.log", ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

std::string SavedToolbarLayout() {
  registry::CRegistry user(g_config / "Veltrin" / "registry.ini");
  std::string layout;
  user.ReadText(CMainFrame::GetToolbarStateKey(), CMainFrame::TOOLBAR_STATE_VALUE, layout);
  return layout;
}

// File > Exit with the help window, the settings windows and the device
// function browser open and projects changed: the first project's question
// comes before anything closes, and Cancel keeps all of it; then, every
// change discarded, the whole sequence runs in its order (the log's trace)
// and takes everything down.
TEST(EditorShell, CloseRunsTheSequenceInOrder) {
  CMainFrame* frame = g_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  Command(CommandToMenuId(ID_HELP_CONTENTS));
  ASSERT_TRUE(PumpUntil([frame] { return frame->GetHelp() && frame->GetHelp()->GetFrame(); }, 10s));
  wxWeakRef<wxFrame> help(frame->GetHelp()->GetFrame());
  frame->Raise();
  Pump();
  Command(CommandToMenuId(ID_GRID_SETTINGS));
  Command(CommandToMenuId(ID_ICON_SETTINGS));
  Command(CommandToMenuId(ID_DEVICE_FUNCTIONS_WINDOW));
  ASSERT_TRUE(CGridBorderSettingsDlg::IsInstanceVisible());
  ASSERT_TRUE(CActionIconSettingsDlg::IsInstanceVisible());
  ASSERT_TRUE(CDeviceFunctionsDlg::HasInstance());
  size_t modified = 0;
  for (CChildFrame* c : Children()) modified += c->GetDocument()->IsModified() ? 1 : 0;
  ASSERT_GT(modified, 0u);
  const size_t projects = Children().size();
  const std::string layout = SavedToolbarLayout();

  // Cancel at the first question: only the question's step ran.
  std::size_t offset = LogSize();
  std::vector<std::string> stepsWhenAsked;
  bool allThereWhenAsked = false;
  g_boxes->onShow = [&](const onscreen::tagBoxSeen&) {
    stepsWhenAsked = CloseStepsInLog(offset);
    allThereWhenAsked = help && help->IsShown() && CGridBorderSettingsDlg::IsInstanceVisible() &&
                        gallery::CGalleryManager::GetInstance(false, 0ms) != nullptr &&
                        irdb::CEditorDB::PeekInstance() != nullptr && Children().size() == projects;
  };
  size_t mark = BoxMark();
  Answer(onscreen::Escape());
  Command(wxID_EXIT);
  g_boxes->onShow = nullptr;
  ASSERT_EQ(g_app->GetMainFrame(), frame);
  ASSERT_EQ(BoxesSince(mark).size(), 1u) << BoxTexts(mark);
  EXPECT_TRUE(SaysLike(LastBoxText(mark), IDS_SAVE_CHANGES)) << BoxTexts(mark);
  EXPECT_EQ(stepsWhenAsked, std::vector<std::string>{"save"});
  EXPECT_TRUE(allThereWhenAsked);
  EXPECT_EQ(CloseStepsInLog(offset), std::vector<std::string>{"save"});
  EXPECT_TRUE(help && help->IsShown());
  EXPECT_TRUE(CGridBorderSettingsDlg::IsInstanceVisible());
  EXPECT_TRUE(CActionIconSettingsDlg::IsInstanceVisible());
  EXPECT_TRUE(CDeviceFunctionsDlg::HasInstance());
  EXPECT_NE(gallery::CGalleryManager::GetInstance(false, 0ms), nullptr);
  EXPECT_EQ(Children().size(), projects);
  EXPECT_EQ(SavedToolbarLayout(), layout);

  // No to every question: the whole sequence.
  offset = LogSize();
  mark = BoxMark();
  for (size_t i = 0; i < modified; ++i) Answer(onscreen::Mnemonic('N'));
  Command(wxID_EXIT);
  ASSERT_TRUE(PumpUntil([] { return g_app->GetMainFrame() == nullptr; }));
  ExpectAllAnswered();
  ASSERT_EQ(BoxesSince(mark).size(), modified) << BoxTexts(mark);
  for (const onscreen::tagBoxSeen& box : BoxesSince(mark))
    EXPECT_TRUE(SaysLike(box.Whole(), IDS_SAVE_CHANGES)) << box.Whole();
  EXPECT_EQ(CloseStepsInLog(offset),
            (std::vector<std::string>{"save", "help", "toolbars", "tools", "status", "wait-gallery",
                                      "gallery", "documents", "db", "session"}));
  EXPECT_FALSE(help && help->IsShown());
  EXPECT_FALSE(CGridBorderSettingsDlg::IsInstanceVisible());
  EXPECT_FALSE(CActionIconSettingsDlg::IsInstanceVisible());
  EXPECT_FALSE(CDeviceFunctionsDlg::HasInstance());
  EXPECT_EQ(gallery::CGalleryManager::GetInstance(false, 0ms), nullptr);
  EXPECT_EQ(irdb::CEditorDB::PeekInstance(), nullptr);
  EXPECT_FALSE(SavedToolbarLayout().empty());
  // The recent files outlive the run.
  registry::CRegistry user(g_config / "Veltrin" / "registry.ini");
  std::string first;
  user.ReadText("Software\\Veltrin\\Veltrin Kelvora Plus\\Recent File List", "File1", first);
  EXPECT_FALSE(first.empty());
}

// ============================================================ next starts
//
// The editor started again, each start a process of its own (this program
// with KP_SHELL_RESTART set) in a home of its own: the product's own
// start-up, main loop and exit. The started editor works its script with
// real input, reports what it shows to a file, and is judged here.

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '|';
  return text;
}

fs::path g_report;

void Report(const std::string& line) { std::ofstream(g_report, std::ios::app) << line << "\n"; }

// Runs the started editor's script once the toolkit's main loop runs (the
// start-up and its questions are over then).
class CWhenRunning : public wxEventFilter {
 public:
  explicit CWhenRunning(std::function<void()> script) : m_script(std::move(script)) {
    wxEvtHandler::AddFilter(this);
  }
  ~CWhenRunning() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (!m_started && event.GetEventType() == wxEVT_IDLE && wxAppConsole::IsMainLoopRunning()) {
      m_started = true;
      wxTheApp->CallAfter(m_script);
    }
    return Event_Skip;
  }

 private:
  std::function<void()> m_script;
  bool m_started = false;
};

void ReportToolboxes(CMainFrame* frame) {
  const wxAuiPaneInfo& objects = frame->GetDockManager().GetPane(frame->GetObjectToolbox());
  Report("toolboxes layout=" + std::to_string(frame->IsBarShown(frame->GetLayoutToolbox())) +
         " objects=" + std::to_string(frame->IsBarShown(frame->GetObjectToolbox())) + " floating=" +
         std::to_string(objects.IsFloating()) + " at=" + std::to_string(objects.floating_pos.x) +
         "," + std::to_string(objects.floating_pos.y) +
         " main=" + std::to_string(frame->IsBarShown(frame->GetMainToolBar())));
}

// The started editor: KP_SHELL_RESTART names its script ("download": the
// project of KP_SHELL_FILE downloaded into a remote that fails, the
// toolboxes moved; "look": what the start opened and shows), KP_SHELL_ANSWERS
// the keys for the boxes that show, one letter each (Y, N: the button's
// letter; C: Escape), KP_SHELL_REPORT the report file.
int RestartMain() {
  const std::string script = std::getenv("KP_SHELL_RESTART");
  g_report = std::getenv("KP_SHELL_REPORT");
  const char* file = std::getenv("KP_SHELL_FILE");
  const char* answers = std::getenv("KP_SHELL_ANSWERS");
  // Nothing waits for ever.
  std::thread([] {
    std::this_thread::sleep_for(4min);
    std::_Exit(3);
  }).detach();
  wxtest::FailOnToolkitAssertions();
#ifdef KP_WITH_VIEWS
  RegisterEditorViews();
#endif
  std::string project = file ? file : "";
  char name[] = "kelvora-plus";
  char splash[] = "--no-splash";
  char* args[] = {name, splash, project.empty() ? nullptr : project.data(), nullptr};
  int count = project.empty() ? 2 : 3;
  auto* app = new CEditorApp();
  wxApp::SetInstance(app);
  onscreen::CBoxAnswerer boxes;
  for (const char* a = answers ? answers : ""; *a; ++a)
    boxes.Then(*a == 'C' ? onscreen::Escape() : onscreen::Mnemonic(*a));
  boxes.otherwise = onscreen::Escape();
  std::size_t told = 0;
  auto tellBoxes = [&] {
    for (; told < boxes.Seen().size() && boxes.Seen()[told].closed; ++told)
      Report("box " + OneLine(boxes.Seen()[told].Whole()));
  };
  auto menu = [app](int id) {
    if (!guikit::ChooseFromMenuBar(app->GetMainFrame(), id))
      Report("not chosen " + std::to_string(id));
  };
  CWhenRunning run([&] {
    CMainFrame* frame = app->GetMainFrame();
    frame->Raise();
    PumpUntil(
        [app] {
          return !app->GetLoaders().IsGalleryLoaderRunning() &&
                 !app->GetLoaders().IsDatabaseLoaderRunning();
        },
        60s);
    Pump(300ms);
    tellBoxes();
    for (CChildFrame* c : frame->GetChildFrames())
      Report("opened " + c->GetTitle().utf8_string() +
             " modified=" + std::to_string(c->GetDocument()->IsModified()) +
             " saveas=" + std::to_string(c->GetDocument()->NeedsSaveAs()));
    // The recent-file list as the settings file holds it once the start has
    // drawn its windows.
    {
      std::string recent;
      registry::CRegistry(CEditorRegistry::GetRegistryFile())
          .ReadText("Software\\Veltrin\\Veltrin Kelvora Plus\\Recent File List", "File1", recent);
      Report("recent " + recent);
    }
    ReportToolboxes(frame);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Report("database idle=" + std::to_string(frame->IsDatabaseIdle()) +
           " ready=" + std::to_string(app->IsDatabaseReady()) + " mydatabase=" +
           std::to_string(frame->GetMenuBar()->IsEnabled(CommandToMenuId(ID_MY_DATABASE))));
    if (script == "download") {
      // The layout toolbox hidden and the object toolbox shown from the View
      // menu; the object toolbox dragged by its grip off its dock.
      menu(CommandToMenuId(ID_LAYOUT_TOOLBOX));
      menu(CommandToMenuId(ID_OBJECT_TOOLBOX));
      Pump();
      wxAuiToolBar* objects = frame->GetObjectToolbox();
      const wxSize size = objects->GetClientSize();
      // The grip: across the top of a bar docked upright, else at its left.
      const wxPoint grip = size.y > size.x ? wxPoint(size.x / 2, 3) : wxPoint(3, size.y / 2);
      guikit::DragTo(objects, grip, frame->GetClientWindow(), {320, 240});
      ReportToolboxes(frame);
      menu(CommandToMenuId(ID_FILE_DOWNLOAD));
      Pump();
      tellBoxes();
    }
    menu(wxID_EXIT);
    PumpUntil([app] { return app->GetMainFrame() == nullptr; }, 60s);
    tellBoxes();
    Report(app->GetMainFrame() ? "still open" : "closed");
  });
  const int result = wxEntry(count, args);
  Report("exit " + std::to_string(result));
  return result;
}

// One start of the editor in the next starts' home, as a process of its own.
fs::path g_next;  // that home
int g_starts = 0;

class CNextStart : public childrun::CChildRun {
 public:
  CNextStart(const std::string& script, const std::string& answers, const fs::path& project = {})
      : CChildRun(Start(script, answers, project)) {}
  // Waits for the editor's end (this side's windows kept alive meanwhile).
  bool WaitForEnd(std::chrono::seconds limit = 120s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Pump(50ms);
    }
    return true;
  }

 private:
  static childrun::tagChildStart Start(const std::string& script, const std::string& answers,
                                       const fs::path& project) {
    const int n = ++g_starts;
    childrun::tagChildStart start;
    start.report = g_next / ("report-" + std::to_string(n) + ".txt");
    start.errors = g_next / ("editor-" + std::to_string(n) + ".err");
    start.drop = {"KP_SHELL_",      "SESSION_MANAGER=", "HOME=",       "XDG_CONFIG_HOME=",
                  "XDG_DATA_HOME=", "ODBCINI=",         "ODBCSYSINI=", "LD_LIBRARY_PATH="};
    start.add = {"HOME=" + g_next.string(), "XDG_CONFIG_HOME=" + (g_next / "config").string(),
                 "XDG_DATA_HOME=" + (g_next / "data").string(),
                 "ODBCINI=" + (g_next / "odbc" / "odbc.ini").string(),
                 "ODBCSYSINI=" + (g_next / "odbc").string(),
                 // The compiler is found as the installed program finds it:
                 // through the loader's path.
                 std::string("LD_LIBRARY_PATH=") + KP_STAGED_LIBRARY_FOLDER,
                 "KP_SHELL_RESTART=" + script, "KP_SHELL_REPORT=" + start.report.string(),
                 "KP_SHELL_ANSWERS=" + answers};
    if (!project.empty()) start.add.push_back("KP_SHELL_FILE=" + project.string());
    return start;
  }
};

fs::path NextWork() { return g_next / "data" / "Veltrin" / "Veltrin Kelvora Plus"; }

// A new user's home for the next starts: settings, gallery and database
// come from the installed program folder at the first start.
void PrepareNextHome() {
  g_next = g_root / "next";
  fs::remove_all(g_next);
  fs::create_directories(g_next / "projects");
  // The data source files of the home's own gallery (this program's own
  // settings stay as they are).
  const std::string odbcIni = std::getenv("ODBCINI") ? std::getenv("ODBCINI") : "";
  const std::string odbcSysIni = std::getenv("ODBCSYSINI") ? std::getenv("ODBCSYSINI") : "";
  galgen::SetUpPrivateOdbc(g_next / "odbc", NextWork());
  ::setenv("ODBCINI", odbcIni.c_str(), 1);
  ::setenv("ODBCSYSINI", odbcSysIni.c_str(), 1);
  fs::copy_file(g_program / "SystemPage.cfg", g_next / "projects" / "Den.jvf");
}

bool EndsWithLogClosed(const fs::path& log) {
  const std::string text = ReadAll(log);
  const std::string last = "Log closed\n";
  return text.size() >= last.size() &&
         text.compare(text.size() - last.size(), last.size(), last) == 0;
}

// A download that fails half way keeps the configuration; the next start
// offers it: Cancel keeps it for the start after, Yes opens it as a changed
// project without a file of its own and removes it. The toolboxes come back
// as the last run left them, and every run ends through the toolkit's exit
// with the log closed.
TEST(EditorRestart, AFailedDownloadIsOfferedAtTheNextStartAndTheToolboxesComeBackAsLeft) {
  PrepareNextHome();
  const fs::path recovery = NextWork() / "RECOVERY" / "Recovery.jvf";
  fs::create_directories(NextWork() / "Remote");
  filestest::WriteText(NextWork() / "Remote" / "Faults.ini",
                       "Transfer=-5,0,The remote's drive went away\n");
  std::string left;
  {
    CNextStart first("download", "", g_next / "projects" / "Den.jvf");
    ASSERT_TRUE(first.WaitForEnd()) << first.Diagnosis();
    EXPECT_TRUE(first.EndedWell()) << first.Diagnosis();
    EXPECT_EQ(first.Line("opened"), "opened TX1400 - Den.jvf modified=0 saveas=0");
    EXPECT_EQ(first.Line("recent"), "recent " + (g_next / "projects" / "Den.jvf").string());
    const auto boxes = first.Lines("box");
    ASSERT_EQ(boxes.size(), 1u) << first.Diagnosis();
    EXPECT_NE(boxes[0].find("The remote's drive went away"), std::string::npos) << boxes[0];
    const auto toolboxes = first.Lines("toolboxes");
    ASSERT_EQ(toolboxes.size(), 2u) << first.Diagnosis();
    EXPECT_EQ(toolboxes[0].substr(0, 39), "toolboxes layout=1 objects=0 floating=0");
    left = toolboxes[1];
    EXPECT_EQ(left.substr(0, 39), "toolboxes layout=0 objects=1 floating=1") << left;
    EXPECT_EQ(first.Line("closed"), "closed");
    EXPECT_TRUE(EndsWithLogClosed(NextWork() / "Message.log"));
  }
  ASSERT_TRUE(fs::exists(recovery));
  {
    CNextStart cancelled("look", "C");
    ASSERT_TRUE(cancelled.WaitForEnd()) << cancelled.Diagnosis();
    EXPECT_TRUE(cancelled.EndedWell()) << cancelled.Diagnosis();
    ASSERT_EQ(cancelled.Lines("box").size(), 1u) << cancelled.Diagnosis();
    EXPECT_EQ(cancelled.Line("box"), "box " + OneLine(ShellString(IDS_RECOVERY_QUESTION)));
    EXPECT_TRUE(cancelled.Lines("opened").empty()) << cancelled.Diagnosis();
    EXPECT_EQ(cancelled.Line("toolboxes"), left);
  }
  EXPECT_TRUE(fs::exists(recovery));
  {
    CNextStart opened("look", "YN");
    ASSERT_TRUE(opened.WaitForEnd()) << opened.Diagnosis();
    EXPECT_TRUE(opened.EndedWell()) << opened.Diagnosis();
    EXPECT_EQ(opened.Lines("opened"),
              std::vector<std::string>{"opened TX1400 - Untitled.jvf* modified=1 saveas=1"})
        << opened.Diagnosis();
    const auto boxes = opened.Lines("box");
    ASSERT_EQ(boxes.size(), 2u) << opened.Diagnosis();
    EXPECT_EQ(boxes[1], "box " + OneLine(ShellFormat(IDS_SAVE_CHANGES, "Untitled.jvf")));
    EXPECT_EQ(opened.Line("closed"), "closed");
    EXPECT_TRUE(EndsWithLogClosed(NextWork() / "Message.log"));
  }
  EXPECT_FALSE(fs::exists(recovery));
}

// A component database the editor cannot read: the start goes on, My
// Database and its commands are greyed.
TEST(EditorRestart, ADatabaseTheEditorCannotReadGreysMyDatabase) {
  if (g_next.empty() || !fs::exists(NextWork() / "Database" / "ComponentDatabase.db")) {
    PrepareNextHome();
    CNextStart first("look", "");
    ASSERT_TRUE(first.WaitForEnd()) << first.Diagnosis();
    EXPECT_EQ(first.Line("database"), "database idle=1 ready=1 mydatabase=1") << first.Diagnosis();
  }
  const fs::path database = NextWork() / "Database" / "ComponentDatabase.db";
  ASSERT_TRUE(fs::exists(database));
  filestest::WriteText(database, std::string(4096, 'x'));
  CNextStart start("look", "");
  ASSERT_TRUE(start.WaitForEnd()) << start.Diagnosis();
  EXPECT_TRUE(start.EndedWell()) << start.Diagnosis();
  EXPECT_EQ(start.Line("database"), "database idle=0 ready=0 mydatabase=0") << start.Diagnosis();
  EXPECT_EQ(start.Line("closed"), "closed");
}

// ------------------------------------------------------------------ set-up

void PrepareFolders() {
  const char* home = std::getenv("KP_TEST_HOME");
  g_root = fs::path(home ? home : "/tmp/kp-shell-gui");
  for (const char* sub : {"program", "data", "config", "odbc", "artifacts"})
    fs::remove_all(g_root / sub);
  for (const fs::path& f :
       {g_root / "saved.jvf", g_root / "downloader", g_root / "recovered.jvf",
        g_root / "gallery-good.gef", g_root / "gallery-hostile.gef", g_root / "notes.db"})
    fs::remove(f);
  g_program = g_root / "program";
  g_config = g_root / "config";
  g_work = g_root / "data" / "Veltrin" / "Veltrin Kelvora Plus";
  ::setenv("XDG_CONFIG_HOME", g_config.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
  ::setenv("HOME", g_root.c_str(), 1);
  ::unsetenv("KP_WORKING_FOLDER");

  // The installed program folder: the staged one (with the downloader and
  // the download library that packages carry) and a database; then made
  // read-only as an installation is.
  fs::copy(KP_STAGED_PROGRAM_FOLDER, g_program, fs::copy_options::recursive);
  for (const char* piece : {"carryon", "libcarryall.so"})
    ASSERT_TRUE(fs::is_regular_file(g_program / piece)) << "the build stages no " << piece;
  fs::create_directories(g_program / "Database");
  testdb::MakeDatabase(g_program / "Database", testdb::ShippedDatabase());
  ::chmod(g_program.c_str(), 0555);
  ::setenv("KP_PROGRAM_FOLDER", g_program.c_str(), 1);
  galgen::SetUpPrivateOdbc(g_root / "odbc", g_work);

  // The compiler and the translator are found on the loader's path.

  // Projects: one for the command line, one for the second start, one to
  // merge; a previous-generation project; a file no translator takes.
  for (const char* name : {"start.jvf", "second.jvf", "merge.jvf"})
    fs::copy_file(g_program / "SystemPage.cfg", g_root / name,
                  fs::copy_options::overwrite_existing);
  fs::path staging = g_root / "mvf-src";
  fs::remove_all(staging);
  fs::create_directories(staging);
  std::string error;
  ASSERT_TRUE(linkwell::ConvertLegacyToXml(KP_QVF_SAMPLE, (staging / "PanelCraft.xml").string(),
                                           "TX1400", error))
      << error;
  ZOvZip zip;
  ASSERT_TRUE(zip.Zip(staging, g_root / "old.mvf", CProjectFile::FormatZipComment(7, 3, 0)));
  filestest::WriteText(g_root / "broken.qvf", "not a legacy configuration");
}

}  // namespace

onscreen::CBoxAnswerer& shellgui::Boxes() { return *g_boxes; }
onscreen::CChooserAnswerer& shellgui::Choosers() { return *g_choosers; }
onscreen::CDialogWatch& shellgui::Dialogs() { return *g_dialogs; }

int main(int argc, char** argv) {
#ifdef KP_GUI_MISSING_LIBRARIES
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "test_shell_gui needs libbinforge.so and libkdxport.so in the build\n");
  return 1;
#else
  // The editor started again by a test: its own start-up and exit.
  if (std::getenv("KP_SHELL_RESTART")) return RestartMain();
  ::testing::InitGoogleTest(&argc, argv);
  // A failed toolkit assertion is a test failure, not a dialog that waits.
  wxtest::FailOnToolkitAssertions();
  PrepareFolders();
  if (::testing::Test::HasFatalFailure()) return 1;

  std::string start = (g_root / "start.jvf").string();
  char name[] = "kelvora-plus";
  char splash[] = "--no-splash";
  std::vector<char> file(start.begin(), start.end());
  file.push_back('\0');
  char* args[] = {name, splash, file.data(), nullptr};
  int count = 3;

  // The editor's own start-up, main loop and exit; the tests run from its
  // loop once it runs, then close what is left of it (the questions'
  // answer: No), and the loop ends.
  g_app = new CEditorApp();
  wxApp::SetInstance(g_app);
  onscreen::CBoxAnswerer boxes;
  onscreen::CChooserAnswerer choosers;
  onscreen::CDialogWatch dialogs;
  boxes.otherwise = onscreen::Escape();
  g_boxes = &boxes;
  g_choosers = &choosers;
  g_dialogs = &dialogs;
  int result = 1;
  bool ran = false;
  CWhenRunning run([&] {
    ran = true;
    result = RUN_ALL_TESTS();
    if (CMainFrame* frame = g_app->GetMainFrame()) {
      boxes.otherwise = onscreen::Mnemonic('N');
      frame->Close();
      PumpUntil([] { return g_app->GetMainFrame() == nullptr; }, 60s);
    }
    wxTheApp->ExitMainLoop();
  });
  wxEntry(count, args);
  g_app = nullptr;
  g_boxes = nullptr;
  g_choosers = nullptr;
  g_dialogs = nullptr;
  if (!ran)
    std::fprintf(stderr, "the editor did not start; its log: %s\n",
                 (g_work / "Message.log").c_str());
  ::chmod(g_program.c_str(), 0755);
  return result;
#endif
}
