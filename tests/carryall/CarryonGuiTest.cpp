// The downloader under X: its dialog driven in this process with the pointer
// and the keyboard (X input events), and packages
// made by the editor's writer run as programs of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "CarryallTestUtil.h"
#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "PackageBuilder.h"
#include "XTopLevels.h"
#include "carryall/CarryonDlg.h"
#include "carryall/CarryonErrors.h"
#include "carryall/CarryonLibrary.h"
#include "carryall/CarryonTexts.h"
#include "framework/PackageWriter.h"
#include "linkwell/LinkwellDevice.h"
#include "linkwell/VirtualRemote.h"
#include "oneinstance/OneInstance.h"

namespace fs = std::filesystem;

namespace {

bool g_wxReady = false;

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    static char name[] = "test_carryon_gui";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp());
    g_wxReady = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    wxtest::FailOnToolkitAssertions();
  }
  void TearDown() override {
    if (g_wxReady) {
      wxTheApp->OnExit();
      wxEntryCleanup();
    }
  }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

void Flush() {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

class CarryonDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    remote = cytest::ConfigureRemote("gui_remote");
    BindDownloadLibrary(CARRYALL_LIB, lib);
  }
  static void TearDownTestSuite() { UnbindDownloadLibrary(lib); }
  void SetUp() override {
    if (!g_wxReady) GTEST_SKIP() << "no X display (run under xvfb-run)";
    ASSERT_NE(lib.handle, nullptr);
    fs::remove_all(remote);
    fs::create_directories(remote);
    config = cytest::TestHome() / "gui_config.bin";
    cytest::WriteAll(config, std::string(50000, 'c'));
    package.distributor = "Veltrin Dealer";
    package.comments = "Den set-up";
    package.modelName = "TX1400";
    dlg = new CCarryonDlg(nullptr, package, config.string(), lib);
    dlg->Show();
    Flush();
  }
  void TearDown() override {
    if (dlg) dlg->Destroy();
    if (g_wxReady) Flush();
  }
  // A click on Download; the download runs under the window's event loop,
  // as under the program's ShowModal, until its end is reported in a
  // message box, which is read on the screen and closed with Return.
  void ClickDownload() {
    const std::size_t before = boxes.Seen().size();
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    guikit::ClickOn(dlg->DownloadButton());
    EXPECT_TRUE(boxes.WaitFor(before + 1)) << "the download did not end";
    Flush();
  }
  // The boxes' texts and whether each was an error box, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const onscreen::tagBoxSeen& seen : boxes.Seen()) {
      EXPECT_EQ(seen.title, CARRYON_APP_NAME);
      EXPECT_TRUE(seen.closed) << "Return left the box on the screen";
      texts.push_back(seen.Whole());
    }
    return texts;
  }
  bool IsError(std::size_t box) const {
    EXPECT_LT(box, boxes.Seen().size());
    if (box >= boxes.Seen().size()) return false;
    const onscreen::BoxKind kind = boxes.Seen()[box].kind;
    EXPECT_TRUE(kind == onscreen::BoxKind::Error || kind == onscreen::BoxKind::Information);
    return kind == onscreen::BoxKind::Error;
  }

  static inline fs::path remote;
  static inline tagDownloadLibrary lib;
  fs::path config;
  tagPackageInfo package;
  CCarryonDlg* dlg = nullptr;
  onscreen::CBoxAnswerer boxes;
};

TEST_F(CarryonDlgTest, ShowsThePackageTextsAndStartsIdle) {
  auto* distributor = wxDynamicCast(dlg->FindWindow(IDC_CARRYON_DISTRIBUTOR), wxTextCtrl);
  auto* comments = wxDynamicCast(dlg->FindWindow(IDC_CARRYON_COMMENTS), wxTextCtrl);
  ASSERT_TRUE(distributor && comments);
  EXPECT_EQ(distributor->GetValue(), "Veltrin Dealer");
  EXPECT_EQ(comments->GetValue(), "Den set-up");
  EXPECT_FALSE(distributor->IsEditable());
  EXPECT_FALSE(dlg->ProgressBar()->IsShown());
  EXPECT_TRUE(dlg->DownloadButton()->IsEnabled());
  EXPECT_TRUE(dlg->ExitButton()->IsEnabled());
}

