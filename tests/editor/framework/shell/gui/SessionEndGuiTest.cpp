// The end of the user's session with a project changed and not saved, as a
// desktop ends it: the editor runs as its own process (the product's own
// start-up, a project changed with the pointer), this test plays the X
// session manager (libSM's manager side) and sends the signals that a
// logout or a service stop sends. Checked on disk and at the next start,
// whose questions are met on the screen and answered with their keys.
//
// The program plays both parts: run by ctest it is the session manager and
// the judge; run with KP_SESSION_CHILD set it is the editor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/evtloop.h>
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

#include "ChildRun.h"
#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "TestDatabase.h"
#include "framework/shell/core/EditorDoc.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/EditorViews.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/tools/OdbcSandbox.h"
#include "misc/EditorRegistry.h"
#include "misc/VersionInfoReader.h"
#include "model/datamanager/DataManager.h"
#include "registry/Registry.h"
#include "safefile/SafeFile.h"
// Last: the X headers define Bool, Status and True as macros.
// clang-format off
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
// clang-format on

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ====================================================== the editor's side

fs::path g_report;

void Report(const std::string& line) { std::ofstream(g_report, std::ios::app) << line << "\n"; }

using guikit::ClickAt;

// A key for the menu once it has opened (a menu takes the keyboard then).
void WhenMenuOpens(wxWindow* window, int key) {
  auto done = std::make_shared<bool>(false);
  window->Bind(wxEVT_MENU_OPEN, [window, key, done](wxMenuEvent& event) {
    event.Skip();
    if (*done) return;
    *done = true;
    window->CallAfter([key] {
      wxUIActionSimulator sim;
      sim.Char(key);
    });
  });
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '|';
  return text;
}

int DeviceCount(CEditorDoc* doc) { return doc->GetDataManager()->GetDeviceCountEx(false); }

// The project is changed as a user changes it: a device inserted from the
// device tree's context menu, opened with the right button.
bool InsertDevice(CChildFrame* child) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(child->GetDeviceTreePane());
  if (!tree) return false;
  const int before = DeviceCount(child->GetDocument());
  wxRect rect;
  if (!tree->GetBoundingRect(tree->GetFirstVisibleItem(), rect, true)) return false;
  WhenMenuOpens(tree, 'v');  // Insert De&vice
  ClickAt(tree, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2), wxMOUSE_BTN_RIGHT);
  return guikit::PumpUntil([&] { return DeviceCount(child->GetDocument()) == before + 1; }, 10s);
}

