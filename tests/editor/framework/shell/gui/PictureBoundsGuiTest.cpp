// The running editor meets a hostile picture: a GIF of 200 frames of
// 5792 x 5792 pixels (26 KB) in a project that a second start hands over, as
// a double click on the file does, and the same GIF in the gallery when the
// gallery window opens from the Tools menu. The editor's resident memory
// may grow by a few hundred MB at most meanwhile (its peak is read from the
// system; a watcher ends the run at once should it grow past that, so a
// fault cannot take the machine's memory), and the picture is shown: the
// reader's worker makes what the canvas and the gallery paint.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ChildMemory.h"
#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "HostilePictures.h"
#include "OnScreenBox.h"
#include "TestDatabase.h"
#include "editor/model/files/FilesTestUtil.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/EditorViews.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/tools/OdbcSandbox.h"
#include "gallery/ui/GalleryWindow.h"
#include "misc/EditorRegistry.h"
#include "model/datamanager/ProjectFile.h"
#include "model/datamodel/PictureWorker.h"
#include "packrune/Packrune.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using guikit::Pump;
using guikit::PumpUntil;

namespace {

fs::path g_root, g_program, g_work, g_config;
CEditorApp* g_app = nullptr;

// A few hundred MB, and what a sanitizer keeps of freed memory besides.
constexpr long kBoundKb =
    (384L << 10) +
    (childmemory::kSanitized ? static_cast<long>(childmemory::kSanitizerKeeps >> 10) : 0L);

// The peak of resident memory starts again from what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Ends the run should memory grow past the bound, before it can hurt.
// Resident memory (its peak read from the system) and the address space
// taken (memory allocated but never touched counts there), sampled.
class CMemoryWatch {
 public:
  CMemoryWatch()
      : m_start(childmemory::StatusKb("VmRSS")), m_startSize(childmemory::StatusKb("VmSize")) {
    m_thread = std::thread([this] {
      while (!m_stop) {
        const long size = childmemory::StatusKb("VmSize") - m_startSize;
        if (size > m_sizeGrowth) m_sizeGrowth = size;
        if (childmemory::StatusKb("VmRSS") - m_start > kBoundKb || size > kBoundKb) {
          std::fprintf(stderr, "memory grew past the bound: the run ends\n");
          std::_Exit(5);
        }
        std::this_thread::sleep_for(5ms);
      }
    });
  }
  ~CMemoryWatch() {
    m_stop = true;
    m_thread.join();
  }
  long PeakGrowthKb() const { return childmemory::StatusKb("VmHWM") - m_start; }
  long SizeGrowthKb() const { return m_sizeGrowth; }

 private:
  long m_start, m_startSize;
  std::atomic<long> m_sizeGrowth{0};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

std::vector<CChildFrame*> Children() {
  return g_app->GetMainFrame() ? g_app->GetMainFrame()->GetChildFrames()
                               : std::vector<CChildFrame*>{};
}

bool Lookup(int code, int& major, int& minor) {
  if (code != 1400) return false;
  major = 4;
  minor = 1;
  return true;
}

// A project of every kind of element whose first picture (a button's on
// the first page) is the hostile GIF: saved by the model, then the
// picture's file in the archive replaced, as a crafted file would be.
void WriteHostileProject(const fs::path& file) {
  CDataManager model;
  filestest::BuildFullConfiguration(model, g_root / "project-source");
  CProjectFile project{Lookup, 1400, nullptr};
  std::string error;
  auto parser = filestest::Parser41();
  ASSERT_TRUE(
      project.Save(model, parser.get(), file, g_root / "project-staging", nullptr, true, error))
      << error;
  const fs::path unpacked = g_root / "project-unpacked";
  fs::remove_all(unpacked);
  std::string comment;
  ASSERT_TRUE(ZOvZip().Unzip(file, unpacked, comment));
  const std::vector<std::uint8_t> first = modeltest::MakeBmp(8, 6, 24, 0x102030);
  int replaced = 0;
  for (const auto& entry : fs::directory_iterator(unpacked / "Bitmaps")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes != first) continue;
    modeltest::WriteFile(entry.path(), hostile::ManyFrameGif(5792, 200));
    ++replaced;
  }
  ASSERT_EQ(replaced, 1);
  fs::remove(file);
  ASSERT_TRUE(ZOvZip().Zip(unpacked, file, comment));
}

// The same GIF in the gallery, in its first bitmap category.
void AddHostileGalleryBitmap() {
  const fs::path gallery = g_work / "Gallery";
  fs::create_directories(gallery);
  fs::copy(g_program / "Gallery", gallery, fs::copy_options::recursive);
  ::chmod((gallery / "Gallery.dat").c_str(), 0644);
  ::chmod((gallery / "Bitmaps").c_str(), 0755);
  modeltest::WriteFile(gallery / "Bitmaps" / "bmp900.bmp", hostile::ManyFrameGif(5792, 200));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((gallery / "Gallery.dat").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO BITMAPS VALUES (900, 'bmp900.bmp');"
                         "INSERT INTO CAT_BMP VALUES (900, 0, 900);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

gallery::CGalleryPropSheet* Browser() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<gallery::CGalleryPropSheet*>(w); sheet && sheet->IsShown())
      return sheet;
  return nullptr;
}

imagedecode::CPictureWorker& Worker() { return imagedecode::CPictureWorker::Instance(); }

// The tree item of this text under an item, however deep.
wxTreeItemId FindItem(wxTreeCtrl* tree, wxTreeItemId under, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(under, cookie); c.IsOk();
       c = tree->GetNextChild(under, cookie)) {
    if (tree->GetItemText(c) == text) return c;
    if (wxTreeItemId found = FindItem(tree, c, text); found.IsOk()) return found;
  }
  return wxTreeItemId();
}