TEST_F(CarryonDlgTest, DownloadReachesTheRemoteAndReportsSuccess) {
  ClickDownload();
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], STR_CARRYON_DONE);
  EXPECT_FALSE(IsError(0));
  EXPECT_EQ(cytest::ReadAll(remote / linkwell::LW_REMOTE_BINARY), cytest::ReadAll(config));
  EXPECT_EQ(dlg->ProgressBar()->GetValue(), 100);
  EXPECT_TRUE(dlg->StatusText()->GetLabel().StartsWith("Before proceeding"));
  EXPECT_TRUE(dlg->DownloadButton()->IsEnabled());
  EXPECT_TRUE(dlg->ExitButton()->IsEnabled());
}

TEST_F(CarryonDlgTest, FailedSessionShowsItsTextAndStaysIdle) {
  fs::remove_all(remote);
  ClickDownload();
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], GetDownloadErrorText(linkwell::LW_ERR_NOT_CONNECTED));
  EXPECT_TRUE(IsError(0));
  EXPECT_FALSE(dlg->ProgressBar()->IsShown());
  EXPECT_TRUE(dlg->DownloadButton()->IsEnabled());
}

TEST_F(CarryonDlgTest, FailedTransferShowsTheCodesText) {
  cytest::WriteAll(remote / linkwell::LW_FAULT_FILE, "Transfer=-24,1\n");
  ClickDownload();
  ASSERT_EQ(Messages().size(), 1u);
  // The transfer's own code reached the box, not the generic failure.
  EXPECT_EQ(Messages()[0], GetDownloadErrorText(-24));
  EXPECT_NE(Messages()[0], GetDownloadErrorText(1));
  EXPECT_TRUE(IsError(0));
  EXPECT_EQ(dlg->ProgressBar()->GetValue(), 100);
  // Download may be pressed again, and now it goes through.
  ClickDownload();
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], STR_CARRYON_DONE);
  EXPECT_FALSE(IsError(1));
}

// The about box, reached from the window's context menu (the entry that the
// window menu held), from the dialog's About button and its key, also while a
// download runs.
class CarryonAboutTest : public CarryonDlgTest {
 protected:
  void SetUp() override {
    CarryonDlgTest::SetUp();
    if (!dlg) return;
    guikit::TakeFirstEntryOfEachMenu(dlg, entries, &popups);
  }
  static void ExpectTheAboutBox(const onscreen::tagDialogSeen& seen) {
    ASSERT_TRUE(seen.seen) << "no about box opened";
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.title, "About Veltrin Configuration File Downloader ");
    EXPECT_EQ(seen.texts,
              std::vector<wxString>{"Veltrin Kelvora Plus Configuration File Downloader"});
    EXPECT_TRUE(seen.picture) << "the program's icon";
    EXPECT_TRUE(seen.okButton);
    EXPECT_TRUE(seen.closedByOk);
  }
  void RightClickAt(wxPoint client) { guikit::ClickAt(dlg, client, wxMOUSE_BTN_RIGHT); }
  // Tab through the dialog until the Download button has the keyboard.
  void FocusDownloadByTab() {
    guikit::Activate(dlg);
    for (int i = 0; i < 12 && wxWindow::FindFocus() != dlg->DownloadButton(); ++i)
      guikit::Key(WXK_TAB);
    ASSERT_EQ(wxWindow::FindFocus(), dlg->DownloadButton());
  }
  // Lets the windows run until the watch has seen its box.
  static void WaitFor(const onscreen::CDialogReader& watch) {
    guikit::PumpUntil([&watch] { return watch.seen.seen; }, std::chrono::milliseconds(3000));
    Flush();
  }
  int popups = 0;
  std::vector<wxString> entries;
};