// KP_SESSION_CHILD: "edit" changes the project and runs until the session
// or a signal ends it; "pending" does the same, but once the file
// KP_SESSION_EXIT names exists it is closed from its Exit key; "look"
// reports what the start opened and closes.
// KP_SESSION_ANSWERS: the keys for the boxes that show, one letter each
// (Y, N: the button's letter; C: Escape). KP_SESSION_FILE: the project of
// the command line.
int EditorMain() {
  const std::string role = std::getenv("KP_SESSION_CHILD");
  g_report = std::getenv("KP_SESSION_REPORT");
  const char* file = std::getenv("KP_SESSION_FILE");
  const char* answers = std::getenv("KP_SESSION_ANSWERS");
  const char* exitFile = std::getenv("KP_SESSION_EXIT");
  // Nothing waits for ever.
  std::thread([] {
    std::this_thread::sleep_for(4min);
    std::_Exit(3);
  }).detach();
  wxtest::FailOnToolkitAssertions();
  RegisterEditorViews();
  std::string project = file ? file : "";
  char name[] = "kelvora-plus";
  char splash[] = "--no-splash";
  char* args[] = {name, splash, project.empty() ? nullptr : project.data(), nullptr};
  int count = project.empty() ? 2 : 3;
  auto* app = new CEditorApp();
  wxApp::SetInstance(app);
  if (!wxEntryStart(count, args)) return 2;
  wxGUIEventLoop loop;
  wxEventLoopBase::SetActive(&loop);
  int result = 0;
  {
    onscreen::CBoxAnswerer boxes;
    for (const char* a = answers ? answers : ""; *a; ++a)
      boxes.Then(*a == 'C' ? onscreen::Escape() : onscreen::Mnemonic(*a));
    boxes.otherwise = onscreen::Escape();
    std::size_t told = 0;
    auto tellBoxes = [&] {
      for (; told < boxes.Seen().size(); ++told)
        if (boxes.Seen()[told].closed)
          Report("box " + OneLine(boxes.Seen()[told].Whole()));
        else
          break;
    };
    if (!app->CallOnInit()) {
      Report("not started: " + app->GetStartError());
      result = 2;
    } else {
      CMainFrame* frame = app->GetMainFrame();
      frame->Raise();
      guikit::PumpUntil(
          [app] {
            return !app->GetLoaders().IsGalleryLoaderRunning() &&
                   !app->GetLoaders().IsDatabaseLoaderRunning();
          },
          60s);
      guikit::Pump(300ms);
      tellBoxes();
      for (CChildFrame* c : frame->GetChildFrames())
        Report("opened " + c->GetDocument()->GetTitle() +
               " modified=" + std::to_string(c->GetDocument()->IsModified()) +
               " devices=" + std::to_string(DeviceCount(c->GetDocument())));
      if (role == "edit" || role == "pending") {
        CChildFrame* child = frame->GetChildFrames().empty() ? nullptr : frame->GetChildFrames()[0];
        if (child && InsertDevice(child))
          Report("edited devices=" + std::to_string(DeviceCount(child->GetDocument())) +
                 " modified=" + std::to_string(child->GetDocument()->IsModified()));
        else
          Report("not edited");
        // Until the session or a signal ends the editor, or the user.
        bool exited = false;
        while (app->GetMainFrame()) {
          guikit::Pump(50ms);
          tellBoxes();
          if (!exited && exitFile && std::filesystem::exists(exitFile)) {
            exited = true;
            app->GetMainFrame()->Raise();
            guikit::PumpUntil([app] { return app->GetMainFrame()->IsActive(); }, 2s);
            Report("exit key");
            wxUIActionSimulator().Char('q', wxMOD_CONTROL);
          }
        }
      } else {
        // Closed as after a look, from the Exit key: a project the start
        // left changed (one opened from its kept copy) is not saved, its
        // question answered No on the screen.
        boxes.otherwise = onscreen::Mnemonic('N');
        frame->Raise();
        guikit::PumpUntil([frame] { return frame->IsActive(); }, 2s);
        wxUIActionSimulator().Char('q', wxMOD_CONTROL);
        guikit::PumpUntil([app] { return app->GetMainFrame() == nullptr; }, 30s);
      }
      tellBoxes();
      Report("closed");
      app->OnExit();
    }
    wxTheApp->ProcessPendingEvents();
  }
  wxEventLoopBase::SetActive(nullptr);
  wxEntryCleanup();
  return result;
}

// ========================================== the session manager's side

// A small X session manager: it takes one client at a time on a local
// socket (authentication by host, as on a one-user machine) and records
// what the client says.
class CTestSessionManager {
 public:
  bool Start(std::string& error) {
    char text[256] = {};
    if (!SmsInitialize("kelvora-plus tests", "1.0", NewClient, this, HostAllowed, sizeof text - 1,
                       text)) {
      error = text;
      return false;
    }
    int count = 0;
    IceListenObj* all = nullptr;
    if (!IceListenForConnections(&count, &all, sizeof text - 1, text)) {
      error = text;
      return false;
    }
    m_count = count;
    m_all = all;
    // Only the local socket is named to the client and watched.
    for (int i = 0; i < count; ++i) {
      char* id = IceGetListenConnectionString(all[i]);
      const std::string ids = id ? id : "";
      std::free(id);
      IceSetHostBasedAuthProc(all[i], HostAllowed);
      if (ids.rfind("local/", 0) == 0 || ids.rfind("unix/", 0) == 0) {
        m_listen.push_back(all[i]);
        if (m_networkId.empty()) m_networkId = ids;
      }
    }
    if (m_networkId.empty()) error = "no local socket to listen on";
    return !m_networkId.empty();
  }
  ~CTestSessionManager() {
    Drop();
    if (m_all) IceFreeListenObjs(m_count, m_all);
  }
  const std::string& NetworkId() const { return m_networkId; }