// A click (or two) on the middle of a tree item's text, with the pointer.
void ClickItem(wxTreeCtrl* tree, wxTreeItemId item, bool twice) {
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
  wxWindow* top = wxGetTopLevelParent(tree);
  top->Raise();
  PumpUntil([top] { return static_cast<wxTopLevelWindow*>(top)->IsActive(); }, 2s);
  wxUIActionSimulator sim;
  sim.MouseMove(tree->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
  Pump(100ms);
  if (twice)
    sim.MouseDblClick();
  else
    sim.MouseClick();
  Pump(200ms);
}

// Pumps until the reader's worker has made at least one more picture and
// has nothing left to make, so that every paint of it has happened.
bool PumpUntilShown(int madeBefore) {
  const bool made = PumpUntil([&] { return Worker().GetMadeCount() > madeBefore; }, 120s);
  PumpUntil([] { return Worker().WaitIdle(0ms); }, 120s);
  Pump(500ms);
  return made;
}

}  // namespace

TEST(PictureBounds, AProjectWithAGifOfLargeFramesOpensAndShowsWithinTheBound) {
  const fs::path file = g_root / "hostile.jvf";
  WriteHostileProject(file);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  onscreen::CBoxAnswerer boxes;
  const size_t before = Children().size();
  const int made = Worker().GetMadeCount();
  ResetPeak();
  CMemoryWatch watch;
  // A second start hands the file to the running editor.
  int status = -1;
  std::thread starter([&] {
    const std::string cmd = std::string("'") + KP_EDITOR_PROGRAM + "' --no-splash '" +
                            file.string() + "' > '" + (g_root / "second-start.txt").string() +
                            "' 2>&1";
    status = std::system(cmd.c_str());
  });
  const bool opened = PumpUntil([&] { return Children().size() == before + 1; }, 120s);
  starter.join();
  ASSERT_TRUE(opened);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The picture was taken whole (its first frame) and the canvas shows it.
  CEditorDoc* doc = Children().back()->GetDocument();
  bool found = false;
  for (int i = 0; i < doc->GetDataManager()->GetImageSourceCount(); ++i)
    if (CImageSource* s = doc->GetDataManager()->GetImageSource(i))
      found = found || (s->GetImageType() == IMAGETYPE_GIF && s->GetWidth() == 5792);
  EXPECT_TRUE(found) << "the GIF was not taken into the project";
  // Its page opens on the canvas: the device's item opened with the arrow
  // key, then a double click on the page.
  auto* tree = dynamic_cast<wxTreeCtrl*>(Children().back()->GetDeviceTreePane());
  ASSERT_NE(tree, nullptr);
  const wxTreeItemId device = FindItem(tree, tree->GetRootItem(), "Television");
  ASSERT_TRUE(device.IsOk());
  ClickItem(tree, device, false);
  wxUIActionSimulator keys;
  keys.Char(WXK_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return tree->IsExpanded(device); }, 5s));
  const wxTreeItemId page = FindItem(tree, device, "Main");
  ASSERT_TRUE(page.IsOk());
  ClickItem(tree, page, true);
  EXPECT_TRUE(PumpUntilShown(made)) << "no picture was made for the canvas";
  EXPECT_LE(watch.PeakGrowthKb(), kBoundKb) << "grew by " << watch.PeakGrowthKb() / 1024 << " MB";
  EXPECT_LE(watch.SizeGrowthKb(), kBoundKb) << "took " << watch.SizeGrowthKb() / 1024 << " MB";
  std::printf("the editor grew by %ld MB at most, its address space by %ld MB\n",
              watch.PeakGrowthKb() / 1024, watch.SizeGrowthKb() / 1024);
  EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen().front().Whole();
}