TEST_F(CarryonAboutTest, OpensFromTheWindowsContextMenu) {
  onscreen::CDialogReader watch(dlg);
  // A right-click on the dialog's own background, beside its group box.
  RightClickAt(wxPoint(2, 2));
  WaitFor(watch);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(entries,
            std::vector<wxString>{"&About Veltrin Kelvora Plus Configuration File Downloader."});
  ExpectTheAboutBox(watch.seen);

  // The keyboard's way to the same menu: Shift+F10 on a focused button
  // (focused with Tab from the field the dialog starts in).
  FocusDownloadByTab();
  onscreen::CDialogReader byKey(dlg);
  guikit::Key(WXK_F10, wxMOD_SHIFT);
  WaitFor(byKey);
  EXPECT_EQ(popups, 2);
  ExpectTheAboutBox(byKey.seen);
}

TEST_F(CarryonAboutTest, OpensFromItsButtonAndItsKey) {
  {
    onscreen::CDialogReader watch(dlg);
    guikit::ClickOn(dlg->AboutButton());
    WaitFor(watch);
    ExpectTheAboutBox(watch.seen);
  }
  EXPECT_EQ(dlg->AboutButton()->GetLabel(), "&About...");
  // Alt+A, the button's mnemonic, typed into the dialog.
  FocusDownloadByTab();
  onscreen::CDialogReader watch(dlg);
  guikit::Key('a', wxMOD_ALT);
  WaitFor(watch);
  ExpectTheAboutBox(watch.seen);
  EXPECT_EQ(popups, 0);
}

TEST_F(CarryonAboutTest, OpensWhileADownloadRuns) {
  // Once the download has started, the user asks for the box twice: by the
  // context menu and by the button. Each time the download must be running.
  std::vector<bool> downloading;
  std::vector<onscreen::tagDialogSeen> boxes;
  auto open = [&](const std::function<void()>& ask) {
    onscreen::CDialogReader watch(dlg, [&] {
      downloading.push_back(!dlg->DownloadButton()->IsEnabled() && !dlg->ExitButton()->IsEnabled());
    });
    ask();
    WaitFor(watch);
    boxes.push_back(watch.seen);
  };
  // Watches for the download to be under way (its buttons greyed), then
  // asks once.
  wxTimer during;
  bool asked = false;
  during.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (asked || dlg->DownloadButton()->IsEnabled()) return;
    asked = true;
    during.Stop();
    open([&] { RightClickAt(wxPoint(2, 2)); });
    open([&] { guikit::ClickOn(dlg->AboutButton()); });
  });
  during.Start(10);
  ClickDownload();
  ASSERT_EQ(boxes.size(), 2u) << "the timer did not fire while the download ran";
  for (const onscreen::tagDialogSeen& seen : boxes) ExpectTheAboutBox(seen);
  EXPECT_EQ(downloading, (std::vector<bool>{true, true}));
  EXPECT_EQ(popups, 1);
  // The download went on and ended as usual.
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], STR_CARRYON_DONE);
  EXPECT_EQ(cytest::ReadAll(remote / linkwell::LW_REMOTE_BINARY), cytest::ReadAll(config));
  EXPECT_TRUE(dlg->DownloadButton()->IsEnabled());
}