  // Reads what arrives for up to `ms` milliseconds.
  void Pump(int ms) {
    std::vector<pollfd> fds;
    for (IceListenObj l : m_listen) fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
    if (m_ice) fds.push_back({IceConnectionNumber(m_ice), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), ms) <= 0) return;
    for (std::size_t i = 0; i < m_listen.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      IceAcceptStatus status;
      IceConn ice = IceAcceptConnection(m_listen[i], &status);
      if (!ice) continue;
      IceConnectStatus connect;
      const auto until = std::chrono::steady_clock::now() + 5s;
      while ((connect = IceConnectionStatus(ice)) == IceConnectPending &&
             std::chrono::steady_clock::now() < until)
        IceProcessMessages(ice, nullptr, nullptr);
      if (connect == IceConnectAccepted) {
        m_ice = ice;
      } else {
        IceCloseConnection(ice);
      }
    }
    if (m_ice && fds.size() > m_listen.size() && fds.back().revents & (POLLIN | POLLHUP)) {
      if (IceProcessMessages(m_ice, nullptr, nullptr) == IceProcessMessagesIOError) {
        Event("gone");
        m_closed = true;
      }
    }
    // A connection is closed once its messages have been read.
    if (m_closed) Drop();
  }

  void SaveYourself(bool shutdown, int style) {
    ASSERT_NE(m_client, nullptr);
    SmsSaveYourself(m_client, SmSaveLocal, shutdown, style, False);
    IceFlush(m_ice);
  }
  void Die() {
    ASSERT_NE(m_client, nullptr);
    SmsDie(m_client);
    IceFlush(m_ice);
  }
  void ShutdownCancelled() {
    ASSERT_NE(m_client, nullptr);
    SmsShutdownCancelled(m_client);
    IceFlush(m_ice);
  }

  // What the client said, in order: "register", "interact-request",
  // "interact-done <cancel>", "save-done <success>", "close", "gone";
  // "properties <names>" when it described itself.
  std::vector<std::string> events;
  std::vector<std::string> Take() {
    std::vector<std::string> e;
    e.swap(events);
    return e;
  }
  bool Has(const std::string& event) const {
    for (const std::string& e : events)
      if (e == event) return true;
    return false;
  }
  bool Connected() const { return m_client != nullptr; }
  std::string program;  // the client's Program property

 private:
  static Bool HostAllowed(char*) { return True; }
  static Status NewClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* cb,
                          char**) {
    auto* self = static_cast<CTestSessionManager*>(data);
    self->m_client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    cb->register_client.callback = Register;
    cb->register_client.manager_data = data;
    cb->interact_request.callback = InteractRequest;
    cb->interact_request.manager_data = data;
    cb->interact_done.callback = InteractDone;
    cb->interact_done.manager_data = data;
    cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    cb->save_yourself_phase2_request.callback = [](SmsConn, SmPointer) {};
    cb->save_yourself_done.callback = SaveDone;
    cb->save_yourself_done.manager_data = data;
    cb->close_connection.callback = Close;
    cb->close_connection.manager_data = data;
    cb->set_properties.callback = SetProperties;
    cb->set_properties.manager_data = data;
    cb->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
      for (int i = 0; i < count; ++i) std::free(names[i]);
      std::free(names);
    };
    cb->get_properties.callback = [](SmsConn conn, SmPointer) {
      SmsReturnProperties(conn, 0, nullptr);
    };
    return 1;
  }
  static Status Register(SmsConn conn, SmPointer data, char* previous) {
    auto* self = static_cast<CTestSessionManager*>(data);
    std::free(previous);
    char* id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    self->Event("register");
    // As a session manager does with a new client: a first checkpoint.
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
  }
  static void InteractRequest(SmsConn conn, SmPointer data, int) {
    static_cast<CTestSessionManager*>(data)->Event("interact-request");
    // The user's turn is given at once: no other client waits.
    SmsInteract(conn);
  }
  static void InteractDone(SmsConn, SmPointer data, Bool cancel) {
    static_cast<CTestSessionManager*>(data)->Event("interact-done " + std::to_string(cancel != 0));
  }
  static void SaveDone(SmsConn, SmPointer data, Bool success) {
    static_cast<CTestSessionManager*>(data)->Event("save-done " + std::to_string(success != 0));
  }
  static void Close(SmsConn, SmPointer data, int count, char** reasons) {
    auto* self = static_cast<CTestSessionManager*>(data);
    SmFreeReasons(count, reasons);
    self->Event("close");
    self->m_closed = true;
  }
  static void SetProperties(SmsConn, SmPointer data, int count, SmProp** props) {
    auto* self = static_cast<CTestSessionManager*>(data);
    std::string names;
    for (int i = 0; i < count; ++i) {
      names += std::string(names.empty() ? "" : " ") + props[i]->name;
      if (std::string(props[i]->name) == SmProgram && props[i]->num_vals == 1)
        self->program.assign(static_cast<const char*>(props[i]->vals[0].value),
                             static_cast<std::size_t>(props[i]->vals[0].length));
      SmFreeProperty(props[i]);
    }
    std::free(props);
    self->Event("properties " + names);
  }
  void Event(const std::string& e) { events.push_back(e); }
  void Drop() {
    m_closed = false;
    if (m_client) SmsCleanUp(m_client);
    m_client = nullptr;
    if (m_ice) {
      IceSetShutdownNegotiation(m_ice, False);
      IceCloseConnection(m_ice);
    }
    m_ice = nullptr;
  }

  int m_count = 0;
  IceListenObj* m_all = nullptr;
  std::vector<IceListenObj> m_listen;
  std::string m_networkId;
  IceConn m_ice = nullptr;
  SmsConn m_client = nullptr;
  bool m_closed = false;
};

