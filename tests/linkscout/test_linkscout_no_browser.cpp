// Configure on a desktop where nothing opens web pages, as the user meets
// it: no browser on the search path, no BROWSER, no program that takes
// http addresses; the program's own error reporting as it ships (the
// toolkit's message boxes). The window chooses an extender in
// configuration mode from a stand-in on loopback; every box that shows is
// read on the screen and answered with its key.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "SsdpResponder.h"
#include "linkscout/LinkScoutDlg.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path g_desktop;  // the folders the desktop's settings come from

// A desktop's data and settings folders without any program that opens
// http addresses; the shared pictures, themes and types stay readable.
void PrepareDesktopWithoutBrowser() {
  g_desktop = fs::temp_directory_path() / ("kp-no-browser-" + std::to_string(::getpid()));
  fs::remove_all(g_desktop);
  for (const char* sub : {"data", "home-data", "config", "config-dirs", "bin"})
    fs::create_directories(g_desktop / sub);
  for (const char* shared : {"icons", "themes", "mime", "glib-2.0", "fonts"}) {
    std::error_code ec;
    if (fs::exists(fs::path("/usr/share") / shared, ec))
      fs::create_directory_symlink(fs::path("/usr/share") / shared, g_desktop / "data" / shared,
                                   ec);
  }
  ::setenv("XDG_DATA_DIRS", (g_desktop / "data").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (g_desktop / "home-data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (g_desktop / "config").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (g_desktop / "config-dirs").c_str(), 1);
  ::unsetenv("BROWSER");
}

// Lets the program run as its main loop does, idle time included (when the
// toolkit shows what was logged), until `done` holds or the time is up.
template <class Done>
bool RunUntil(Done done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
    wxTheApp->ProcessIdle();
    wxMilliSleep(10);
  }
  return true;
}

std::string Answer(const char* id, const char* mode) {
  return std::string("HTTP/1.1 200 OK\r\nST: veltrin:valdrin-extender\r\n") +
         "X-Valdrin-Extender-ID: " + id + "\r\nX-Valdrin-Extender-Type: IRX" +
         "\r\nX-Valdrin-Extender-Mode: " + mode + "\r\n";
}

TEST(NoBrowser, ConfigureShowsOnlyTheProgramsOwnMessage) {
  CSsdpResponder responder;
  ASSERT_TRUE(responder.Ok());
  responder.SetAnswers({Answer("10", "confMode")});
  linkscout::tagDiscoveryConfig config;
  config.groupAddress = "127.0.0.1";
  config.groupPort = responder.Port();
  config.bindAddress = "127.0.0.1";
  config.bindPort = 0;
  config.interfaces = std::vector<std::string>{"127.0.0.1"};
  auto* dialog = new CLinkScoutDlg(nullptr, "veltrin", config);
  dialog->Show();
  CExtenderListCtrl* list = dialog->GetList();
  ASSERT_TRUE(guikit::PumpUntil([&] { return list->GetItemCount() == 1; },
                                std::chrono::milliseconds(10000)));
  guikit::ClickAt(list, guikit::RowPoint(list, 0));
  ASSERT_TRUE(guikit::PumpUntil([&] { return dialog->GetConfigureButton()->IsEnabled(); },
                                std::chrono::milliseconds(3000)));

  // Nothing on the search path opens the page either.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (g_desktop / "bin").c_str(), 1);
  onscreen::CBoxAnswerer boxes;
  guikit::ClickOn(dialog->GetConfigureButton());
  // A box the toolkit would show of its own comes at idle time: the
  // program runs on a while after the first box.
  EXPECT_TRUE(RunUntil([&] { return !boxes.Seen().empty() && boxes.Seen()[0].closed; }, 20s));
  RunUntil([] { return false; }, 2s);
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_FALSE(boxes.Seen().empty()) << "no box told the user";
  EXPECT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].Whole(), CLinkScoutDlg::NO_BROWSER_TEXT)
      << "the first box the user met";
  for (const onscreen::tagBoxSeen& box : boxes.Seen()) EXPECT_TRUE(box.closed) << box.Whole();

  dialog->Quit();
  guikit::PumpUntil([] { return wxTopLevelWindows.empty(); }, std::chrono::milliseconds(5000));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Before the toolkit starts: it reads where the desktop keeps its
  // settings once.
  PrepareDesktopWithoutBrowser();
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the GUI (is DISPLAY set?)\n");
    return 1;
  }
  wxtest::FailOnToolkitAssertions();
  wxSocketBase::Initialize();
  int result;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  wxEntryCleanup();
  std::error_code ec;
  fs::remove_all(g_desktop, ec);
  return result;
}
