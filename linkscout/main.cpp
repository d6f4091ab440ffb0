// LinkScout: finds the network extenders and opens their configuration pages.
#include <wx/app.h>

#include "LinkScoutApp.h"

wxIMPLEMENT_APP_NO_MAIN(CLinkScoutApp);

int main(int argc, char** argv) {
  const int result = wxEntry(argc, argv);
  // A second start that handed over to the running instance has done its
  // work; only a start that could not open its window is a failure.
  if (CLinkScoutApp::WasSecondStart()) return 0;
  return result == 0 ? 0 : 1;
}
