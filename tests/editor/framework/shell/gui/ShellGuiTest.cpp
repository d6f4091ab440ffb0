// The editor as a user runs it, on a virtual display: a first start in a
// fresh home folder, a project from the command line, a second start that
// hands its file over, New, Save As, Merge, both imports, a download into
// the virtual remote and a failed one with its recovery offer, a package,
// a screenshot of the main window, and the close sequence down to the log.
//
// One application object lives for the whole program; the tests run in
// their order and build on each other.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/evtloop.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/aui/auibar.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "TestDatabase.h"
#include "FailOnWxAssert.h"
#include "GuiPump.h"
#include "RealInput.h"
#include "database/core/DbHost.h"
#include "dialogs/app/AppDialogs.h"
#include "dialogs/common/SettingsWindows.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "framework/shell/PaneFactories.h"
#include "framework/shell/core/ShellStrings.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/ui/GalleryWindow.h"
#include "gallery/tools/OdbcSandbox.h"
#include "linkwell/Conversions.h"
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
#include "editor/framework/shell/ShellTestHost.h"
#include "editor/model/files/FilesTestUtil.h"

// Builds without the compiler or the translator cannot run this test.
#if !defined(BINFORGE_LIB) || !defined(KDXPORT_LIB)
#define KP_GUI_MISSING_LIBRARIES 1
#ifndef BINFORGE_LIB
#define BINFORGE_LIB ""
#endif
#ifndef KDXPORT_LIB
#define KDXPORT_LIB ""
#endif
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path g_root, g_program, g_work, g_config;
CEditorApp* g_app = nullptr;
shelltest::CScriptedPrompt g_prompt;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using guitest::PumpUntil;
using guitest::Pump;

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
void Command(int id) { EXPECT_TRUE(shellgui::ChooseFromMenuBar(g_app->GetMainFrame(), id)); }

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
    menus.push_back({HelpMenuLabel(bar->GetMenuLabel(i).utf8_string()), HelpMenusOf(bar->GetMenu(i))});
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
  shellgui::DragTo(source, shellgui::Centre(source), bar,
                   {bar->GetClientSize().x - 6, bar->GetClientSize().y / 2});
  ASSERT_TRUE(PumpUntil([&] { return Children().size() == before + 1; }, 10s))
      << "drag started " << source->dragged << ", result " << source->result;
  EXPECT_EQ(source->result, wxDragCopy);
  source->Destroy();
  Pump();
  ASSERT_EQ(Children().size(), before + 1);
  EXPECT_NE(ChildTitled("TX1400 - dropped.jvf"), nullptr);

  CMainFrame* frame = g_app->GetMainFrame();
  frame->OnDatabaseStatus(DBSTATE_LOADING);
  EXPECT_EQ(frame->GetStatusPaneText(0), ShellString(IDS_STATUS_DB_LOADING));
  EXPECT_TRUE(frame->IsStatusLocked());
  frame->OnDatabaseStatus(DBSTATE_IDLE);
  EXPECT_EQ(frame->GetStatusPaneText(0), ShellString(IDS_IDLE));
  EXPECT_FALSE(frame->IsStatusLocked());
  EXPECT_TRUE(frame->IsDatabaseIdle());
  frame->OnDatabaseStatus(DBSTATE_NOT_AVAILABLE);
  EXPECT_FALSE(frame->IsDatabaseIdle());
  EXPECT_FALSE(g_app->IsDatabaseReady());
  frame->OnDatabaseStatus(DBSTATE_IDLE);
  g_app->SetDatabaseReady(true);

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

