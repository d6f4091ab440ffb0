// A wxApp for GUI test programs: created before the first test, cleaned
// up after the last. Include from exactly one source file of a program.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/window.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GuiKit.h"
#include "logbrook/Logbrook.h"

namespace kptest {

class CWxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    wxApp::SetInstance(new wxApp);
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(wxEntryStart(argc, argv));
    wxTheApp->OnInit();
    wxInitAllImageHandlers();
    // A failed wx check fails the test instead of opening a message box.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
      ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " at " << file
                    << ":" << line;
    });
  }
  void TearDown() override {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
};

inline ::testing::Environment* const g_wxEnvironment =
    ::testing::AddGlobalTestEnvironment(new CWxEnvironment);

// Lets pending events run (posted events, CallAfter, idle, paint), for a
// time given in milliseconds.
inline void Pump(int milliseconds = 30) { guikit::Pump(std::chrono::milliseconds(milliseconds)); }

// The message log in a file of the test's own, read back by the tests.
inline std::filesystem::path OpenTestLog(const std::string& name) {
  const char* home = std::getenv("KP_TEST_HOME");
  std::filesystem::path file =
      std::filesystem::path(home ? home : std::filesystem::temp_directory_path().string()) /
      (name + ".log");
  std::filesystem::remove(file);
  logbrook::CLogbrook::Instance().Open(file, 15);
  return file;
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kptest
