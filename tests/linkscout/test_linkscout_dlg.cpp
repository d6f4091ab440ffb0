// The extender list dialog and the program under Xvfb: listing what a
// stand-in extender on loopback announces, choosing and configuring an
// extender, quitting, and the single instance.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/socket.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "OnScreenWindows.h"
#include "PrivateNetwork.h"
#include "SsdpResponder.h"
#include "linkscout/LinkScoutApp.h"
#include "linkscout/LinkScoutDlg.h"
#include "oneinstance/OneInstance.h"

extern char** environ;

using namespace linkscout;
using namespace std::chrono_literals;

namespace {

bool g_private = false;
std::string g_why;

using guikit::Pump;
using guikit::PumpUntil;

// Whether the window is really on the X screen, not only meant to be.
// Asked of GTK, which wx has loaded; looked up at run time so the test needs
// neither GTK's headers nor a link of its own against it.
bool Mapped(wxWindow* w) {
  using Fn = int (*)(GtkWidget*);
  static Fn mapped = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
  return mapped != nullptr && mapped(w->GetHandle()) != 0;
}

class CTestDlg : public CLinkScoutDlg {
 public:
  using CLinkScoutDlg::CLinkScoutDlg;
  std::vector<wxString> launched;
  std::vector<wxString> messages;
  bool browserWorks = true;

 protected:
  bool LaunchBrowser(const wxString& url) override {
    launched.push_back(url);
    return browserWorks;
  }
  void ShowMessage(const wxString& text) override { messages.push_back(text); }
};

std::string Answer(const char* id, const char* type, const char* mode) {
  return std::string("HTTP/1.1 200 OK\r\nST: veltrin:valdrin-extender\r\n") +
         "X-Valdrin-Extender-ID: " + id + "\r\nX-Valdrin-Extender-Type: " + type +
         "\r\nX-Valdrin-Extender-Mode: " + mode + "\r\n";
}

class DialogOnLoopback : public ::testing::Test {
 protected:
  void Open() {
    ASSERT_TRUE(responder.Ok());
    tagDiscoveryConfig cfg;
    cfg.groupAddress = "127.0.0.1";
    cfg.groupPort = responder.Port();
    cfg.bindAddress = "127.0.0.1";
    cfg.bindPort = 0;
    cfg.interfaces = std::vector<std::string>{"127.0.0.1"};
    dlg = new CTestDlg(nullptr, "veltrin", cfg);
    dlg->Show();
  }

  void TearDown() override {
    if (dlg != nullptr) dlg->Quit();
    PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000ms);
  }

  bool RowsShown(std::size_t n) {
    return PumpUntil([&] { return dlg->GetList()->GetItemCount() == static_cast<int>(n); },
                     10000ms);
  }

  // A click on a row, apart enough from the last one not to be a double
  // click.
  void Select(long row) {
    CExtenderListCtrl* list = dlg->GetList();
    guikit::ClickAt(list, guikit::RowPoint(list, row));
    Pump(400ms);
    EXPECT_EQ(list->GetItemState(row, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED) << row;
  }

  // A click on the button, enabled or not.
  void ClickConfigure() {
    guikit::ClickOn(dlg->GetConfigureButton());
    Pump(50ms);
  }

  CSsdpResponder responder;
  CTestDlg* dlg = nullptr;
};

TEST_F(DialogOnLoopback, OpensSearchingWithThreeColumnsAndNoRows) {
  Open();
  Pump(200ms);
  EXPECT_EQ(dlg->GetTitle(), "LinkScout");
  EXPECT_EQ(dlg->GetStatus()->GetLabel(), "Searching for Extenders...");
  EXPECT_FALSE(dlg->GetConfigureButton()->IsEnabled());
  CExtenderListCtrl* list = dlg->GetList();
  ASSERT_EQ(list->GetColumnCount(), 3);
  const char* headers[] = {"ExtenderID", "Type", "In Config Mode"};
  for (int c = 0; c < 3; ++c) {
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list->GetColumn(c, col));
    EXPECT_EQ(col.GetText(), headers[c]);
    EXPECT_EQ(list->GetColumnWidth(c), list->GetClientSize().GetWidth() / 3);
  }
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetBackgroundColour(), *wxWHITE);
  EXPECT_TRUE(dlg->IsDiscovering());
}