// ================================================================ the judge

fs::path g_root, g_work, g_projects;
std::unique_ptr<CTestSessionManager> g_manager;
int g_runs = 0;

// One start of the editor, as its own process.
class CEditorRun : public childrun::CChildRun {
 public:
  CEditorRun(const std::string& role, const std::string& answers, const fs::path& project = {},
             const fs::path& exitFile = {})
      : CChildRun(Start(role, answers, project, exitFile)) {}
  // Lets the session manager work until the condition holds, the editor
  // has ended, or the time is up.
  bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until || Ended()) return done();
      if (g_manager)
        g_manager->Pump(20);
      else
        std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  // The editor's end: how it ended, once it has.
  bool WaitForEnd(std::chrono::seconds limit = 60s) {
    return WaitFor([this] { return Ended(); }, limit);
  }

 private:
  static childrun::tagChildStart Start(const std::string& role, const std::string& answers,
                                       const fs::path& project, const fs::path& exitFile) {
    const int n = ++g_runs;
    childrun::tagChildStart start;
    start.report = g_root / ("report-" + std::to_string(n) + ".txt");
    start.errors = g_root / ("editor-" + std::to_string(n) + ".err");
    start.drop = {"KP_SESSION_", "SESSION_MANAGER="};
    start.add = {"KP_SESSION_CHILD=" + role, "KP_SESSION_REPORT=" + start.report.string(),
                 "KP_SESSION_ANSWERS=" + answers};
    if (!project.empty()) start.add.push_back("KP_SESSION_FILE=" + project.string());
    if (!exitFile.empty()) start.add.push_back("KP_SESSION_EXIT=" + exitFile.string());
    if (g_manager) start.add.push_back("SESSION_MANAGER=" + g_manager->NetworkId());
    return start;
  }
};