TEST(EditorShell, PanesAreReplaceableAndShowPageReachesTheCanvas) {
  // The placeholder canvas of an open project takes the page to show.
  CChildFrame* child = ChildTitled("TX1400 - Untitled1");
  ASSERT_NE(child, nullptr);
  auto* canvas = dynamic_cast<CPlaceholderCanvas*>(child->GetCanvasPane());
  ASSERT_NE(canvas, nullptr);
  CEditorDoc* doc = child->GetDocument();
  CPageElement* page = doc->GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  ASSERT_NE(page, nullptr);
  GetEditorServices()->ShowPage(doc, page);
  EXPECT_EQ(canvas->GetShownPage(), page);

  // A view registered for a pane takes the place of the placeholder.
  IViewDocument* seen = nullptr;
  SetDeviceTreePaneFactory([&](wxWindow* parent, IViewDocument* document) -> wxWindow* {
    seen = document;
    return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                       "device-tree-view");
  });
  CEditorDoc* made = g_app->NewDocumentWithDCT(1400);
  SetDeviceTreePaneFactory({});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(seen, made);
  CChildFrame* second = g_app->GetMainFrame()->FindChildFrame(made);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetDeviceTreePane()->GetName(), "device-tree-view");
  EXPECT_NE(dynamic_cast<CPlaceholderCanvas*>(second->GetCanvasPane()), nullptr);
  EXPECT_EQ(second->GetTitle().utf8_string(), "TX1400 - Untitled2");
  second->Close();
  Pump();
  EXPECT_EQ(g_app->GetMainFrame()->FindChildFrame(made), nullptr);
  Activate(child);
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
  doc->SetModifiedFlag(true);
  g_prompt.files = {(g_root / "saved").string()};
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
  EXPECT_EQ(g_app->OpenDocumentFile(saved.string()), doc);
}

TEST(EditorShell, MergeMarksTheDocumentModifiedAndKeepsUndo) {
  CChildFrame* child = ChildTitled("TX1400 - saved.jvf");
  ASSERT_NE(child, nullptr);
  Activate(child);
  CEditorDoc* doc = child->GetDocument();
  const int undo = doc->GetCommandHistory()->GetDoneCount();
  const int devices = doc->GetDataManager()->GetDeviceCount();
  g_prompt.files = {(g_root / "merge.jvf").string()};
  Command(CommandToMenuId(ID_FILE_MERGE));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(child->GetTitle().utf8_string(), "TX1400 - saved.jvf*");
  EXPECT_GT(doc->GetDataManager()->GetDeviceCount(), devices);
  EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), undo);
}

TEST(EditorShell, ImportsMakeDocumentsThatNeedSaveAs) {
  size_t before = Children().size();
  g_prompt.files = {KP_QVF_SAMPLE};
  Command(CommandToMenuId(ID_FILE_IMPORT_LEGACY));
  ASSERT_EQ(Children().size(), before + 1);
  CEditorDoc* legacy = g_app->GetMainFrame()->GetActiveDocument();
  ASSERT_NE(legacy, nullptr);
  EXPECT_TRUE(legacy->NeedsSaveAs());
  EXPECT_TRUE(legacy->IsModified());
  EXPECT_GT(legacy->GetDataManager()->GetDeviceCount(), 0);

  g_prompt.files = {(g_root / "old.mvf").string()};
  Command(CommandToMenuId(ID_FILE_IMPORT_MVF));
  ASSERT_EQ(Children().size(), before + 2);
  CEditorDoc* previous = g_app->GetMainFrame()->GetActiveDocument();
  EXPECT_NE(previous, legacy);
  EXPECT_TRUE(previous->NeedsSaveAs());
  EXPECT_EQ(previous->GetDCT(), 1400);

  // A file the translator refuses leaves no document and says why.
  g_prompt.messages.clear();
  g_prompt.files = {(g_root / "broken.qvf").string()};
  Command(CommandToMenuId(ID_FILE_IMPORT_LEGACY));
  EXPECT_EQ(Children().size(), before + 2);
  EXPECT_FALSE(g_prompt.messages.empty());
}