// Packages run as programs of their own, started as the user starts them
// and driven as the user drives them: their windows found on the display,
// keys typed into them, the text of a message box taken from it by copying
// it to the clipboard, and the box closed with its OK button's key.
class CarryonProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_wxReady) GTEST_SKIP() << "no X display (run under xvfb-run)";
    ASSERT_TRUE(x.IsOpen());
    remote = cytest::ConfigureRemote("program_remote");
    dir = cytest::TestHome() /
          ("programs_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (running > 0) {
      int status = 0;
      kill(running, SIGKILL);
      waitpid(running, &status, 0);
    }
  }
  // Starts a program; its standard error goes to a file beside the test's
  // folders, so that a failure can show it.
  pid_t Start(const fs::path& program) {
    errors = cytest::TestHome() / "program_stderr.txt";
    std::string file = program.string();
    char* argv[] = {file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    running = rc == 0 ? pid : -1;
    return running;
  }
  // The program's exit code once it ends; -1 when it still runs after
  // `milliseconds` (the test's end then ends it).
  int WaitForExit(int milliseconds = 20000) {
    if (running <= 0) return -1;
    int status = 0;
    for (int waited = 0; waited < milliseconds; waited += 10) {
      if (waitpid(running, &status, WNOHANG) == running) {
        running = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      wxMilliSleep(10);
    }
    return -1;
  }
  // The running program's window of that title once it is on the screen;
  // 0 when none shows within `milliseconds`.
  unsigned long WaitForWindow(const std::string& title, int milliseconds = 30000) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
      if (const unsigned long w = x.FindShown(running, title)) {
        wxMilliSleep(200);  // let the program draw it and settle its focus
        return w;
      }
      wxMilliSleep(20);
    }
    return 0;
  }
  bool WaitGone(unsigned long window, int milliseconds = 10000) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
      if (!x.IsOnScreen(window)) return true;
      wxMilliSleep(20);
    }
    return false;
  }
  static void Keys(int code, int count = 1, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    for (int i = 0; i < count; ++i) {
      sim.Char(code, modifiers);
      wxMilliSleep(50);
    }
  }
  // The message box that the program shows now: its text, copied from it
  // (Shift+Tab from its OK button to the selectable text, Ctrl+C); then it
  // is closed with Tab back to OK and Return. Empty when no box shows.
  // `during` runs while the box is on the screen.
  std::string TakeMessageBox(const std::function<void()>& during = {}) {
    const unsigned long box = WaitForWindow(CARRYON_APP_NAME);
    if (!box) return {};
    if (during) during();
    x.ClearClipboard();
    x.GiveKeyboard(box);
    Keys(WXK_TAB, 1, wxMOD_SHIFT);
    Keys('c', 1, wxMOD_CONTROL);
    std::string text;
    for (int i = 0; i < 50 && text.empty(); ++i) {
      text = x.ClipboardText(200);
      if (text.empty()) wxMilliSleep(50);
    }
    Keys(WXK_TAB);
    Keys(WXK_RETURN);
    EXPECT_TRUE(WaitGone(box)) << "the box stays on the screen after its OK";
    return text;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Errors() const { return cytest::ReadAll(errors); }

  // The package "Living Room.exe" in the test's folder, written by the
  // editor's writer with this configuration.
  fs::path LivingRoom(const std::string& configuration) {
    cytest::WriteAll(dir / "default.bin", configuration);
    tagCarryallParams params;
    params.templatePath = CARRYON_EXE;
    params.libraryPath = CARRYALL_LIB;
    params.binaryPath = dir / "default.bin";
    params.packagePath = (dir / "Living Room.exe").string();
    params.secondText = "Dealer";
    params.firstText = "Comments";
    std::string error;
    EXPECT_TRUE(WritePackage(params, error)) << error;
    fs::remove(dir / "default.bin");
    return dir / "Living Room.exe";
  }
  // The dialog's keyboard order: the distributor's field, the comments,
  // Help, About, Download, Exit. It starts in the distributor's field; after
  // a download it starts before it, as Download gave the keyboard up while
  // it was greyed.
  static constexpr int kTabsToDownloadAtStart = 4;
  static constexpr int kTabsToDownloadAfterADownload = 5;
  void PressDownload(unsigned long dialog, int tabs) {
    x.GiveKeyboard(dialog);
    Keys(WXK_TAB, tabs);
    Keys(WXK_SPACE);
  }
  // Exit, after a download.
  void PressExit(unsigned long dialog) {
    ASSERT_TRUE(x.IsOnScreen(dialog));
    x.GiveKeyboard(dialog);
    Keys(WXK_TAB, kTabsToDownloadAfterADownload + 1);
    Keys(WXK_SPACE);
  }
  // What the remote holds: exactly these bytes.
  void ExpectReceived(const std::string& bytes) {
    const std::string received = cytest::ReadAll(remote / linkwell::LW_REMOTE_BINARY);
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes) << "the remote holds other bytes";
  }

  xtop::CDisplay x;
  fs::path remote, dir, errors;
  pid_t running = -1;
};