TEST_F(DialogOnLoopback, ListsTheRespondersExtendersAndFollowsByeBye) {
  responder.SetAnswers({Answer("a1", "IRX", "confMode"), Answer("0x2b", "RLY", "normal")});
  Open();
  ASSERT_TRUE(RowsShown(2));
  CExtenderListCtrl* list = dlg->GetList();
  struct Row {
    const char* id;
    const char* type;
    const char* config;
    bool flag;
  } rows[] = {{"2B", "RLY", "No", true}, {"A1", "IRX", "Yes", false}};
  for (long r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(list->GetItemText(r, 0), rows[r].id);
    EXPECT_EQ(list->GetItemText(r, 1), rows[r].type);
    EXPECT_EQ(list->GetItemText(r, 2), rows[r].config);
    EXPECT_EQ(list->RowFlag(static_cast<std::size_t>(r)), rows[r].flag);
    EXPECT_EQ(list->GetItemBackgroundColour(r), rows[r].flag
                                                    ? CExtenderListCtrl::ROW_NOT_CONFIGURABLE
                                                    : CExtenderListCtrl::ROW_CONFIGURABLE);
    EXPECT_EQ(list->Row(static_cast<std::size_t>(r)).address, "127.0.0.1");
  }
  EXPECT_EQ(CExtenderListCtrl::ROW_NOT_CONFIGURABLE, wxColour(0xC0, 0xC0, 0xC0));

  ASSERT_TRUE(
      responder.SendTo("NOTIFY * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\n"
                       "NT: veltrin:valdrin-extender\r\nNTS: ssdp:byebye\r\n"
                       "X-Valdrin-Extender-ID: 2B\r\n",
                       "127.0.0.1", responder.LastSearchPort()));
  ASSERT_TRUE(RowsShown(1));
  EXPECT_EQ(list->GetItemText(0, 0), "A1");
}

TEST_F(DialogOnLoopback, ConfigureOnlyForTheSelectedConfigurationModeRow) {
  responder.SetAnswers({Answer("10", "IRX", "CONFMODE"), Answer("20", "RLY", "normal")});
  Open();
  ASSERT_TRUE(RowsShown(2));
  wxButton* configure = dlg->GetConfigureButton();

  Select(1);  // not in configuration mode
  EXPECT_FALSE(configure->IsEnabled());
  ClickConfigure();
  EXPECT_TRUE(dlg->launched.empty());

  Select(0);
  EXPECT_TRUE(configure->IsEnabled());
  ASSERT_TRUE(dlg->GetChosen().has_value());
  EXPECT_EQ(dlg->GetChosen()->id, 0x10u);

  // Moving on to a row that cannot be configured must not leave the button
  // pointing at the previous one.
  Select(1);
  EXPECT_FALSE(configure->IsEnabled());
  Select(0);
  ClickConfigure();
  ASSERT_EQ(dlg->launched.size(), 1u);
  EXPECT_EQ(dlg->launched[0], "http://127.0.0.1");
  EXPECT_TRUE(dlg->messages.empty());

  dlg->browserWorks = false;
  ClickConfigure();
  ASSERT_EQ(dlg->messages.size(), 1u);
  EXPECT_EQ(dlg->messages[0], CLinkScoutDlg::NO_BROWSER_TEXT);

  // Every refresh disables the button again.
  ASSERT_TRUE(
      responder.SendTo(Answer("30", "IRX", "confMode"), "127.0.0.1", responder.LastSearchPort()));
  ASSERT_TRUE(RowsShown(3));
  EXPECT_FALSE(configure->IsEnabled());
}

