// The shell's dialogs on a virtual display: the progress dialog over a real
// document worker, the model chooser, the About box and the splash.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "GuiKit.h"
#include "OnScreenWindows.h"
#include "dialogs/app/AppDialogs.h"
#include "editor/dialogs/common/DialogSteps.h"
#include "editor/framework/shell/ShellTestHost.h"
#include "framework/shell/core/ShellStrings.h"
#include "misc/EditorRegistry.h"
#include "misc/ProductTable.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class AppDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = shelltest::TestRoot(::testing::UnitTest::GetInstance()->current_test_info()->name());
    host = std::make_unique<shelltest::CTestHost>(root);
  }
  fs::path root;
  std::unique_ptr<shelltest::CTestHost> host;
};

TEST(ProgressHelpers, BarValuesStayWithinRangeAndCaptionsFollowTheKind) {
  EXPECT_EQ(ClampProgress(-5), 0);
  EXPECT_EQ(ClampProgress(57), 57);
  EXPECT_EQ(ClampProgress(250), 100);
  EXPECT_EQ(ProgressCaption(DOCOP_LOAD), ShellString(IDS_CAPTION_LOAD));
  EXPECT_EQ(ProgressCaption(DOCOP_PACKAGE), "Creating Carryall EXE");
  EXPECT_EQ(ProgressCaption(DOCOP_IMPORT_MVF), ShellString(IDS_CAPTION_IMPORT));
}

TEST_F(AppDialogsTest, ProgressDialogRunsTheWorkerAndEndsItself) {
  host->LoadSystem();
  CEditorDoc doc(*host);
  doc.OnNewDocument();
  std::atomic<bool> release{false};
  CDocWorker worker([&] {
    while (!release) std::this_thread::sleep_for(5ms);
    return WORKER_DONE;
  });
  CProgressDlg dialog(ProgressCaption(DOCOP_SAVE), doc, worker, nullptr);
  EXPECT_EQ(dialog.GetTitle().utf8_string(), ShellString(IDS_CAPTION_SAVE));
  // Cancel is hidden while it cannot act.
  dialog.Tick();
  EXPECT_FALSE(dialog.GetCancelButton()->IsShown());
  EXPECT_EQ(dialog.GetGauge()->GetValue(), 0);
  // The worker ends while the dialog is up; the dialog closes itself.
  wxTimer releaser;
  releaser.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { release = true; });
  releaser.StartOnce(300);
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_TRUE(worker.IsDone());
  EXPECT_EQ(worker.Wait(), WORKER_DONE);
}

// Steps a worker hands to the dialog's thread, and its end, are taken up
// when they come, not at the dialog's next poll: five hand-overs in a row
// need no five polls (each waited for one before).
TEST_F(AppDialogsTest, ProgressDialogTakesUpHandOversAndTheEndWhenTheyCome) {
  host->LoadSystem();
  CEditorDoc doc(*host);
  doc.OnNewDocument();
  int steps = 0;
  CDocWorker* running = nullptr;
  CDocWorker worker([&] {
    for (int i = 0; i < 5; ++i) running->RunOnCaller([&] { ++steps; });
    return WORKER_DONE;
  });
  running = &worker;
  CProgressDlg dialog(ProgressCaption(DOCOP_SAVE), doc, worker, nullptr);
  int polls = 0;
  dialog.Bind(wxEVT_TIMER, [&](wxTimerEvent& event) {
    ++polls;
    event.Skip();
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(worker.Wait(), WORKER_DONE);
  EXPECT_EQ(steps, 5);
  EXPECT_LT(polls, 5);
}

TEST_F(AppDialogsTest, ADownloadsProgressPlaysItsAnimationTheOthersShowNone) {
  host->LoadSystem();
  CEditorDoc doc(*host);
  doc.OnNewDocument();
  {
    CDocWorker worker([] { return WORKER_DONE; });
    CProgressDlg save(ProgressCaption(DOCOP_SAVE), doc, worker, nullptr);
    EXPECT_EQ(save.GetAnimation(), nullptr);
    save.ShowModal();
    worker.Wait();
  }
  std::atomic<bool> release{false};
  CDocWorker worker([&] {
    while (!release) std::this_thread::sleep_for(5ms);
    return WORKER_DONE;
  });
  CProgressDlg download(ProgressCaption(DOCOP_DOWNLOAD), doc, worker, nullptr, true);
  CProgressAnimation* animation = download.GetAnimation();
  ASSERT_NE(animation, nullptr);
  // The worker ends once the animation has gone round once and started
  // again: it plays over and over while the dialog is up.
  long seen = 0;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    seen = animation->GetFramesShown();
    EXPECT_TRUE(animation->IsShownOnScreen());
    if (seen > CProgressAnimation::FRAME_COUNT + 1) release = true;
  });
  watch.Start(50);
  EXPECT_EQ(download.ShowModal(), wxID_OK);
  watch.Stop();
  EXPECT_GT(seen, CProgressAnimation::FRAME_COUNT + 1);
  EXPECT_EQ(worker.Wait(), WORKER_DONE);
}