TEST(PictureBounds, TheGalleryShowingTheGifStaysWithinTheBound) {
  CEditorRegistry::SetRegistryValue("Gallery last selected tab", 0);
  CEditorRegistry::SetRegistryText("Gallery last selected category", "Arrows");
  CMainFrame* frame = g_app->GetMainFrame();
  frame->Raise();
  frame->SetFocus();
  Pump();
  const int made = Worker().GetMadeCount();
  ResetPeak();
  CMemoryWatch watch;
  // Tools > Gallery from the keyboard, as a user opens it.
  wxUIActionSimulator sim;
  sim.Char('t', wxMOD_ALT);
  Pump();
  sim.Char('g');
  ASSERT_TRUE(PumpUntil([] { return Browser() != nullptr; }, 30s))
      << "Tools > Gallery opened nothing";
  gallery::CGalleryPropSheet* sheet = Browser();
  EXPECT_EQ(sheet->GetBitmapPage()->GetTree()->GetSelectedText(), "Arrows");
  EXPECT_TRUE(PumpUntilShown(made)) << "no thumbnail was made for the gallery";
  EXPECT_LE(watch.PeakGrowthKb(), kBoundKb) << "grew by " << watch.PeakGrowthKb() / 1024 << " MB";
  EXPECT_LE(watch.SizeGrowthKb(), kBoundKb) << "took " << watch.SizeGrowthKb() / 1024 << " MB";
  std::printf("the editor grew by %ld MB at most, its address space by %ld MB\n",
              watch.PeakGrowthKb() / 1024, watch.SizeGrowthKb() / 1024);
  sheet->Close();
  Pump();
}

// ------------------------------------------------------------------ set-up

namespace {

void PrepareFolders() {
  const char* home = std::getenv("KP_TEST_HOME");
  g_root = fs::path(home ? home : "/tmp/kp-picture-bounds-gui");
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
  testdb::MakeDatabase(g_program / "Database", testdb::ShippedDatabase());
  AddHostileGalleryBitmap();
  ::chmod(g_program.c_str(), 0555);
  ::setenv("KP_PROGRAM_FOLDER", g_program.c_str(), 1);
  galgen::SetUpPrivateOdbc(g_root / "odbc", g_work);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxtest::FailOnToolkitAssertions();
  PrepareFolders();
  if (::testing::Test::HasFatalFailure()) return 1;
#ifdef KP_WITH_VIEWS
  RegisterEditorViews();
#endif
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
    onscreen::CBoxAnswerer startBoxes;
    if (!g_app->CallOnInit()) {
      std::fprintf(stderr, "the editor did not start: %s\n", g_app->GetStartError().c_str());
    } else {
      g_app->GetMainFrame()->Raise();
      PumpUntil(
          [] {
            return !g_app->GetLoaders().IsGalleryLoaderRunning() &&
                   !g_app->GetLoaders().IsDatabaseLoaderRunning();
          },
          120s);
      Pump(300ms);
      result = RUN_ALL_TESTS();
    }
  }
  if (CMainFrame* frame = g_app->GetMainFrame()) {
    // The editor is ended as a user ends it, from its Exit key; the save
    // question of a project the tests left changed is answered No on the
    // screen.
    onscreen::CBoxAnswerer closing;
    closing.otherwise = onscreen::Mnemonic('N');
    frame->Raise();
    PumpUntil([frame] { return frame->IsActive(); }, 2s);
    wxUIActionSimulator().Char('q', wxMOD_CONTROL);
    if (!PumpUntil([] { return g_app->GetMainFrame() == nullptr; }, 60s)) {
      std::fprintf(stderr, "the editor did not close from its Exit key\n");
      result = 1;
      g_app->GetMainFrame()->Destroy();
    }
    g_app->OnExit();
  }
  wxTheApp->ProcessPendingEvents();
  wxEventLoopBase::SetActive(nullptr);
  ::chmod(g_program.c_str(), 0755);
  wxEntryCleanup();
  return result;
}