TEST_F(CarryonProgramTest, WrittenPackageDownloadsAndCleansUp) {
  const fs::path package = LivingRoom(std::string(70000, 'k'));
  ASSERT_GT(Start(package), 0);
  const unsigned long dialog = WaitForWindow(CARRYON_DIALOG_CAPTION);
  ASSERT_NE(dialog, 0u) << "the downloader shows no dialog: " << Errors();
  // While the dialog runs, the library and the configuration lie beside
  // the package.
  EXPECT_EQ(Files(), (std::vector<std::string>{"Living Room.exe", "Living Room_Carryall.dll",
                                               "Living Room_Panelcraft.bin"}));
  EXPECT_FALSE(fs::exists(remote / linkwell::LW_REMOTE_BINARY));

  PressDownload(dialog, kTabsToDownloadAtStart);
  EXPECT_EQ(TakeMessageBox(), STR_CARRYON_DONE);
  ExpectReceived(std::string(70000, 'k'));

  PressExit(dialog);
  EXPECT_EQ(WaitForExit(), 0) << Errors();
  EXPECT_EQ(Files(), std::vector<std::string>{"Living Room.exe"});
}

// A download that the remote refuses: the library's text in a box, nothing
// received, and Download pressed again goes through.
TEST_F(CarryonProgramTest, RefusedDownloadShowsItsTextAndMayBeRepeated) {
  const fs::path package = LivingRoom(std::string(3000, 'r'));
  cytest::WriteAll(remote / linkwell::LW_FAULT_FILE, "Transfer=-24,1\n");
  ASSERT_GT(Start(package), 0);
  const unsigned long dialog = WaitForWindow(CARRYON_DIALOG_CAPTION);
  ASSERT_NE(dialog, 0u) << "the downloader shows no dialog: " << Errors();

  PressDownload(dialog, kTabsToDownloadAtStart);
  EXPECT_EQ(TakeMessageBox(), GetDownloadErrorText(-24));
  EXPECT_FALSE(fs::exists(remote / linkwell::LW_REMOTE_BINARY));
  EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "the downloader ended after the failure";

  PressDownload(dialog, kTabsToDownloadAfterADownload);
  EXPECT_EQ(TakeMessageBox(), STR_CARRYON_DONE);
  ExpectReceived(std::string(3000, 'r'));

  PressExit(dialog);
  EXPECT_EQ(WaitForExit(), 0) << Errors();
  EXPECT_EQ(Files(), std::vector<std::string>{"Living Room.exe"});
}

TEST_F(CarryonProgramTest, BadPackagesEndWithTheirMessageAndLeaveNothing) {
  const std::string program = cytest::ReadAll(CARRYON_EXE);
  std::string truncated = program + "xx";
  cytest::PutU32(truncated, 0x7FFFFFF0u);  // a text "longer" than the file
  truncated += "CYAL_KELVPLUS1.1";
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"bare template", program, STR_CARRYON_INVALID},
      {"lengths beyond the file", truncated, STR_CARRYON_CORRUPTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pkg = dir / "pkg.exe";
    cytest::WriteAll(pkg, c.bytes);
    fs::permissions(pkg, fs::perms::owner_all);
    ASSERT_GT(Start(pkg), 0);
    // The box is the program's only window (no dialog behind it), and
    // nothing was unpacked before it.
    const std::string text = TakeMessageBox([&] {
      EXPECT_EQ(x.Find(running, CARRYON_DIALOG_CAPTION), 0u);
      EXPECT_EQ(Files(), std::vector<std::string>{"pkg.exe"});
    });
    EXPECT_EQ(text, c.message) << Errors();
    EXPECT_EQ(WaitForExit(), 1) << Errors();
    EXPECT_EQ(Files(), std::vector<std::string>{"pkg.exe"});
    EXPECT_FALSE(fs::exists(remote / linkwell::LW_REMOTE_BINARY));
  }
}

