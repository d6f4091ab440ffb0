// LinkScout: finds the network extenders and opens their configuration pages.
#include <wx/app.h>

#include <cstdio>
#include <string>

#include "LinkScoutApp.h"

wxIMPLEMENT_APP_NO_MAIN(CLinkScoutApp);

namespace {
const char kUsage[] =
    "usage: linkscout [norvell | veltrin]\n"
    "Lists the network extenders that answer on the local network and opens their\n"
    "configuration pages. The word names the extenders' maker (default: norvell).\n"
    "Exit code 0 done (also when a running LinkScout was brought to the front),\n"
    "1 the window could not be opened or the arguments are wrong.\n";
}  // namespace

int main(int argc, char** argv) {
  // An argument that begins with "-" is never a maker word.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "linkscout: unknown option %s\n%s", arg.c_str(), kUsage);
      return 1;
    }
  }
  const int result = wxEntry(argc, argv);
  // A second start that handed over to the running instance has done its
  // work; only a start that could not open its window is a failure.
  if (CLinkScoutApp::WasSecondStart()) return 0;
  if (result != 0) std::fputs("linkscout: the window could not be opened\n", stderr);
  return result == 0 ? 0 : 1;
}
