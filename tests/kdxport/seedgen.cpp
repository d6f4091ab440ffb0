// Writes the synthetic legacy files of every format into a folder: the seed
// corpus of the opener's fuzz target.
#include <cstdio>
#include <filesystem>

#include "QvfBuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  for (uint32_t format : qvftest::kAllFormats) {
    char name[64];
    std::snprintf(name, sizeof name, "sample_%x.qvf", format);
    if (!qvftest::BuildSample(format).Save(dir / name)) return 1;
    std::snprintf(name, sizeof name, "small_%x.qvf", format);
    if (!qvftest::BuildLarge(format, 1, 2, 4, 2, 2).Save(dir / name)) return 1;
  }
  return 0;
}
