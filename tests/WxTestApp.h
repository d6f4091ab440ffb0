// One toolkit application for a GUI test program: started once before the
// tests on the virtual display (nothing without a display), stopped after
// them; a failed toolkit check fails the running test instead of opening a
// dialog.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <cstdlib>

namespace wxtest {

inline bool g_wxReady = false;

class WxEnvironment : public ::testing::Environment {
 public:
  // The name must outlive the toolkit (a string literal).
  explicit WxEnvironment(const char* programName) : m_name(programName) {}

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    static char* argv[] = {const_cast<char*>(m_name), nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp());
    g_wxReady = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                          const wxString& msg) {
      ADD_FAILURE() << "wx assertion " << cond << " " << msg << " at " << file << ":" << line;
    });
  }
  void TearDown() override {
    if (g_wxReady) {
      wxTheApp->OnExit();
      wxEntryCleanup();
    }
  }

 private:
  const char* m_name;
};

// Lets queued events and redraws run.
inline void Flush() {
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

}  // namespace wxtest