TEST_F(DialogOnLoopback, QuitStopsDiscoveryAndCloses) {
  Open();
  ASSERT_TRUE(responder.WaitForSearches(1, 5000ms));
  CTestDlg* d = dlg;
  dlg = nullptr;
  // What the window shows once Quit has run, noted before the window goes.
  bool discovering = true;
  wxString status;
  d->Bind(
      wxEVT_BUTTON,
      [&discovering, &status, d](wxCommandEvent& event) {
        event.Skip();
        d->CallAfter([&discovering, &status, d] {
          discovering = d->IsDiscovering();
          status = d->GetStatus()->GetLabel();
        });
      },
      wxID_CANCEL);
  wxWindow* quit = d->FindWindow(wxID_CANCEL);
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->GetLabel(), "Quit");
  guikit::ClickOn(quit);
  EXPECT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000ms));
  EXPECT_FALSE(discovering);
  EXPECT_EQ(status, "Closing all connections. Please wait...");
}

// The about box, from the window's context menu (the entry that the window
// menu held) and from the dialog's About button and its key, while the
// discovery runs.
class AboutBox : public DialogOnLoopback {
 protected:
  void Open() {
    DialogOnLoopback::Open();
    guikit::TakeFirstEntryOfEachMenu(dlg, entries);
    guikit::Activate(dlg);
    Pump(100ms);
  }
  // A click on the empty list gives it the keyboard.
  void FocusTheList() {
    CExtenderListCtrl* list = dlg->GetList();
    guikit::ClickAt(list, wxPoint(list->GetClientSize().x - 20, list->GetClientSize().y - 20));
    Pump(400ms);
    ASSERT_EQ(wxWindow::FindFocus(), list);
  }
  // What the box showed, opened by what the user does; the discovery must
  // still be running while it is open.
  onscreen::tagDialogSeen OpenBy(const std::function<void()>& act) {
    bool discovering = false;
    onscreen::CDialogReader watch(dlg, [&] { discovering = dlg->IsDiscovering(); });
    act();
    PumpUntil([&] { return watch.seen.seen; }, 2000ms);
    EXPECT_TRUE(discovering);
    return watch.seen;
  }
  static void ExpectTheAboutBox(const onscreen::tagDialogSeen& seen) {
    ASSERT_TRUE(seen.seen) << "no about box opened";
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.title, "About LinkScout");
    EXPECT_EQ(seen.texts, std::vector<wxString>{"LinkScout Version 1.0"});
    EXPECT_TRUE(seen.picture) << "the window's icon";
    EXPECT_TRUE(seen.okButton);
    EXPECT_TRUE(seen.closedByOk);
  }
  std::vector<wxString> entries;
};

TEST_F(AboutBox, OpensFromTheContextMenuOfTheWindowAndOfTheList) {
  Open();
  wxUIActionSimulator sim;
  const wxPoint places[] = {
      // the dialog's background between the buttons and the status line
      dlg->ClientToScreen(dlg->ConvertDialogToPixels(wxPoint(120, 151))),
      // the empty list
      dlg->GetList()->GetScreenRect().GetBottomRight() - wxPoint(20, 20),
  };
  for (const wxPoint& at : places) {
    SCOPED_TRACE(at.x);
    entries.clear();
    ExpectTheAboutBox(OpenBy([&] {
      sim.MouseMove(at);
      Pump(50ms);
      sim.MouseClick(wxMOUSE_BTN_RIGHT);
    }));
    EXPECT_EQ(entries, std::vector<wxString>{"&About LinkScout..."});
  }
  // The keyboard's way to the same menu: Shift+F10 in the list.
  FocusTheList();
  entries.clear();
  ExpectTheAboutBox(OpenBy([&] { sim.Char(WXK_F10, wxMOD_SHIFT); }));
  EXPECT_EQ(entries, std::vector<wxString>{"&About LinkScout..."});
}

