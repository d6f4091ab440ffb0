// Writes a generated project for the benchmarks that start the editor from
// outside: bench_make_project <file.jvf> <buttons>.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ProjectMaker.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <file.jvf> <buttons>\n", argv[0]);
    return 2;
  }
  const int buttons = std::atoi(argv[2]);
  std::string error;
  if (buttons <= 0 ||
      !benchproject::WriteProject(argv[1], benchproject::DevicesFor(buttons), error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.empty() ? "bad size" : error.c_str());
    return 1;
  }
  return 0;
}