TEST(EditorShell, DownloadWritesTheBinaryAndAFailedOneIsOfferedAtTheNextStart) {
  CChildFrame* child = ChildTitled("TX1400 - saved.jvf*");
  ASSERT_NE(child, nullptr);
  Activate(child);
  // The remote is attached: its folder exists.
  fs::create_directories(g_work / "Remote");
  g_prompt.messages.clear();
  Command(CommandToMenuId(ID_FILE_DOWNLOAD));
  const fs::path remote = g_work / "Remote" / "default.bin";
  ASSERT_TRUE(fs::exists(remote)) << (g_prompt.messages.empty() ? "" : g_prompt.messages[0].text);
  EXPECT_GT(fs::file_size(remote), 0u);
  EXPECT_TRUE(g_prompt.Saw(IDS_DOWNLOAD_DONE));

  linkwell::SetConversionLibraryPath(linkwell::enumConversionLibrary::BinForge,
                                     g_root / "missing" / "libbinforge.so");
  Command(CommandToMenuId(ID_FILE_DOWNLOAD));
  linkwell::SetConversionLibraryPath(linkwell::enumConversionLibrary::BinForge, BINFORGE_LIB);
  EXPECT_TRUE(g_prompt.Saw(IDS_DOWNLOAD_FAILED));
  const fs::path recovery = g_work / "RECOVERY" / "Recovery.jvf";
  ASSERT_TRUE(fs::exists(recovery));

  // The start-up's offer: Cancel keeps it, Yes opens it as an untitled project.
  g_prompt.answers = {IShellPrompt::ANSWER_CANCEL};
  g_app->OfferRecoveryProject();
  EXPECT_TRUE(fs::exists(recovery));
  const size_t before = Children().size();
  g_prompt.answers = {IShellPrompt::ANSWER_YES};
  g_app->OfferRecoveryProject();
  ASSERT_EQ(Children().size(), before + 1);
  EXPECT_FALSE(fs::exists(recovery));
  CEditorDoc* recovered = g_app->GetMainFrame()->GetActiveDocument();
  EXPECT_TRUE(recovered->IsModified());
  EXPECT_TRUE(recovered->NeedsSaveAs());
  EXPECT_EQ(recovered->GetTitleText(), "TX1400 - Untitled.jvf*");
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
  g_prompt.messages.clear();
  wxAuiToolBar* bar = g_app->GetMainFrame()->GetMainToolBar();
  const wxRect rect = bar->GetToolRect(CommandToMenuId(ID_FILE_DOWNLOAD));
  ASSERT_FALSE(rect.IsEmpty());
  g_app->GetMainFrame()->Raise();
  Pump();
  wxUIActionSimulator sim;
  sim.MouseMove(bar->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
  Pump();
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([] { return g_prompt.Saw(IDS_DOWNLOAD_DONE); }));
  EXPECT_GE(watch.shown, 1);
  EXPECT_GE(watch.animated, 1);
  // The default beep came before the message.
  ASSERT_FALSE(g_prompt.beeps.empty());
  EXPECT_FALSE(g_prompt.beeps.back().warning);
}