std::vector<std::string> UnsavedCopies() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(g_work / "UNSAVED", ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int DevicesIn(const std::string& line) {
  const auto at = line.find("devices=");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 8);
}

// The number of devices the project file holds, as the editor opens it.
int DevicesOnDisk(const fs::path& project) {
  CEditorRun look("look", "", project);
  EXPECT_TRUE(look.WaitForEnd()) << look.Diagnosis();
  return DevicesIn(look.Line("opened " + project.filename().string()));
}

fs::path Den() { return g_projects / "Den.jvf"; }

// A logout that lets the editor ask: the save question shows, Yes saves
// the project, the logout goes on and the editor ends when told to.
TEST(SessionEnd, TheLogoutAsksToSaveAndYesSavesAndLetsItGoOn) {
  ASSERT_NE(g_manager, nullptr);
  const int before = DevicesOnDisk(Den());
  ASSERT_GT(before, 0);
  g_manager->Take();
  CEditorRun editor("edit", "Y", Den());
  ASSERT_TRUE(editor.WaitFor([&] { return !editor.Line("edited").empty(); })) << editor.Diagnosis();
  EXPECT_EQ(editor.Line("edited"), "edited devices=" + std::to_string(before + 1) + " modified=1");
  // It registered, described itself and answered the first checkpoint
  // without a question.
  ASSERT_TRUE(editor.WaitFor([&] { return g_manager->Has("save-done 1"); }));
  const std::vector<std::string> start = g_manager->Take();
  ASSERT_GE(start.size(), 3u);
  EXPECT_EQ(start.front(), "register");
  EXPECT_EQ(start.back(), "save-done 1");
  EXPECT_NE(g_manager->program.find("test_session_end_gui"), std::string::npos)
      << g_manager->program;

  g_manager->SaveYourself(true, SmInteractStyleAny);
  ASSERT_TRUE(editor.WaitFor([&] { return g_manager->Has("save-done 1"); })) << editor.Diagnosis();
  EXPECT_EQ(g_manager->Take(),
            (std::vector<std::string>{"interact-request", "interact-done 0", "save-done 1"}));
  ASSERT_TRUE(editor.WaitFor([&] { return !editor.Line("box").empty(); }));
  EXPECT_EQ(editor.Line("box"), "box Save the changes to Den.jvf?");

  g_manager->Die();
  ASSERT_TRUE(editor.WaitForEnd()) << editor.Diagnosis();
  ASSERT_TRUE(WIFEXITED(editor.status)) << editor.Diagnosis();
  EXPECT_EQ(WEXITSTATUS(editor.status), 0) << editor.Diagnosis();
  EXPECT_EQ(editor.Line("closed"), "closed");
  g_manager->Pump(200);
  EXPECT_TRUE(g_manager->Has("close")) << "the editor left without a goodbye";
  EXPECT_TRUE(UnsavedCopies().empty());
  EXPECT_EQ(DevicesOnDisk(Den()), before + 1);
}

