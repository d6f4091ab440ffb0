/*
 * Runs the exporter and returns its exit code.
 */
#include <string>
#include <vector>

#include "PicShipApp.h"

int main(int argc, char** argv) {
  // Leaves out argv[0], the program name.
  std::vector<std::string> args(argv + 1, argv + argc);
  CPicShipApp app;
  return app.Run(args);
}