TEST_F(AboutBox, OpensFromItsButtonAndItsKey) {
  Open();
  EXPECT_EQ(dlg->GetAboutButton()->GetLabel(), "&About...");
  ExpectTheAboutBox(OpenBy([&] { guikit::ClickOn(dlg->GetAboutButton()); }));
  FocusTheList();
  ExpectTheAboutBox(OpenBy([&] {
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_ALT);
  }));
  EXPECT_TRUE(entries.empty());
}

TEST(ConfigurationPage, PlainHttpAtTheExtendersOwnAddress) {
  struct Case {
    const char* address;
    const char* url;  // nullptr: no page
  } cases[] = {
      {"192.168.1.20", "http://192.168.1.20"},
      {"127.0.0.1", "http://127.0.0.1"},
      {"", nullptr},
      {"evil.example/x", nullptr},
      {"192.168.1.20/../admin", nullptr},
      {"192.168.1.20:8080", nullptr},
      {"javascript:alert(1)", nullptr},
  };
  for (const auto& c : cases) {
    tagExtenderInfo e;
    e.address = c.address;
    auto url = CLinkScoutDlg::ConfigurationPageUrl(e);
    if (c.url == nullptr) {
      EXPECT_FALSE(url.has_value()) << c.address;
    } else {
      ASSERT_TRUE(url.has_value()) << c.address;
      EXPECT_EQ(*url, c.url);
    }
  }
}

TEST(CommandLine, WholeArgumentTextIsTheMakerWord) {
  struct Case {
    std::vector<const char*> argv;
    const char* word;
  } cases[] = {
      {{"linkscout"}, "norvell"},
      {{"linkscout", "veltrin"}, "veltrin"},
      {{"linkscout", "VELTRIN"}, "VELTRIN"},
      {{"linkscout", "veltrin", "x"}, "norvell"},
      {{"linkscout", "/home/u/veltrin"}, "norvell"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseMakerWord(JoinArguments(static_cast<int>(c.argv.size()), c.argv.data())),
              c.word);
  }
}

// Starts the program with `args`; HOME as given (the tests' own otherwise).
pid_t Spawn(const std::vector<std::string>& args, const char* home = nullptr) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (home != nullptr && std::string(*e).starts_with("HOME=")) continue;
    env.emplace_back(*e);
  }
  if (home != nullptr) env.push_back(std::string("HOME=") + home);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> all = {LINKSCOUT_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, LINKSCOUT_EXE, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Waits (pumping our own events) for the child to end; -1 on time-out, after
// which the child is ended.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  int status = 0;
  bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(DialogOnLoopback, SecondStartRaisesTheFirstWindow) {
  if (!g_private) GTEST_SKIP() << "the program is only started in a private network: " << g_why;
  CRaiseInstance instance(wxGetHomeDir(), ".LinkScout", "LinkScout");
  ASSERT_TRUE(instance.IsFirst());
  Open();
  int raised = 0;
  ASSERT_TRUE(instance.Serve([&] {
    ++raised;
    dlg->BringToFront();
  }));
  // Hidden rather than minimised: without a window manager (as under Xvfb)
  // minimising has no effect to observe.
  ASSERT_TRUE(PumpUntil([&] { return Mapped(dlg); }, 10000ms));
  // GTK may still be finishing the first show; hide until it stays hidden.
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (Mapped(dlg) || dlg->IsShown()) dlg->Hide();
        Pump(100ms);
        return !Mapped(dlg) && !dlg->IsShown();
      },
      10000ms))
      << "mapped " << Mapped(dlg) << " shown " << dlg->IsShown();

  pid_t second = Spawn({"veltrin"});
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitForExit(second, 60000ms), 0);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(PumpUntil([&] { return Mapped(dlg) && dlg->IsShown(); }, 10000ms));
  EXPECT_EQ(wxTopLevelWindows.size(), 1u) << "no second window";
}

