// The editor's start as a user meets it when something around it is not as
// it should be: a working folder whose "DATA" cannot be written, and a
// single-instance lock file left behind by a crash that names a live
// process of another program. Messages are read and answered on the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/MainFrame.h"
#include "oneinstance/OneInstance.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

CEditorApp* g_app = nullptr;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path TestRoot() {
  const char* home = std::getenv("KP_TEST_HOME");
  return fs::path(home ? home : "/tmp/kp-start-gui");
}

// A fresh home below `root` with an installed program folder; the
// environment of this process points at it.
void PrepareHome(const fs::path& root) {
  for (const char* sub : {"program", "data", "config"}) {
    if (fs::exists(root / sub)) ::chmod((root / sub).c_str(), 0755);
    fs::remove_all(root / sub);
  }
  fs::create_directories(root);
  fs::copy(KP_STAGED_PROGRAM_FOLDER, root / "program", fs::copy_options::recursive);
  ::chmod((root / "program").c_str(), 0555);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("KP_PROGRAM_FOLDER", (root / "program").c_str(), 1);
  ::unsetenv("KP_WORKING_FOLDER");
}

fs::path WorkingFolder(const fs::path& root) {
  return root / "data" / "Veltrin" / "Veltrin Kelvora Plus";
}

// A process of another program that lives until the test ends it.
struct CStranger {
  CStranger() {
    char sleep[] = "sleep", seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) pid = -1;
  }
  ~CStranger() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
};

using guikit::Pump;

// A "DATA" the editor may not write (here a read-only file system, which
// binds root too): one message that names the folder and why, and the
// start ends. It never goes on to advise a reinstall (the installation is
// fine) nor uses the shared folder.
TEST(EditorStart, AStagingFolderThatCannotBeMadeEndsTheStartWithOneClearMessage) {
  const char* readOnly = std::getenv("KP_READONLY_FOLDER");
  ASSERT_NE(readOnly, nullptr) << "the test runs under with-readonly-folder.sh";
  const fs::path root = TestRoot() / "readonly-data";
  PrepareHome(root);
  const fs::path work = WorkingFolder(root);
  fs::create_directories(work);
  fs::create_directory_symlink(readOnly, work / "DATA");
  ASSERT_FALSE(std::ofstream(work / "DATA" / "probe").is_open()) << "DATA can be written";

  onscreen::CBoxAnswerer boxes;
  EXPECT_FALSE(g_app->CallOnInit());
  // Anything that would come after the first box gets its chance to show.
  Pump(500ms);
  ASSERT_EQ(boxes.Seen().size(), 1u);
  const std::string text = boxes.Seen()[0].Whole();
  EXPECT_NE(text.find((work / "DATA").string()), std::string::npos) << text;
  // The system's reason: a read-only file system, or (where no private one
  // can be mounted) a folder without write permission.
  EXPECT_TRUE(text.find(std::strerror(EROFS)) != std::string::npos ||
              text.find(std::strerror(EACCES)) != std::string::npos)
      << text;
  EXPECT_EQ(text.find("reinstall"), std::string::npos) << text;
  EXPECT_TRUE(boxes.Seen()[0].closed);
  EXPECT_EQ(g_app->GetMainFrame(), nullptr);
  EXPECT_NE(g_app->GetStartError().find("DATA"), std::string::npos) << g_app->GetStartError();
  EXPECT_NE(ReadAll(work / "Message.log").find("Unable to create DATA_DIR_PATH folder"),
            std::string::npos);
}

// A lock file of the single instance left by an editor that crashed, naming
// a process number that now belongs to a live process of another program:
// the editor starts all the same, up to listening for later starts.
TEST(EditorStart, ALeftLockNamingAnotherLiveProcessDoesNotStopTheEditor) {
  const fs::path root = TestRoot() / "left-lock";
  PrepareHome(root);
  CStranger stranger;
  ASSERT_GT(stranger.pid, 0);
  const fs::path settings = root / "config" / "Veltrin";
  fs::create_directories(settings);
  const fs::path lock =
      settings / ("Veltrin.Kelvora.Plus_ZMT_Instance-" + wxGetUserId().utf8_string());
  std::ofstream(lock) << stranger.pid << '\0';
  fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
  const std::string socket = OneInstanceSocketPath(settings.string(), "kelvora-plus.ipc");
  ASSERT_FALSE(socket.empty());
  fs::remove(socket);

  const fs::path errors = root / "editor.err";
  std::string program = KP_EDITOR_PROGRAM;
  char splash[] = "--no-splash";
  char* argv[] = {program.data(), splash, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t editor = -1;
  ASSERT_EQ(posix_spawn(&editor, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 1200 && !ended && !fs::exists(socket); ++i) {
    ended = ::waitpid(editor, &status, WNOHANG) == editor;
    if (!ended) std::this_thread::sleep_for(50ms);
  }
  if (!ended) {
    ::kill(editor, SIGKILL);
    ::waitpid(editor, &status, 0);
  }
  EXPECT_FALSE(ended) << "the editor ended at once: " << ReadAll(errors);
  EXPECT_TRUE(fs::exists(socket)) << ReadAll(errors);
  EXPECT_NE(ReadAll(WorkingFolder(root) / "Message.log").find("SystemPage.cfg loaded"),
            std::string::npos);
  EXPECT_EQ(::kill(stranger.pid, 0), 0) << "the other program was touched";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A failed toolkit assertion is a test failure, not a dialog that waits.
  wxtest::FailOnToolkitAssertions();
  // The in-process start reads the environment when it runs: the folders of
  // its test are set up first, inside the test.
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
  int result = 1;
  {
    wxGUIEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    result = RUN_ALL_TESTS();
    if (g_app->GetMainFrame()) {
      g_app->GetMainFrame()->Destroy();
      g_app->OnExit();
    }
    wxTheApp->ProcessPendingEvents();
    wxEventLoopBase::SetActive(nullptr);
  }
  wxEntryCleanup();
  return result;
}