// Cancel at the save question calls the logout off and the editor goes
// on; a SIGTERM then (a service stop, a kill) keeps the unsaved project
// as a copy, which the next start offers; Yes opens it as an unsaved
// project of its own and the copy goes. The project file stays as it was.
TEST(SessionEnd, CancelCallsTheLogoutOffAndSigtermKeepsACopyThatTheNextStartOffers) {
  ASSERT_NE(g_manager, nullptr);
  const int before = DevicesOnDisk(Den());
  const std::string saved = ReadAll(Den());
  g_manager->Take();
  CEditorRun editor("edit", "C", Den());
  ASSERT_TRUE(editor.WaitFor([&] { return !editor.Line("edited").empty(); })) << editor.Diagnosis();
  ASSERT_TRUE(editor.WaitFor([&] { return g_manager->Has("save-done 1"); }));
  g_manager->Take();

  g_manager->SaveYourself(true, SmInteractStyleAny);
  ASSERT_TRUE(editor.WaitFor([&] { return g_manager->Has("save-done 0"); })) << editor.Diagnosis();
  EXPECT_EQ(g_manager->Take(),
            (std::vector<std::string>{"interact-request", "interact-done 1", "save-done 0"}));
  g_manager->ShutdownCancelled();
  EXPECT_FALSE(editor.WaitFor([&] { return false; }, 2s));
  EXPECT_FALSE(editor.Ended()) << "the editor ended although the logout was called off";
  EXPECT_TRUE(UnsavedCopies().empty());

  ::kill(editor.pid, SIGTERM);
  ASSERT_TRUE(editor.WaitForEnd()) << editor.Diagnosis();
  ASSERT_TRUE(WIFSIGNALED(editor.status)) << editor.Diagnosis();
  EXPECT_EQ(WTERMSIG(editor.status), SIGTERM);
  EXPECT_EQ(UnsavedCopies(), std::vector<std::string>{"Den.jvf"});
  EXPECT_EQ(ReadAll(Den()), saved);
  const std::string log = ReadAll(g_work / "Message.log");
  EXPECT_NE(log.find("SIGTERM received"), std::string::npos);

  // A save that was killed left its file beside the project; the next
  // start removes it (the project's folder is a recent one).
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    fs::path temp;
    safefile::CreateTemporaryFor(g_projects / "Attic.jvf", 0666, temp);
    ::alarm(60);  // never outlives the test
    ::pause();
    ::_exit(0);
  }
  bool planted = false;
  for (int i = 0; i < 1000 && !planted; ++i) {
    for (const auto& e : fs::directory_iterator(g_projects))
      planted = planted || e.path().filename().string().rfind(".Attic.jvf.kp-tmp.", 0) == 0;
    if (!planted) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(planted);
  ::kill(killed, SIGKILL);
  ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);

  CEditorRun next("look", "Y");
  ASSERT_TRUE(next.WaitForEnd()) << next.Diagnosis();
  EXPECT_EQ(next.Line("box"),
            "box Kelvora Plus was ended while Den.jvf had unsaved changes. A copy of the project "
            "with them was kept.|Do you want to open it?");
  EXPECT_EQ(next.Line("opened"), "opened Den.jvf modified=1 devices=" + std::to_string(before + 1));
  EXPECT_TRUE(UnsavedCopies().empty()) << "the opened copy stays";
  for (const auto& e : fs::directory_iterator(g_projects))
    EXPECT_EQ(e.path().filename().string().find(".kp-tmp."), std::string::npos)
        << e.path() << " stays after the start";
  EXPECT_EQ(ReadAll(Den()), saved);
}

// A session manager that allows no question: the unsaved project is kept
// as a copy at once; when the end is called off the copy goes again (the
// project is still open); a SIGHUP (the terminal closed) keeps it once
// more, and No at the next start deletes it.
TEST(SessionEnd, AnEndWithoutQuestionsAndSighupKeepCopies) {
  ASSERT_NE(g_manager, nullptr);
  g_manager->Take();
  CEditorRun editor("edit", "", Den());
  ASSERT_TRUE(editor.WaitFor([&] { return !editor.Line("edited").empty(); })) << editor.Diagnosis();
  ASSERT_TRUE(editor.WaitFor([&] { return g_manager->Has("save-done 1"); }));
  g_manager->Take();

  g_manager->SaveYourself(true, SmInteractStyleNone);
  ASSERT_TRUE(editor.WaitFor([&] { return g_manager->Has("save-done 1"); })) << editor.Diagnosis();
  EXPECT_EQ(g_manager->Take(), std::vector<std::string>{"save-done 1"});
  EXPECT_EQ(UnsavedCopies(), std::vector<std::string>{"Den.jvf"});
  EXPECT_TRUE(editor.Line("box").empty()) << "a question was shown";
  g_manager->ShutdownCancelled();
  EXPECT_TRUE(editor.WaitFor([] { return UnsavedCopies().empty(); }, 10s));

  ::kill(editor.pid, SIGHUP);
  ASSERT_TRUE(editor.WaitForEnd()) << editor.Diagnosis();
  ASSERT_TRUE(WIFSIGNALED(editor.status)) << editor.Diagnosis();
  EXPECT_EQ(WTERMSIG(editor.status), SIGHUP);
  EXPECT_EQ(UnsavedCopies(), std::vector<std::string>{"Den.jvf"});

  CEditorRun next("look", "N");
  ASSERT_TRUE(next.WaitForEnd()) << next.Diagnosis();
  EXPECT_NE(next.Line("box").find("Den.jvf had unsaved changes"), std::string::npos)
      << next.Diagnosis();
  EXPECT_TRUE(next.Line("opened").empty());
  EXPECT_TRUE(UnsavedCopies().empty());
}