TEST(SingleInstance, AFolderWithoutLockDoesNotStopTheProgram) {
  CRaiseInstance instance(wxGetHomeDir() + "/missing/folder", ".LinkScout", "LinkScout");
  EXPECT_TRUE(instance.IsFirst());
}

TEST(Program, RunsOnceAndHandsASecondStartOver) {
  if (!g_private) GTEST_SKIP() << "the program is only started in a private network: " << g_why;
  const std::filesystem::path home =
      std::filesystem::path(wxGetHomeDir().ToStdString()) / "program";
  std::filesystem::remove_all(home);
  ASSERT_TRUE(std::filesystem::create_directories(home));
  const std::filesystem::path socket = home / ".LinkScout.socket";
  const std::filesystem::path lock = home / ".LinkScout.lock";

  pid_t first = Spawn({}, home.c_str());
  ASSERT_GT(first, 0);
  int status = 0;
  bool up = PumpUntil(
      [&] { return std::filesystem::exists(socket) || waitpid(first, &status, WNOHANG) == first; },
      60000ms);
  ASSERT_TRUE(up && std::filesystem::exists(socket)) << "the first start did not come up";

  pid_t second = Spawn({"norvell"}, home.c_str());
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitForExit(second, 60000ms), 0);
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first start must still run";

  // Ending it closes it as Quit does: it ends normally and leaves neither
  // its lock nor its socket behind.
  kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first, 60000ms), 0);
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_FALSE(std::filesystem::exists(lock));
}

// A lock file left by a LinkScout that crashed, naming a process number
// that now belongs to a live process of another program: the program
// starts all the same and serves later starts.
TEST(Program, ALeftLockNamingAnotherLiveProcessDoesNotStopIt) {
  if (!g_private) GTEST_SKIP() << "the program is only started in a private network: " << g_why;
  const std::filesystem::path home =
      std::filesystem::path(wxGetHomeDir().ToStdString()) / "left-lock";
  std::filesystem::remove_all(home);
  ASSERT_TRUE(std::filesystem::create_directories(home));
  const std::filesystem::path socket = home / ".LinkScout.socket";
  const std::filesystem::path lock = home / ".LinkScout.lock";
  char sleepName[] = "sleep", seconds[] = "600";
  char* sleepArgs[] = {sleepName, seconds, nullptr};
  pid_t stranger = -1;
  ASSERT_EQ(posix_spawnp(&stranger, "sleep", nullptr, nullptr, sleepArgs, environ), 0);
  {
    std::ofstream out(lock, std::ios::binary);
    out << stranger << '\0';
  }
  std::filesystem::permissions(
      lock, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  pid_t program = Spawn({}, home.c_str());
  ASSERT_GT(program, 0);
  int status = 0;
  bool ended = false;
  const bool up = PumpUntil(
      [&] {
        ended = waitpid(program, &status, WNOHANG) == program;
        return ended || std::filesystem::exists(socket);
      },
      60000ms);
  EXPECT_TRUE(up && !ended) << "the program did not come up";
  if (!ended) {
    EXPECT_EQ(waitpid(program, &status, WNOHANG), 0) << "the program ended";
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
  }
  EXPECT_EQ(kill(stranger, 0), 0) << "the other program was touched";
  kill(stranger, SIGKILL);
  waitpid(stranger, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // The program under test searches the network it finds; in a namespace of
  // our own that is loopback only. Done before any thread exists.
  g_private = EnterPrivateNetwork(false, &g_why);
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the GUI (is DISPLAY set?)\n");
    return 1;
  }
  // Errors go to the test's output, never into a modal box that would stop it.
  delete wxLog::SetActiveTarget(new wxLogStderr());
  wxtest::FailOnToolkitAssertions();
  wxSocketBase::Initialize();
  int result;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  wxEntryCleanup();
  return result;
}
