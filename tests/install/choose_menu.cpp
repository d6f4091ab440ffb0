// Chooses a command from the menu bar of another program's main window with
// the keyboard, as a person does: the pointer over the window, Alt and the
// menu's letter, then the command's letter. The window is found among the
// display's top-level windows by its process and the start of its title.
//
//   kp_choose_menu <pid> <title start> <menu letter> <command letter>
//
// Ends with 0 once the keys were sent, 1 when no such window showed within
// a minute or its menu did not open.
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "XTopLevels.h"

namespace {

// Waits up to `seconds` for a window on the screen that `before` did not
// have (the menu that opened).
bool NewWindowShows(xtop::CDisplay& display, const std::vector<unsigned long>& before,
                    int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    for (unsigned long w : display.Shown()) {
      bool known = false;
      for (unsigned long b : before) known = known || b == w;
      if (!known) return true;
    }
    wxMilliSleep(50);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || !argv[3][0] || !argv[4][0]) {
    std::fprintf(stderr, "usage: %s <pid> <title start> <menu letter> <command letter>\n", argv[0]);
    return 2;
  }
  const long pid = std::strtol(argv[1], nullptr, 10);
  const std::string title = argv[2];
  const char menu = argv[3][0], command = argv[4][0];
  wxApp::SetInstance(new wxApp());
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) return 2;
  xtop::CDisplay display;
  if (!display.IsOpen()) return 2;
  unsigned long w = 0;
  for (int i = 0; i < 600 && !w; ++i) {
    w = display.FindLargestShown(pid, title);
    if (!w) wxMilliSleep(100);
  }
  int code = 1;
  if (w) {
    // No window manager on the test display: the window is brought up and
    // given the keyboard as one would.
    display.GiveKeyboard(w);
    wxMilliSleep(300);
    wxUIActionSimulator sim;
    // The command's letter goes to the menu once it shows; a busy program
    // may miss the first Alt and letter, so they are given again.
    for (int attempt = 0; attempt < 3 && code != 0; ++attempt) {
      const std::vector<unsigned long> before = display.Shown();
      sim.Char(menu, wxMOD_ALT);
      if (NewWindowShows(display, before, 10)) {
        wxMilliSleep(200);
        sim.Char(command);
        wxMilliSleep(300);
        code = 0;
      } else {
        sim.Char(WXK_ESCAPE);
      }
    }
    if (code != 0) std::fprintf(stderr, "%s: the menu did not open\n", argv[0]);
  } else {
    std::fprintf(stderr, "%s: no window of process %ld titled \"%s...\"\n", argv[0], pid,
                 title.c_str());
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return code;
}
