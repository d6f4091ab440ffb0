// Small command-line driver over the library's exports, for trying configurations
// by hand: bfdrive <xml> <output> [product] [dump]
#include <cstdio>
#include <cstdlib>

#include "binforge/BinForge.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <xml> <output> [product] [dump]\n", argv[0]);
    return 2;
  }
  const bool ok =
      BinForge(argv[1], argv[2], argc > 3 ? argv[3] : "TX1400", argc > 4 ? std::atoi(argv[4]) : 0);
  char* error = BinForge_GetError();
  std::printf("%s %s", ok ? "ok" : "failed:", error ? error : "");
  BinForge_FreeText(error);
  return ok ? 0 : 1;
}
