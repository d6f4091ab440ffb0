// The editor program.
#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EditorApp.h"
#ifdef KP_WITH_VIEWS
#include "EditorViews.h"
#endif

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kEditorUsage, stdout);
      return 0;
    }
  }
  // The gallery's data sources are registered in $HOME/.odbc.ini; the ODBC
  // driver manager would look in the account's home instead, which differs
  // when HOME points elsewhere.
  if (!std::getenv("ODBCINI")) {
    if (const char* home = std::getenv("HOME"))
      ::setenv("ODBCINI", (std::string(home) + "/.odbc.ini").c_str(), 0);
  }
  // Scroll bars stay on the screen, as the editor's windows always showed
  // them. GTK's overlay bars fade in and out after every scroll, click and
  // change of a long tree or canvas, redrawing the window for a second each
  // time. A user's own choice in the environment is kept.
  ::setenv("GTK_OVERLAY_SCROLLING", "0", 0);
#ifdef KP_WITH_VIEWS
  RegisterEditorViews();
#endif
  wxApp::SetInstance(new CEditorApp());
  const int result = wxEntry(argc, argv);
  // A second start that handed its file to the running editor has done
  // what was asked of it.
  return CEditorApp::HandedOver() ? 0 : result;
}