// A logout that the user calls off at the save question while the session
// manager waits on: the last save folder is kept aside for the end (the
// editor's "TEMP" stands in for it), a second request asks again without
// keeping it aside twice, and a later Exit goes on with the end of the
// session; the next start puts the folder back.
TEST(SessionEnd, AnEndCalledOffAtTheQuestionStaysPendingUntilTheEditorIsClosed) {
  ASSERT_NE(g_manager, nullptr);
  const int before = DevicesOnDisk(Den());
  ASSERT_GT(before, 0);
  const std::string saved = ReadAll(Den());
  CEditorRegistry::SetRegistryText("Last File Save Path", g_projects.string());
  CEditorRegistry::SetRegistryText("Dummy Last File Save Path", "");
  const fs::path exitNow = g_root / "exit-now";
  fs::remove(exitNow);
  g_manager->Take();
  CEditorRun editor("pending", "CCN", Den(), exitNow);
  ASSERT_TRUE(editor.WaitFor([&] { return !editor.Line("edited").empty(); })) << editor.Diagnosis();
  ASSERT_TRUE(editor.WaitFor([&] { return g_manager->Has("save-done 1"); }));
  g_manager->Take();

  for (int request = 1; request <= 2; ++request) {
    SCOPED_TRACE(request);
    g_manager->SaveYourself(true, SmInteractStyleAny);
    ASSERT_TRUE(editor.WaitFor([&] { return g_manager->Has("save-done 0"); }))
        << editor.Diagnosis();
    EXPECT_EQ(g_manager->Take(),
              (std::vector<std::string>{"interact-request", "interact-done 1", "save-done 0"}));
    ASSERT_TRUE(editor.WaitFor([&] { return editor.Lines().size() >= 2u + request; }));
    EXPECT_EQ(editor.Lines().back(), "box Save the changes to Den.jvf?");
    EXPECT_FALSE(editor.Ended());
    EXPECT_EQ(CEditorRegistry::GetRegistryText("Dummy Last File Save Path"), g_projects.string());
    EXPECT_EQ(CEditorRegistry::GetRegistryText("Last File Save Path"), (g_work / "TEMP").string());
  }

  // Exit, the changes not saved: the close goes on with the session's end.
  std::ofstream(exitNow) << "now\n";
  ASSERT_TRUE(editor.WaitForEnd()) << editor.Diagnosis();
  ASSERT_TRUE(WIFEXITED(editor.status)) << editor.Diagnosis();
  EXPECT_EQ(WEXITSTATUS(editor.status), 0) << editor.Diagnosis();
  EXPECT_EQ(editor.Lines().back(), "closed");
  EXPECT_EQ(editor.Line("box Save"), "box Save the changes to Den.jvf?");
  const std::string log = ReadAll(g_work / "Message.log");
  EXPECT_NE(log.find("Session end continues after the close"), std::string::npos);
  EXPECT_EQ(ReadAll(Den()), saved);
  EXPECT_TRUE(UnsavedCopies().empty());

  CEditorRun next("look", "");
  ASSERT_TRUE(next.WaitForEnd()) << next.Diagnosis();
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Last File Save Path"), g_projects.string());
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Dummy Last File Save Path"), "");
  fs::remove(exitNow);
}

