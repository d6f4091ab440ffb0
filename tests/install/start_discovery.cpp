// Starts the discovery program as the editor's Tools command does, for the
// installation whose program folder is the argument; prints its process id.
#include <cstdio>

#include "framework/shell/core/ShellCore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  const long pid = StartExtenderDiscovery(argv[1]);
  std::printf("%ld\n", pid);
  return pid < 0 ? 1 : 0;
}