// A second downloader: two processes on one display and one home.
// The home of both is short, or deeper than a Unix socket's name has room
// for (a little over a hundred bytes): the socket then lives elsewhere.
class CarryonSecondStartTest : public CarryonProgramTest,
                               public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CarryonProgramTest::SetUp();
    if (IsSkipped()) return;
    char name[] = "/tmp/kp-carryon-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    dir = root;
    if (GetParam()) {
      dir = root / "a home folder deep enough" / "that the socket of the downloader" /
            "cannot lie in it";
      ASSERT_TRUE(fs::create_directories(dir));
      ASSERT_GT((dir / (std::string(".") + CARRYON_APP_NAME + ".socket")).string().size(), 108u);
    }
  }
  void TearDown() override {
    if (root.string().starts_with("/tmp/kp-carryon-")) fs::remove_all(root);
  }
  fs::path root;
  // Starts a program with HOME set to the test's folder; its standard
  // error goes to a file.
  pid_t Spawn(const fs::path& program, const fs::path& errors) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string(*e).starts_with("HOME=")) env.emplace_back(*e);
    env.push_back("HOME=" + dir.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string file = program.string();
    char* argv[] = {file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  // The exit code once the program ends (pumping this process's events
  // meanwhile), -1 when it is still running after a minute (it is ended).
  static int WaitForExit(pid_t pid) {
    int status = 0;
    // The first downloader's socket is served by this process's loop.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    for (int i = 0; i < 6000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      wxTheApp->ProcessPendingEvents();
      loop.YieldFor(wxEVT_CATEGORY_ALL);
      wxMilliSleep(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  fs::path Package() {
    cytest::WriteAll(dir / "default.bin", std::string(1000, 'k'));
    tagCarryallParams params;
    params.templatePath = CARRYON_EXE;
    params.libraryPath = CARRYALL_LIB;
    params.binaryPath = dir / "default.bin";
    params.packagePath = (dir / "Den.exe").string();
    std::string error;
    EXPECT_TRUE(WritePackage(params, error)) << error;
    fs::remove(dir / "default.bin");
    return dir / "Den.exe";
  }
};

// The running downloader's side here: the second start asks it to come to
// the front, then ends at once without a message and without unpacking.
TEST_P(CarryonSecondStartTest, ASecondStartRaisesTheFirstAndEndsQuietly) {
  // The downloader's own names: a lock and a socket named after the program.
  CRaiseInstance first(wxString::FromUTF8(dir.string()), ".Taviro Configuration File Downloader",
                       "CarryonRaise");
  ASSERT_TRUE(first.IsFirst());
  int raised = 0;
  ASSERT_TRUE(first.Serve([&] { ++raised; }));
  const fs::path package = Package();
  const pid_t second = Spawn(package, dir / "second.err");
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitForExit(second), 0);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(cytest::ReadAll(dir / "second.err"), "");
  // Nothing of the package was unpacked beside it.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "Den.exe" || name == "second.err" || name.starts_with("."))
        << "left behind: " << name;
  }
}

// Two real downloaders: the first shows its dialog, is iconified and lies
// under another window; the second brings it back on the screen, above that
// window, ends quietly, and leaves the first running.
TEST_P(CarryonSecondStartTest, TheSecondDownloaderRestoresAndRaisesTheFirst) {
  xtop::CDisplay x;
  ASSERT_TRUE(x.IsOpen());
  const fs::path package = Package();
  const pid_t first = Spawn(package, dir / "first.err");
  ASSERT_GT(first, 0);
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      int status = 0;
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
    }
  } reaper{first};
  const fs::path socket =
      OneInstanceSocketPath(dir.string(), std::string(".") + CARRYON_APP_NAME + ".socket");
  ASSERT_FALSE(socket.empty());
  unsigned long window = 0;
  for (int i = 0; i < 3000 && !(window && x.IsOnScreen(window) && fs::exists(socket)); ++i) {
    if (!window) window = x.Find(first, CARRYON_DIALOG_CAPTION);
    wxMilliSleep(20);
  }
  ASSERT_NE(window, 0u) << "the first downloader shows no dialog: "
                        << cytest::ReadAll(dir / "first.err");
  ASSERT_TRUE(x.IsOnScreen(window));
  ASSERT_TRUE(fs::exists(socket));
  // Iconified, and another window above it.
  const unsigned long cover = x.MakeCover(1280, 1024);
  x.Iconify(window);
  ASSERT_FALSE(x.IsOnScreen(window));
  ASSERT_TRUE(x.IsAbove(cover, window));
  // Let the first downloader see that it was iconified.
  wxMilliSleep(300);

  const pid_t second = Spawn(package, dir / "second.err");
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitForExit(second), 0);
  EXPECT_EQ(cytest::ReadAll(dir / "second.err"), "");
  bool back = false;
  for (int i = 0; i < 500 && !back; ++i) {
    back = x.IsOnScreen(window) && x.IsAbove(window, cover);
    if (!back) wxMilliSleep(20);
  }
  EXPECT_TRUE(x.IsOnScreen(window)) << "the first downloader's window stays iconified";
  EXPECT_TRUE(x.IsAbove(window, cover)) << "the first downloader's window stays below";
  int status = 0;
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first downloader ended";
  // Still the only downloader's window of the display.
  EXPECT_EQ(x.Find(second, CARRYON_DIALOG_CAPTION), 0u);
}