TEST_F(AppDialogsTest, ProgressDialogShowsTheLoadsProgressAndItsResult) {
  host->LoadSystem();
  // Loading a project behind the dialog: the runner shows it for real.
  struct CRunner : IWorkerRunner {
    int shown = 0;
    int RunWorker(CEditorDoc& d, int kind, CDocWorker& w) override {
      ++shown;
      return CProgressDlg::Run(ProgressCaption(kind), d, w, nullptr);
    }
  } runner;
  host->runner = &runner;
  CEditorDoc doc(*host);
  EXPECT_TRUE(doc.OnOpenDocument(KP_SYSTEMPAGE_CFG));
  EXPECT_EQ(runner.shown, 1);
  host->runner = nullptr;
}

TEST_F(AppDialogsTest, ModelChooserWithOneProductShowsOneTabAndStoresOnlyWhenAsked) {
  CProductTable table;
  table.BuildProductTable();
  {
    CDefaultConfigDlg chooser(nullptr, 1, table);
    ASSERT_EQ(chooser.GetTabs()->GetPageCount(), 1u);
    EXPECT_EQ(chooser.GetTabs()->GetPageText(0).utf8_string(), "US Models");
    ASSERT_EQ(chooser.GetList()->GetItemCount(), 1);
    EXPECT_EQ(chooser.GetList()->GetItemText(0).utf8_string(), "TX1400");
    EXPECT_EQ(chooser.GetList()->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    EXPECT_TRUE(chooser.GetDefaultCheck()->IsShown());
    // Mode 1 with the box cleared: the model double-clicked in the list is
    // returned, not stored.
    onscreen::CDialogWatch dialogs;
    dlgtest::Meet(dialogs, "Remote model", [&chooser](wxDialog*) {
      guikit::ClickBox(chooser.GetDefaultCheck());
      ASSERT_FALSE(chooser.GetDefaultCheck()->GetValue());
      guikit::DoubleClickAt(chooser.GetList(), guikit::RowPoint(chooser.GetList(), 0));
    });
    EXPECT_EQ(chooser.ShowModal(), wxID_OK);
    EXPECT_EQ(dialogs.Met(), std::vector<std::string>{"Remote model"});
    EXPECT_EQ(chooser.GetChosenProduct(), 1400);
    EXPECT_EQ(CEditorRegistry::GetRegistryValue("Default CF DCT"), 0u);
  }
  {
    // Mode 0 (the model command): no box, always stored.
    CDefaultConfigDlg chooser(nullptr, 0, table);
    EXPECT_FALSE(chooser.GetDefaultCheck()->IsShown());
    onscreen::CDialogWatch dialogs;
    dlgtest::Meet(dialogs, "Remote model",
                  [&chooser](wxDialog*) { guikit::ClickId(&chooser, wxID_OK); });
    EXPECT_EQ(chooser.ShowModal(), wxID_OK);
    EXPECT_EQ(dialogs.Met(), std::vector<std::string>{"Remote model"});
    EXPECT_EQ(chooser.GetChosenProduct(), 1400);
    EXPECT_EQ(CEditorRegistry::GetRegistryValue("Default CF DCT"), 1400u);
  }
}

TEST_F(AppDialogsTest, AboutShowsVersionAndBuildDateAndTheSplashClosesItself) {
  CAboutDlg about(nullptr);
  auto* version = wxDynamicCast(about.FindWindow(1147), wxStaticText);
  ASSERT_NE(version, nullptr);
  EXPECT_NE(version->GetLabel().utf8_string().find(CAboutDlg::ProductVersion()), std::string::npos);
  EXPECT_FALSE(CAboutDlg::ProductVersion().empty());
  const std::string date = CAboutDlg::BuildDate();
  ASSERT_EQ(date.size(), 11u);  // "Aug  6 2007"
  EXPECT_EQ(date[3], ' ');
  EXPECT_EQ(date[6], ' ');

  CSplashDlg splash(nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(splash.ShowModal(), wxID_OK);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 700ms);
}

// A failed toolkit assertion is a test failure, not a dialog that waits.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxSetAssertHandler(&FailOnAssert);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->OnInit();
  int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