TEST(EditorShell, PackageIsWritten) {
  CEditorDoc* doc = g_app->GetMainFrame()->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  g_prompt.answers = {IShellPrompt::ANSWER_YES};
  g_prompt.files = {(g_root / "recovered.jvf").string(), (g_root / "downloader").string()};
  Command(CommandToMenuId(ID_FILE_CARRYALL));
  const fs::path package = g_root / "downloader";
  ASSERT_TRUE(fs::exists(package));
  const std::string bytes = ReadAll(package);
  EXPECT_EQ(bytes.substr(bytes.size() - 16), "CYAL_KELVPLUS1.1");
  EXPECT_TRUE(g_prompt.Saw(IDS_PACKAGE_DONE));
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
  g_prompt.files = {good.string()};
  Command(CommandToMenuId(ID_GALLERY_EXPORT));
  ASSERT_TRUE(fs::exists(good));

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

  for (int answer : {IShellPrompt::ANSWER_YES, IShellPrompt::ANSWER_NO}) {
    SCOPED_TRACE(answer == IShellPrompt::ANSWER_YES ? "merge" : "replace");
    CProgressWatch watch;
    g_prompt.messages.clear();
    g_prompt.answers = {answer};
    g_prompt.files = {hostile.string()};
    Command(CommandToMenuId(ID_GALLERY_IMPORT));
    EXPECT_TRUE(watch.shown);
    ASSERT_FALSE(g_prompt.messages.empty());
    const auto& shown = g_prompt.messages.back();
    EXPECT_EQ(shown.id, IDS_GALLERY_IMPORT_FAILED);
    EXPECT_NE(shown.text.find(hostile.string()), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("CATEGORIES is a view"), std::string::npos) << shown.text;
    EXPECT_EQ(images(), before);
  }

  // The gallery's own archive merges: every image comes again.
  CProgressWatch watch;
  g_prompt.messages.clear();
  g_prompt.answers = {IShellPrompt::ANSWER_YES};
  g_prompt.files = {good.string()};
  Command(CommandToMenuId(ID_GALLERY_IMPORT));
  EXPECT_TRUE(watch.shown);
  EXPECT_TRUE(g_prompt.Saw(IDS_GALLERY_IMPORTED));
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
  shellgui::ClickAt(&tree, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
  ASSERT_TRUE(PumpUntil([&] { return child.GetFocusedPane() == &tree; }, 5s));
  ASSERT_EQ(view.GetSelectedElement(), page);
}

}  // namespace