// A lock file left by a downloader that crashed, naming a process number
// that now belongs to a live process of another program (after a reboot
// numbers come round again): the downloader starts all the same and shows
// its dialog.
TEST_P(CarryonSecondStartTest, ALeftLockNamingAnotherLiveProcessDoesNotStopTheDownloader) {
  xtop::CDisplay x;
  ASSERT_TRUE(x.IsOpen());
  char sleepName[] = "sleep", seconds[] = "600";
  char* sleepArgs[] = {sleepName, seconds, nullptr};
  pid_t stranger = -1;
  ASSERT_EQ(posix_spawnp(&stranger, "sleep", nullptr, nullptr, sleepArgs, environ), 0);
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      int status = 0;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  } strangerReaper{stranger};
  const fs::path lock = dir / (std::string(".") + CARRYON_APP_NAME + ".lock");
  cytest::WriteAll(lock, std::to_string(stranger) + std::string(1, '\0'));
  fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);

  const fs::path package = Package();
  const pid_t downloader = Spawn(package, dir / "downloader.err");
  ASSERT_GT(downloader, 0);
  Reaper downloaderReaper{downloader};
  unsigned long window = 0;
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 3000 && !(window && x.IsOnScreen(window)) && !ended; ++i) {
    if (!window) window = x.Find(downloader, CARRYON_DIALOG_CAPTION);
    ended = waitpid(downloader, &status, WNOHANG) == downloader;
    if (!ended) wxMilliSleep(20);
  }
  if (ended) downloaderReaper.pid = -1;
  ASSERT_FALSE(ended) << "the downloader ended at once: "
                      << cytest::ReadAll(dir / "downloader.err");
  ASSERT_NE(window, 0u) << cytest::ReadAll(dir / "downloader.err");
  EXPECT_TRUE(x.IsOnScreen(window));
  EXPECT_EQ(kill(stranger, 0), 0) << "the other program was touched";
}

INSTANTIATE_TEST_SUITE_P(Home, CarryonSecondStartTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Deep" : "Short"; });

}  // namespace