// Without a session manager a SIGTERM keeps the copy all the same; a
// second project with the same name gets a name of its own.
TEST(SessionEnd, WithoutASessionManagerSigtermKeepsEachProject) {
  const std::unique_ptr<CTestSessionManager> manager = std::move(g_manager);
  fs::create_directories(g_projects / "other");
  fs::copy_file(Den(), g_projects / "other" / "Den.jvf", fs::copy_options::overwrite_existing);
  {
    CEditorRun first("edit", "", Den());
    ASSERT_TRUE(first.WaitFor([&] { return !first.Line("edited").empty(); })) << first.Diagnosis();
    ::kill(first.pid, SIGTERM);
    ASSERT_TRUE(first.WaitForEnd()) << first.Diagnosis();
    EXPECT_TRUE(WIFSIGNALED(first.status) && WTERMSIG(first.status) == SIGTERM);
  }
  {
    CEditorRun second("edit", "", g_projects / "other" / "Den.jvf");
    ASSERT_TRUE(second.WaitFor([&] { return !second.Line("edited").empty(); }))
        << second.Diagnosis();
    ::kill(second.pid, SIGTERM);
    ASSERT_TRUE(second.WaitForEnd()) << second.Diagnosis();
  }
  EXPECT_EQ(UnsavedCopies(), (std::vector<std::string>{"Den (2).jvf", "Den.jvf"}));
  CEditorRun next("look", "YY");
  ASSERT_TRUE(next.WaitForEnd()) << next.Diagnosis();
  std::vector<std::string> opened;
  for (const std::string& l : next.Lines())
    if (l.rfind("opened ", 0) == 0) opened.push_back(l.substr(0, l.find(" modified")));
  EXPECT_EQ(opened, (std::vector<std::string>{"opened Den (2).jvf", "opened Den.jvf"}));
  EXPECT_TRUE(UnsavedCopies().empty());
  g_manager.reset();
}

// The home of the runs: a staged, read-only program folder and the
// settings, gallery and database of a new user.
void PrepareHome() {
  const char* home = std::getenv("KP_TEST_HOME");
  g_root = fs::path(home ? home : "/tmp/kp-session-end");
  for (const char* sub : {"program", "data", "config", "odbc", "projects"}) {
    if (fs::exists(g_root / sub)) ::chmod((g_root / sub).c_str(), 0755);
    fs::remove_all(g_root / sub);
  }
  const fs::path program = g_root / "program";
  g_work = g_root / "data" / "Veltrin" / "Veltrin Kelvora Plus";
  g_projects = g_root / "projects";
  ::setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
  ::setenv("HOME", g_root.c_str(), 1);
  ::unsetenv("KP_WORKING_FOLDER");
  fs::copy(KP_STAGED_PROGRAM_FOLDER, program, fs::copy_options::recursive);
  fs::create_directories(program / "Database");
  testdb::MakeDatabase(program / "Database", testdb::ShippedDatabase());
  ::chmod(program.c_str(), 0555);
  ::setenv("KP_PROGRAM_FOLDER", program.c_str(), 1);
  galgen::SetUpPrivateOdbc(g_root / "odbc", g_work);
  // The settings the editor keeps, read and set here as it does.
  CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
  CEditorRegistry::SetProductVersion(CVersionInfoReader().GetProductVersion().value_or("1.0.9.0"));
  CEditorRegistry::SetCommonDBKey("Software\\Veltrin\\CommonDB\\");
  // A project of the remote: the system configuration's file is one.
  fs::create_directories(g_projects);
  fs::copy_file(KP_SYSTEMPAGE_CFG, Den());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (std::getenv("KP_SESSION_CHILD")) return EditorMain();
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "test_session_end_gui needs a display\n");
    return 1;
  }
  PrepareHome();
  if (::testing::Test::HasFatalFailure()) return 1;
  g_manager = std::make_unique<CTestSessionManager>();
  std::string error;
  if (!g_manager->Start(error)) {
    std::fprintf(stderr, "the test's session manager did not start: %s\n", error.c_str());
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  g_manager.reset();
  ::chmod((g_root / "program").c_str(), 0755);
  return result;
}