TEST(EditorShell, TheProgramsViewsFillAProjectWindow) {
  // What the program's main does before the application starts.
  ViewsRegistered views;
  CEditorDoc* doc = g_app->NewDocumentWithDCT(1400);
  ASSERT_NE(doc, nullptr);
  CChildFrame* child = g_app->GetMainFrame()->FindChildFrame(doc);
  ASSERT_NE(child, nullptr);
  Activate(child);
  auto* tree = dynamic_cast<CDeviceTreeWindow*>(child->GetDeviceTreePane());
  auto* canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(canvas, nullptr);
  // The tree holds the system and home devices with their pages and keys.
  EXPECT_GE(tree->GetCount(), 4u);
  CPageElement* page = doc->GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  ASSERT_NE(page, nullptr);
  GetEditorServices()->ShowPage(doc, page);
  Pump();
  EXPECT_EQ(canvas->GetPageCount(), 1);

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
    EXPECT_TRUE(shellgui::ChooseFromMenus(CommandToCanvasMenuId(ID_INSERT_BUTTON), [&] {
      shellgui::ClickAt(canvas, wxPoint(corner.x, corner.y), wxMOUSE_BTN_RIGHT);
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
  if (doc->IsModified()) g_prompt.answers = {IShellPrompt::ANSWER_NO};
  child->Close();
  Pump();
  EXPECT_EQ(g_app->GetMainFrame()->FindChildFrame(doc), nullptr);
}
#endif

#ifdef KP_WITH_VIEWS
namespace {

// A click on a tool of a bar with the pointer, as the user does.
void ClickTool(wxAuiToolBar* bar, int command) {
  const int id = CommandToMenuId(command) ? CommandToMenuId(command) : command;
  const wxRect rect = bar->GetToolRect(id);
  ASSERT_FALSE(rect.IsEmpty()) << "tool " << command << " is not on the bar";
  wxUIActionSimulator sim;
  sim.MouseMove(bar->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
  Pump();
  sim.MouseClick();
  Pump();
}

// A key to the window that has the focus.
using guitest::Key;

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
  CEditorDoc* doc = g_app->NewDocumentWithDCT(1400);
  ASSERT_NE(doc, nullptr);
  CChildFrame* child = frame->FindChildFrame(doc);
  ASSERT_NE(child, nullptr);
  Activate(child);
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
  for (const tagMainCommand& c : GetMainCommands()) EXPECT_EQ(GetPendingWindowText(c.id), nullptr) << c.id;
  // Message, element kind, position, size and the three lock keys.
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), CMainFrame::STATUS_PANES);
  EXPECT_EQ(CMainFrame::STATUS_PANES, 7);

  // The system page of the project on the canvas: it takes every template.
  CPageElement* page = doc->GetDataManager()->GetSystemDevicePtr()->GetSystemPage();
  ASSERT_NE(page, nullptr);
  GetEditorServices()->ShowPage(doc, page);
  Pump();
  ASSERT_EQ(canvas->GetPageCount(), 1);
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
    ClickTool(objects, tool);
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
    ClickTool(objects, ID_INSERT_BUTTON);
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
  ClickTool(layout, ID_ALIGN_LEFT);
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
  ClickTool(layout, ID_SELECT_NONE);
  EXPECT_EQ(canvas->GetCurrentPageWidget()->GetSelectedWidget(), nullptr);
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_FALSE(menus->IsEnabled(CommandToMenuId(ID_ALIGN_LEFT)));

  // Zoom: the tools, the keys and the five fixed factors of the View menu.
  Command(CommandToMenuId(ID_ZOOM_100));
  EXPECT_EQ(canvas->GetZoomIndex(), 2);
  ClickTool(frame->GetMainToolBar(), ID_ZOOM_IN);
  EXPECT_EQ(canvas->GetZoomIndex(), 3);
  canvas->SetFocus();
  Pump();
  Key('-', wxMOD_CONTROL);
  EXPECT_EQ(canvas->GetZoomIndex(), 2);
  ClickTool(frame->GetMainToolBar(), ID_ZOOM_OUT);
  EXPECT_EQ(canvas->GetZoomIndex(), 1);
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_FALSE(menus->IsEnabled(CommandToMenuId(ID_ZOOM_OUT)));
  EXPECT_TRUE(menus->IsChecked(CommandToMenuId(ID_ZOOM_50)));
  const struct {
    int command;
    int index;
  } zooms[] = {{ID_ZOOM_400, 5}, {ID_ZOOM_300, 4}, {ID_ZOOM_200, 3}, {ID_ZOOM_50, 1},
               {ID_ZOOM_100, 2}};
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

  if (doc->IsModified()) g_prompt.answers = {IShellPrompt::ANSWER_NO};
  child->Close();
  Pump();
  EXPECT_EQ(frame->FindChildFrame(doc), nullptr);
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
  CEditorDoc* doc = g_app->NewDocumentWithDCT(1400);
  ASSERT_NE(doc, nullptr);
  CChildFrame* child = g_app->GetMainFrame()->FindChildFrame(doc);
  ASSERT_NE(child, nullptr);
  Activate(child);
  const int id = CommandToMenuId(ID_FILE_SIMULATOR);
  g_app->GetMainFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(g_app->GetMainFrame()->GetMenuBar()->IsEnabled(id)) << "the TX1400 can be simulated";

  // The window is modal: it is looked at and closed from inside its loop,
  // through its own context menu (right-click, Close), with no toolkit
  // assertion on the way.
  CPageElement* shown = nullptr;
  bool found = false, closed = false;
  struct CWhenShown : wxModalDialogHook {
    std::function<void(CSimulatorDlg*)> run;
    CWhenShown() { Register(); }
    ~CWhenShown() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
      if (auto* simulator = dynamic_cast<CSimulatorDlg*>(dialog))
        simulator->CallAfter([this, simulator] { run(simulator); });
      return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
  } whenShown;
  whenShown.run = [&](CSimulatorDlg* simulator) {
    Pump();
    found = true;
    shown = simulator->GetView() ? simulator->GetView()->GetCurrentPage() : nullptr;
    closed = shellgui::ChooseFromMenus(CommandToMenuId(ID_SIM_CLOSE), [simulator] {
      shellgui::ClickAt(simulator, {12, 12}, wxMOUSE_BTN_RIGHT);
    });
    if (simulator->IsModal()) simulator->EndModal(0);  // the check failed: not left hanging
  };
  Command(id);
  Pump();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(found);
  CDeviceElement* home = doc->GetDataManager()->GetHomeDevicePtr();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(shown, home->GetPage(0, false)) << "the document's start page";
  if (doc->IsModified()) g_prompt.answers = {IShellPrompt::ANSWER_NO};
  child->Close();
  Pump();
  EXPECT_EQ(g_app->GetMainFrame()->FindChildFrame(doc), nullptr);
}
#endif

// The last message of an id, or "" when none was shown.
std::string MessageText(int id) {
  for (auto it = g_prompt.messages.rbegin(); it != g_prompt.messages.rend(); ++it)
    if (it->id == id) return it->text;
  return {};
}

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

  const size_t children = Children().size();
  Command(wxID_NEW);
  ASSERT_EQ(Children().size(), children + 1);
  CEditorDoc* doc = g_app->GetMainFrame()->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  g_prompt.messages.clear();
  g_prompt.files = {(folder / "blocked").string()};
  Command(wxID_SAVEAS);
  const std::string text = MessageText(IDS_SAVE_FAILED);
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
  g_prompt.files = {locked.string()};
  Command(wxID_OPEN);
  CChildFrame* child = ChildTitled("TX1400 - locked.jvf");
  ASSERT_NE(child, nullptr);
  Activate(child);
  child->GetDocument()->SetModifiedFlag(true);
  g_prompt.messages.clear();
  g_prompt.choices.clear();
  g_prompt.files = {""};  // the user cancels the dialog
  Command(wxID_SAVE);
  const std::string text = MessageText(IDS_READ_ONLY_SAVE_AS);
  EXPECT_NE(text.find(locked.string()), std::string::npos) << text;
  EXPECT_NE(text.find("read-only"), std::string::npos) << text;
  ASSERT_FALSE(g_prompt.choices.empty());
  EXPECT_EQ(fs::path(g_prompt.choices.back().folder), folder);
  EXPECT_EQ(ReadAll(locked), bytes);
  child->GetDocument()->SetModifiedFlag(false);
  child->Close(true);
  Pump();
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
  struct Case {
    fs::path file;
    int id;
    const char* says;
    bool opens;
  } cases[] = {
      {truncated, IDS_OPEN_DAMAGED, "the project archive is damaged", false},
      {overwritten, IDS_OPEN_FAILED, "damaged", false},
      {escaping, IDS_OPEN_DROPPED_ENTRIES, "..\\..\\outside.png (outside the project)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const std::string bytes = ReadAll(c.file);
    const size_t children = Children().size();
    g_prompt.messages.clear();
    g_prompt.files = {c.file.string()};
    Command(wxID_OPEN);
    Pump();
    const std::string text = MessageText(c.id);
    std::string all;
    for (const auto& m : g_prompt.messages) all += std::to_string(m.id) + ": " + m.text + "\n";
    EXPECT_NE(text.find(c.file.string()), std::string::npos) << all;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("not a project of a supported remote control"), std::string::npos);
    EXPECT_EQ(ReadAll(c.file), bytes);
    EXPECT_EQ(Children().size(), children + (c.opens ? 1 : 0));
    if (c.opens) {
      CChildFrame* child = ChildTitled("TX1400 - " + c.file.filename().string());
      ASSERT_NE(child, nullptr);
      child->Close(true);
      Pump();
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
    if (w->IsShown() && std::string(typeid(*w).name()).find("CPropertiesSheetDialog") !=
                            std::string::npos)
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
  return ::testing::AssertionFailure()
         << "window at " << r.x << "," << r.y << " " << r.width << "x" << r.height
         << ", main window at " << main.x << "," << main.y << " " << main.width << "x"
         << main.height;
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
         << control->GetLabel() << " at " << r.x << "," << r.y << " " << r.width << "x"
         << r.height << " (asks " << best.x << "x" << best.y << ") in " << inside.width << "x"
         << inside.height;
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
    return PumpUntil([&] {
      return frame->GetHelp() && frame->GetHelp()->GetFrame() &&
             frame->GetHelp()->GetFrame()->IsShown();
    }, 10s);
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
  ASSERT_TRUE(PumpUntil([] { return gallery::GetGalleryBrowser() && gallery::GetGalleryBrowser()->IsShown(); }, 10s));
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
  PumpUntil([&] {
    for (wxWindow* w : wxTopLevelWindows)
      if (w->IsShown() && std::string(typeid(*w).name()).find("CPropertiesSheetDialog") !=
                              std::string::npos)
        sheet = w;
    return sheet != nullptr;
  }, 10s);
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
  dialog.CallAfter([&] {
    Pump();
    EXPECT_TRUE(OverTheMainWindow(&dialog));
    EXPECT_TRUE(ShowsWhole(dialog.FindWindow(IDC_IR_LEARN_OPTION)));
    EXPECT_TRUE(ShowsWhole(dialog.FindWindow(IDC_IR_INFO)));
    checked = true;
    dialog.EndModal(wxID_CANCEL);
  });
  dialog.ShowModal();
  EXPECT_TRUE(checked);
}

TEST(EditorShell, CloseRunsTheSequenceInOrderAndEndsWithTheLogClosed) {
  CMainFrame* frame = g_app->GetMainFrame();
  const std::string lastFolder = CEditorRegistry::GetRegistryText("Last File Save Path");
  ASSERT_FALSE(lastFolder.empty());
  // The session ends: the editor refuses, stashes the last save folder and
  // closes; cancelling the save question keeps it open.
  g_prompt.answers = {IShellPrompt::ANSWER_CANCEL};
  wxCloseEvent query(wxEVT_QUERY_END_SESSION);
  query.SetCanVeto(true);
  query.SetLoggingOff(true);
  g_app->ProcessEvent(query);
  Pump();
  EXPECT_TRUE(query.GetVeto());
  ASSERT_EQ(g_app->GetMainFrame(), frame);
  EXPECT_EQ(frame->GetCloseTrace(), std::vector<std::string>{"save"});
  EXPECT_EQ(g_app->GetSessionState().Get(), 1);
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Dummy Last File Save Path"), lastFolder);
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Last File Save Path"), (g_work / "TEMP").string());
  // A second query is refused without asking again.
  wxCloseEvent again(wxEVT_QUERY_END_SESSION);
  again.SetCanVeto(true);
  g_app->ProcessEvent(again);
  EXPECT_TRUE(again.GetVeto());
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Dummy Last File Save Path"), lastFolder);

  // Discard every change: the whole sequence runs.
  g_prompt.answers.clear();
  for (CChildFrame* c : Children())
    if (c->GetDocument()->IsModified()) g_prompt.answers.push_back(IShellPrompt::ANSWER_NO);
  frame->Close();
  EXPECT_EQ(frame->GetCloseTrace(),
            (std::vector<std::string>{"save", "help", "toolbars", "tools", "status", "wait-gallery",
                                      "gallery", "documents", "db", "session"}));
  ASSERT_TRUE(PumpUntil([] { return g_app->GetMainFrame() == nullptr; }));
  // The pending session end goes on once the editor has closed.
  EXPECT_EQ(g_app->GetSessionState().Get(), -1);
  EXPECT_EQ(gallery::CGalleryManager::GetInstance(false, 0ms), nullptr);

#ifdef KP_WITH_VIEWS
  {
    // The next start's main window: the toolboxes come back as they were
    // left (the layout one hidden, the object one floating where it was).
    auto* next = new CMainFrame();
    next->RestoreToolbarState();
    EXPECT_FALSE(next->IsBarShown(next->GetLayoutToolbox()));
    EXPECT_TRUE(next->IsBarShown(next->GetObjectToolbox()));
    const wxAuiPaneInfo& objects = next->GetDockManager().GetPane(next->GetObjectToolbox());
    EXPECT_TRUE(objects.IsFloating());
    EXPECT_EQ(objects.floating_pos, wxPoint(300, 260));
    EXPECT_TRUE(next->IsBarShown(next->GetMainToolBar()));
    next->Destroy();
    Pump();
  }
#endif

  g_app->OnExit();
  EXPECT_FALSE(logbrook::CLogbrook::Instance().IsOpen());
  const std::string log = ReadAll(g_work / "Message.log");
  const std::string last = "Log closed\n";
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
  // The recent files outlive the run.
  registry::CRegistry user(g_config / "Veltrin" / "registry.ini");
  std::string first;
  user.ReadText("Software\\Veltrin\\Veltrin Kelvora Plus\\Recent File List", "File1", first);
  EXPECT_FALSE(first.empty());
}

// ------------------------------------------------------------------ set-up

void PrepareFolders() {
  const char* home = std::getenv("KP_TEST_HOME");
  g_root = fs::path(home ? home : "/tmp/kp-shell-gui");
  for (const char* sub : {"program", "data", "config", "odbc", "artifacts"})
    fs::remove_all(g_root / sub);
  for (const fs::path& f :
       {g_root / "saved.jvf", g_root / "downloader", g_root / "recovered.jvf"})
    fs::remove(f);
  g_program = g_root / "program";
  g_config = g_root / "config";
  g_work = g_root / "data" / "Veltrin" / "Veltrin Kelvora Plus";
  ::setenv("XDG_CONFIG_HOME", g_config.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
  ::setenv("HOME", g_root.c_str(), 1);
  ::unsetenv("KP_WORKING_FOLDER");

  // The installed program folder: the staged one, a database, the package
  // pieces; then made read-only as an installation is.
  fs::copy(KP_STAGED_PROGRAM_FOLDER, g_program, fs::copy_options::recursive);
  fs::create_directories(g_program / "Database");
  testdb::MakeDatabase(g_program / "Database", testdb::ShippedDatabase());
  filestest::WriteText(g_program / "carryon", std::string(64, 'T'));
  filestest::WriteText(g_program / "libcarryall.so", std::string(32, 'L'));
  ::chmod(g_program.c_str(), 0555);
  ::setenv("KP_PROGRAM_FOLDER", g_program.c_str(), 1);
  galgen::SetUpPrivateOdbc(g_root / "odbc", g_work);

  linkwell::SetConversionLibraryPath(linkwell::enumConversionLibrary::BinForge, BINFORGE_LIB);
  linkwell::SetConversionLibraryPath(linkwell::enumConversionLibrary::KdxPort, KDXPORT_LIB);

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

int main(int argc, char** argv) {
#ifdef KP_GUI_MISSING_LIBRARIES
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "test_shell_gui needs libbinforge.so and libkdxport.so in the build\n");
  return 1;
#else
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

  g_app = new CEditorApp();
  g_app->SetPrompt(&g_prompt);
  wxApp::SetInstance(g_app);
  if (!wxEntryStart(count, args)) {
    std::fprintf(stderr, "cannot start the windowing toolkit\n");
    return 1;
  }
  wxGUIEventLoop loop;
  wxEventLoopBase::SetActive(&loop);
  int result = 1;
  if (!g_app->CallOnInit()) {
    std::fprintf(stderr, "the editor did not start: %s\n", g_app->GetStartError().c_str());
  } else {
    result = RUN_ALL_TESTS();
  }
  if (g_app->GetMainFrame()) {
    g_app->GetMainFrame()->Destroy();
    g_app->OnExit();
  }
  wxTheApp->ProcessPendingEvents();
  wxEventLoopBase::SetActive(nullptr);
  ::chmod(g_program.c_str(), 0755);
  wxEntryCleanup();
  return result;
#endif
}
